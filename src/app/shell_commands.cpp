/*
 * Decides what may be handed to the system's opener and launches it. open_external sorts a target
 * into a path or a link and applies the rules for that kind, while open_help builds candidate
 * paths from a checked page name and opens the first regular file. Both end in launch, which turns
 * a failed start into an error.
 */
#include "app/shell_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "app/app_info.h"
#include "app/path_rules.h"

namespace zelvora::app {
namespace fs = std::filesystem;

namespace {

constexpr const char* kOpenFailed = "فشل الفتح الخارجي: ";

Result<void> launch(AppHandle& app, const std::string& target) {
    std::string error;
    if (!app.open_with_system(target, error)) return fail(kOpenFailed + error);
    return {};
}

// Goes through unsigned char because std::tolower is undefined for negative values, which bytes
// above 127 can be.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool may_open_link(std::string_view target) {
    const std::size_t colon = target.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string scheme = lower_ascii(target.substr(0, colon));
    const std::string_view rest = target.substr(colon + 1);
    if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.starts_with("//") && rest[2] != '/';
    return (scheme == "mailto" || scheme == "tel" || scheme == "whatsapp") && !rest.empty();
}

// Our own folders and the files we keep in them; never a program, a launcher
// or a file another program would run.
bool may_open_path(const fs::path& path, const std::vector<fs::path>& own_folders) {
    if (!path.is_absolute()) return false;
    std::error_code ec;
    if (!fs::exists(path, ec)) return false;
    const auto resolved = resolve_links(path);
    // Tests the resolved path, so a link inside an own folder that points elsewhere is refused.
    if (!resolved || !lies_in(*resolved, own_folders)) return false;
    struct stat info {};
    if (::stat(resolved->c_str(), &info) != 0) return false;
    // Any folder at or below an own folder may be opened; the extension and permission rules apply
    // to files only.
    if (S_ISDIR(info.st_mode)) return true;
    const std::string extension = lower_ascii(resolved->extension().string());
    // A single execute bit, for owner, group or others, is enough to refuse the file.
    return S_ISREG(info.st_mode) && (info.st_mode & 0111) == 0 && (extension == ".sqlite" || extension == ".json");
}

bool may_open_externally(std::string_view target, const std::vector<fs::path>& own_folders) {
    const bool has_control = std::any_of(target.begin(), target.end(), [](char c) {
        // Without the cast, UTF-8 bytes of Arabic names could be negative where char is signed and
        // would count as control characters.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (target.empty() || has_control) return false;
    // A leading slash selects the path rules. Anything else must be a link with a listed scheme,
    // so a relative name such as notes.json is refused for lack of a colon.
    if (target.front() == '/') return may_open_path(fs::path(target), own_folders);
    return may_open_link(target);
}

}  // namespace

Result<void> open_external(AppHandle& app, const std::string& target, const std::vector<fs::path>& own_folders) {
    if (!may_open_externally(target, own_folders)) {
        return fail(std::string(kOpenFailed) +
                    "لا يُفتح من هنا إلا رابط ويب أو بريد أو هاتف أو واتساب، أو مجلد البيانات أو مجلد النسخ "
                    "الاحتياطية وملفاتهما");
    }
    return launch(app, target);
}

// Refuses ".." anywhere, so even a..b.html fails. Excluding slashes also keeps the page from
// replacing the folder when the paths are joined.
bool is_valid_help_page_name(std::string_view page) {
    return !page.empty() && page.find("..") == std::string_view::npos &&
           page.find_first_of("/\\:*?\"<>|") == std::string_view::npos;
}

// Does not check the page name; call is_valid_help_page_name first, as open_help does. Two
// resource folders give four candidates, with both places of the first folder ahead of the second.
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
        // The error code form does not throw, so a candidate that cannot be examined is passed
        // over and the search continues.
        if (fs::is_regular_file(candidate, ec)) return launch(app, candidate.native());
    }
    std::string list;
    // Reached only when no candidate was a regular file; the error lists the searched places,
    // separated by " | ".
    for (const std::string& text : display_paths(candidates)) {
        if (!list.empty()) list += " | ";
        list += text;
    }
    return fail("ملف المساعدة غير موجود. تم البحث في: " + list);
}

}  // namespace zelvora::app
