#pragma once
// Replaces the business tables with the shipped demonstration scenario.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace zelvora::db {

class Database;

inline constexpr std::string_view kDemoScenarioFileName = "aleppo-demo-scenario.json";

// Where the scenario is looked for, in order: for each resource folder, its
// "resources" sub-folder and then the folder itself.
std::vector<std::filesystem::path> demo_scenario_candidates(
    const std::vector<std::filesystem::path>& resource_dirs);

// Answers "Demo scenario loaded successfully (customers:35, ...)".
Result<std::string> load_demo_scenario(Database& db,
                                       const std::vector<std::filesystem::path>& resource_dirs);

}  // namespace zelvora::db
