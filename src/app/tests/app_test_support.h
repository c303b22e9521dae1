#pragma once
// Shared pieces of the application tests: a recording application handle, a real set-up in a temporary folder, and a call helper
// for the real dispatcher.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app_handle.h"
#include "app/app_state.h"
#include "app/dispatcher.h"
#include "common/tests/test_files.h"

namespace zelvora::app::testing {

using testing_support::read_file;
using testing_support::TempDir;

// Records what commands ask of the application.
class TestAppHandle final : public AppHandle {
public:
    void exit(int code) override { exit_codes.push_back(code); }
    void restart() override { ++restarts; }
    std::vector<std::filesystem::path> resource_dirs() const override {
        ++resource_dir_calls;
        return dirs;
    }
    bool open_with_system(const std::string& target, std::string& error) override {
        opened.push_back(target);
        if (open_error) error = *open_error;
        return !open_error;
    }

    std::vector<std::filesystem::path> dirs;
    std::optional<std::string> open_error;
    std::vector<int> exit_codes;
    int restarts = 0;
    mutable int resource_dir_calls = 0;
    std::vector<std::string> opened;
};

// The real set-up with its per-user folder at <dir>/user.
std::unique_ptr<AppState> make_state(const TempDir& dir);

// One dispatched command and what came back.
struct Answer {
    Dispatch dispatch = Dispatch::NotHandled;
    int replies = 0;
    bool ok = false;
    nlohmann::json value;  // the value, or the error text as a JSON string

    std::string error() const { return value.is_string() ? value.get<std::string>() : value.dump(); }
};

Answer call(const std::string& name, const nlohmann::json& args, AppState& state, AppHandle& app);

// Writes bytes to a file, creating its folders.
void write_bytes(const std::filesystem::path& file, const std::string& bytes);

// Finished backup copies in `dir`: names ending ".sqlite" that contain `part`.
std::vector<std::string> backup_files(const std::filesystem::path& dir, const std::string& part = "");

}  // namespace zelvora::app::testing
