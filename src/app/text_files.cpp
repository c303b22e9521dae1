#include "app/text_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "app/file_io.h"
#include "app/path_rules.h"
#include "app/text_encoding.h"
#include "common/utf8.h"

namespace zelvora::app {
namespace fs = std::filesystem;

namespace {

// True when `resolved` is one of `files` under any name (a hard link too).
bool is_one_of(const fs::path& resolved, const std::vector<fs::path>& files) {
    struct stat target {};
    if (::stat(resolved.c_str(), &target) != 0) return false;
    return std::any_of(files.begin(), files.end(), [&](const fs::path& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 && info.st_dev == target.st_dev && info.st_ino == target.st_ino;
    });
}

}  // namespace

Result<void> save_text_file(const std::string& path, const std::string& content, const SaveLimits& limits) {
    const auto target = resolve_links(path);
    if (target) {
        if (lies_in(*target, limits.folders) || is_one_of(*target, limits.files)) {
            return fail("لا يمكن الحفظ في " + path +
                        ": هذا المكان مخصص لقاعدة بيانات زلفورا ونسخها الاحتياطية. اختر مجلداً آخر لحفظ الملف.");
        }
        struct stat info {};
        if (::stat(target->c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
            return fail("لا يمكن الحفظ في " + path + ": هذا ليس ملفاً عادياً. اختر اسماً آخر للملف.");
        }
    }
    auto written = write_file_atomically(target ? *target : fs::path(path), content);
    if (!written) return fail("Failed to write file " + path + ": " + written.error());
    return {};
}

Result<std::string> read_import_file(const std::string& path) {
    // Pseudo files of the kernel read like text (the environment, memory maps)
    // but are nobody's contacts.
    if (const auto resolved = resolve_links(path); resolved && is_system_path(*resolved)) {
        std::error_code ec;
        if (fs::is_regular_file(*resolved, ec)) {
            return fail("تعذر قراءة الملف '" + path + "': هذا ملف من ملفات النظام وليس ملف جهات اتصال");
        }
    }
    auto read = read_file_bytes(path, nullptr, kMaxImportFileBytes);
    if (!read) return fail("تعذر قراءة الملف '" + path + "': " + read.error());
    std::string_view bytes = read.value();

    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") || looks_like_unmarked_utf16(bytes)) {
        return fail("ملفات UTF-16 غير مدعومة — احفظ الملف بصيغة UTF-8 وحاول مجدداً.");
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (is_valid_utf8(bytes)) return std::string(bytes);
    return decode_with_windows1256_fallback(bytes);
}

Result<void> save_products_cache(const std::filesystem::path& data_dir, const std::string& json) {
    auto written = write_file_atomically(data_dir / kProductsCacheFileName, json);
    if (!written) return fail("تعذر حفظ كاش المنتجات: " + written.error());
    return {};
}

Result<std::optional<std::string>> load_products_cache(const std::filesystem::path& data_dir) {
    int code = 0;
    auto read = read_file_bytes(data_dir / kProductsCacheFileName, &code);
    if (!read) {
        if (code == ENOENT || code == ENOTDIR) return std::optional<std::string>{};
        return fail("تعذر قراءة كاش المنتجات: " + read.error());
    }
    if (!is_valid_utf8(read.value())) {
        return fail("تعذر قراءة كاش المنتجات: the file is not valid UTF-8");
    }
    return std::optional<std::string>(std::move(read).value());
}

}  // namespace zelvora::app
