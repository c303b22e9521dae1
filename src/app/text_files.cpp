#include "app/text_files.h"

#include <cerrno>
#include <string_view>

#include "app/file_io.h"
#include "app/text_encoding.h"
#include "common/utf8.h"

namespace zelvora::app {

Result<void> save_text_file(const std::string& path, const std::string& content) {
    auto written = write_file_atomically(path, content);
    if (!written) return fail("Failed to write file " + path + ": " + written.error());
    return {};
}

Result<std::string> read_import_file(const std::string& path) {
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
