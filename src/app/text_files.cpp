#include "app/text_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string_view>

#include "app/file_io.h"
#include "app/path_rules.h"
#include "app/text_encoding.h"
#include "app/vcard_binary_filter.h"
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

constexpr std::size_t kReadChunkBytes = 1024 * 1024;
constexpr const char* kFileTooLarge = "حجم الملف أكبر من 2 غيغابايت، وهذا أكبر بكثير من أي ملف جهات اتصال";

// Reads until `chunk` is full or the file ends: the number of bytes read.
Result<std::size_t> fill(FileReader& file, std::string& chunk) {
    std::size_t filled = 0;
    while (filled < chunk.size()) {
        auto n = file.read(chunk.data() + filled, chunk.size() - filled);
        if (!n) return std::move(n).take_error();
        if (n.value() == 0) break;
        filled += n.value();
    }
    return filled;
}

// The page reads a file named as CSV as CSV, whatever it holds.
bool named_as_csv(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    if (name.size() < 4) return false;
    std::string ending = name.substr(name.size() - 4);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".csv";
}

// One reading of the file from its start.
struct TextPass {
    StreamDecoder::Encoding encoding = StreamDecoder::Encoding::Utf8;
    bool needs_utf8 = true;  // stop as soon as the bytes turn out not to be UTF-8
    std::size_t skip = 0;    // bytes of byte-order marks at the start
    bool cards = true;
};

enum class PassOutcome { Read, NotUtf8, TextTooLarge, FileTooLarge, Failed };

struct PassResult {
    PassOutcome outcome;
    std::string text;  // the text, or the reason of a failure
};

PassResult read_text(FileReader& file, std::string& chunk, const TextPass& pass) {
    if (auto rewound = file.rewind(); !rewound) return {PassOutcome::Failed, rewound.error()};
    StreamDecoder decoder(pass.encoding);
    VcardBinaryFilter filter(kMaxImportTextBytes, pass.cards);
    std::string text;
    std::uint64_t total = 0;
    for (;;) {
        auto n = fill(file, chunk);
        if (!n) return {PassOutcome::Failed, n.error()};
        // The file may grow while it is read.
        total += n.value();
        if (total > kMaxImportFileBytes) return {PassOutcome::FileTooLarge, {}};
        std::string_view bytes(chunk.data(), n.value());
        if (total == n.value()) bytes.remove_prefix(std::min(pass.skip, bytes.size()));
        text.clear();
        if (n.value() == 0) {
            decoder.finish(text);
        } else {
            decoder.decode(bytes, text);
        }
        if (pass.needs_utf8 && !decoder.well_formed()) return {PassOutcome::NotUtf8, {}};
        // Should the bytes turn out not to be UTF-8, their fallback decoding
        // gives no less text.
        if (!filter.feed(text)) return {PassOutcome::TextTooLarge, {}};
        if (n.value() == 0) break;
    }
    if (!filter.finish()) return {PassOutcome::TextTooLarge, {}};
    return {PassOutcome::Read, filter.take()};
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
    const auto failure = [&path](const std::string& reason) { return fail("تعذر قراءة الملف '" + path + "': " + reason); };
    // Pseudo files of the kernel read like text (the environment, memory maps)
    // but are nobody's contacts.
    if (const auto resolved = resolve_links(path); resolved && is_system_path(*resolved)) {
        std::error_code ec;
        if (fs::is_regular_file(*resolved, ec)) return failure("هذا ملف من ملفات النظام وليس ملف جهات اتصال");
    }
    auto opened = FileReader::open(path);
    if (!opened) return failure(opened.error());
    FileReader& file = opened.value();
    if (file.size() > kMaxImportFileBytes) return failure(kFileTooLarge);

    std::string chunk(kReadChunkBytes, '\0');
    auto first = fill(file, chunk);
    if (!first) return failure(first.error());
    const std::string_view start(chunk.data(), first.value());
    // Only the first 64 KB are looked at for UTF-16.
    if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF") || looks_like_unmarked_utf16(start)) {
        return fail("ملفات UTF-16 غير مدعومة — احفظ الملف بصيغة UTF-8 وحاول مجدداً.");
    }

    TextPass pass;
    pass.cards = !named_as_csv(path);
    std::string_view after_mark = start;
    if (start.starts_with("\xEF\xBB\xBF")) {
        after_mark.remove_prefix(3);
        pass.skip = 3;
    }
    // Not UTF-8, the bytes are decoded as the Encoding Standard does, which
    // looks for a mark of its own first.
    const auto fallback = [&] {
        if (after_mark.starts_with("\xEF\xBB\xBF")) return TextPass{StreamDecoder::Encoding::Utf8, false, pass.skip + 3, pass.cards};
        if (after_mark.starts_with("\xFE\xFF")) return TextPass{StreamDecoder::Encoding::Utf16Be, false, pass.skip + 2, pass.cards};
        if (after_mark.starts_with("\xFF\xFE")) return TextPass{StreamDecoder::Encoding::Utf16Le, false, pass.skip + 2, pass.cards};
        return TextPass{StreamDecoder::Encoding::Windows1256, false, pass.skip, pass.cards};
    };
    // A second mark is never UTF-8.
    if (after_mark.starts_with("\xFE\xFF") || after_mark.starts_with("\xFF\xFE")) pass = fallback();

    auto text = read_text(file, chunk, pass);
    if (text.outcome == PassOutcome::NotUtf8) text = read_text(file, chunk, fallback());
    switch (text.outcome) {
        case PassOutcome::Read:
            return std::move(text.text);
        case PassOutcome::Failed:
            return failure(text.text);
        case PassOutcome::FileTooLarge:
            return failure(kFileTooLarge);
        case PassOutcome::TextTooLarge:
        case PassOutcome::NotUtf8:
            break;
    }
    return failure("نص الملف أكبر من 64 ميغابايت حتى بعد ترك الصور جانباً — قسّمه إلى ملفات أصغر وحاول مجدداً");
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
