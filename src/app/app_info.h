#pragma once
// Who and where the application is, as the page sees it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelvora::app {

inline constexpr std::string_view kAppName = "Zelvora";
inline constexpr std::string_view kAppNameArabic = "زلفورا";
inline constexpr std::string_view kAppTagline = "إدارة خدمات العملاء والاشتراكات";

// The display texts of paths (common/path_text.h), in the same order.
std::vector<std::string> display_paths(const std::vector<std::filesystem::path>& paths);

// The nine members of the application information (keys in byte order).
nlohmann::json app_info_json(const std::filesystem::path& data_dir,
                             const std::filesystem::path& backup_dir, bool is_portable);

}  // namespace zelvora::app
