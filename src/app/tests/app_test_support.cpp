#include "app_test_support.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "app/app_setup.h"

namespace zelvora::app::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zelvora-app-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::unique_ptr<AppState> make_state(const TempDir& dir) {
    auto state = setup_app(SetupLocations{std::nullopt, dir / "user"});
    if (!state) throw std::runtime_error("set-up failed: " + state.error());
    return std::move(state).value();
}

Answer call(const std::string& name, const nlohmann::json& args, AppState& state, AppHandle& app) {
    Answer answer;
    answer.dispatch = dispatch_command(name, args, state, app, [&](Reply reply) {
        ++answer.replies;
        answer.ok = reply.ok;
        answer.value = nlohmann::json::parse(reply.json);
    });
    return answer;
}

void write_bytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> backup_files(const fs::path& dir, const std::string& part) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.ends_with(".sqlite") && name.find(part) != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace zelvora::app::testing
