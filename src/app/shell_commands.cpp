#include "app/shell_commands.h"

#include "app/app_info.h"

namespace zelvora::app {
namespace fs = std::filesystem;

Result<void> open_external(AppHandle& app, const std::string& target) {
    std::string error;
    if (!app.open_with_system(target, error)) return fail("فشل الفتح الخارجي: " + error);
    return {};
}

bool is_valid_help_page_name(std::string_view page) {
    return !page.empty() && page.find("..") == std::string_view::npos &&
           page.find_first_of("/\\:*?\"<>|") == std::string_view::npos;
}

std::vector<fs::path> help_page_candidates(const std::vector<fs::path>& resource_dirs,
                                           std::string_view page) {
    std::vector<fs::path> candidates;
    for (const fs::path& dir : resource_dirs) {
        candidates.push_back(dir / "resources" / "help" / page);
        candidates.push_back(dir / "help" / page);
    }
    return candidates;
}

Result<void> open_help(AppHandle& app, const std::string& page) {
    if (!is_valid_help_page_name(page)) return fail("اسم صفحة المساعدة غير صالح: " + page);

    const auto candidates = help_page_candidates(app.resource_dirs(), page);
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return open_external(app, candidate.native());
    }
    std::string list;
    for (const std::string& text : display_paths(candidates)) {
        if (!list.empty()) list += " | ";
        list += text;
    }
    return fail("ملف المساعدة غير موجود. تم البحث في: " + list);
}

}  // namespace zelvora::app
