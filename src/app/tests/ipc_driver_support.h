#pragma once
// Runs the real zelvora-ipc program over a list of request lines.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/tests/test_files.h"

namespace zelvora::app::testing {

inline const std::filesystem::path kDriver = std::filesystem::path(ZELVORA_BINARY_DIR) / "zelvora-ipc";

struct DriverRun {
    int status = -1;
    std::string out;
    std::string err;

    std::vector<nlohmann::json> replies() const;
};

// Runs `program` with the requests, one a line, on its standard input and
// XDG_DATA_HOME set; files of the run go to `dir`.
DriverRun run_driver(const testing_support::TempDir& dir, const std::filesystem::path& program,
                     const std::string& xdg_data_home, const std::vector<std::string>& requests,
                     std::vector<std::string> extra_args = {"--no-startup-backup"});

// One request line.
std::string request(const std::string& cmd, const nlohmann::json& args);

}  // namespace zelvora::app::testing
