/*
 * Builds a real application state in a test's folder, sends commands through the real dispatcher
 * and gathers each outcome in one Answer. Set-up failures become exceptions, so a test cannot go
 * on with a null state.
 */
#include "app_test_support.h"

#include "app/app_setup.h"

namespace zelvora::app::testing {
namespace fs = std::filesystem;

std::unique_ptr<AppState> make_state(const TempDir& dir) {
    auto state = setup_app(SetupLocations{std::nullopt, dir / "user"});
    if (!state) throw std::runtime_error("set-up failed: " + state.error());
    return std::move(state).value();
}

Answer call(const std::string& name, const nlohmann::json& args, AppState& state, AppHandle& app) {
    Answer answer;
    // The callback writes into the local answer, so a reply counts only if it comes before
    // dispatch_command returns. Counting replies exposes a second one.
    answer.dispatch = dispatch_command(name, args, state, app, [&](Reply reply) {
        ++answer.replies;
        answer.ok = reply.ok;
        answer.value = nlohmann::json::parse(reply.json);
    });
    return answer;
}

void write_bytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    testing_support::write_file(file, bytes);
}

std::vector<std::string> backup_files(const fs::path& dir, const std::string& part) {
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code, a missing folder yields an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.ends_with(".sqlite") && name.find(part) != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace zelvora::app::testing
