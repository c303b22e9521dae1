/*
 * Turns the application's folders and fixed names into the texts and the JSON object that the page
 * shows. Paths pass through display_path() on the way out, so the results are for display.
 */
#include "app/app_info.h"

#include "common/app_version.h"
#include "common/path_text.h"
#include "config/app_config.h"
#include "db/database.h"

namespace zelvora::app {

std::vector<std::string> display_paths(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    for (const auto& path : paths) texts.push_back(display_path(path));
    return texts;
}

nlohmann::json app_info_json(const std::filesystem::path& data_dir,
                             const std::filesystem::path& backup_dir, bool is_portable) {
    // The JSON object sorts its keys itself, so the order of these lines does not matter.
    return nlohmann::json{
        {"backup_dir", display_path(backup_dir)},
        {"data_dir", display_path(data_dir)},
        {"db_path", display_path(data_dir / std::string(db::DB_FILE_NAME))},
        {"identifier", std::string(config::kIdentifier)},
        {"is_portable", is_portable},
        {"name", std::string(kAppName)},
        {"nameArabic", std::string(kAppNameArabic)},
        {"tagline", std::string(kAppTagline)},
        {"version", std::string(kAppVersion)},
    };
}

}  // namespace zelvora::app
