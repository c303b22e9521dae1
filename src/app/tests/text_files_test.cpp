// The file commands: contacts files in their encodings, whole-file saves and
// the products cache.

#include <sys/stat.h>

#include "app/text_encoding.h"
#include "app/text_files.h"
#include "app_test_support.h"
#include "common/utf8.h"

namespace zelvora::app::testing {
namespace {

namespace fs = std::filesystem;

// One file content and the text it must decode to. `name` becomes the test's suffix, so it must be
// unique and made of letters, digits or underscores.
struct ImportCase {
    std::string name;
    std::string bytes;
    std::string text;
};

// GoogleTest finds this by argument type and prints only the name, which keeps raw bytes out of
// the reports.
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

// The plain TESTs below use the same suite name but not this fixture. They do not clash, because
// the parameterised tests are registered under the `Encodings/` prefix.
class ReadImportFileTest : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ReadImportFileTest, DecodesToText) {
    TempDir dir;
    const fs::path file = dir / "contacts.vcf";
    write_bytes(file, GetParam().bytes);
    const auto text = read_import_file(file.string());
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(text.value(), GetParam().text);
}

// Mixes ASCII, two-byte Arabic letters and CRLF, so an exact comparison also catches changed line
// ends.
const std::string kVcardUtf8 = "BEGIN:VCARD\r\nFN:سامر\r\nTEL:+963 944\r\nEND:VCARD\r\n";

// Without a mark, bytes that are not valid UTF-8 are read as windows-1256: a lone E1 opens a
// three-byte UTF-8 sequence that never follows, so it becomes ل. An inner mark ends that fallback.
// In SecondMarkUtf16, FF FE selects little endian, 44 06 gives U+0644, and the odd last byte
// becomes U+FFFD. Literals are split before a letter such as `a`, which would otherwise extend the
// hex escape.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ReadImportFileTest,
    ::testing::Values(
        ImportCase{"Utf8", kVcardUtf8, kVcardUtf8},
        ImportCase{"Utf8WithMark", "\xEF\xBB\xBF" + kVcardUtf8, kVcardUtf8},
        ImportCase{"Empty", "", ""},
        ImportCase{"OnlyTheMark", "\xEF\xBB\xBF", ""},
        ImportCase{"OneAsciiByte", "A", "A"},
        ImportCase{"OneArabicCodePageByte", "\xE1", "ل"},
        // "سامر" in windows-1256, with the bytes that differ from Latin-1 tables.
        ImportCase{"Windows1256", "FN:\xD3\xC7\xE3\xD1\r\n\x80\x81\x8D\x90\x98\xAA\xC0\xFF", "FN:سامر\r\n€پچگکھہے"},
        // One invalid byte makes the whole file windows-1256, not partly UTF-8.
        ImportCase{"Utf8WithOneBadByte", "سامر\xE1", "ط³ط§ظ…ط±ل"},
        // After a dropped UTF-8 mark a second mark selects that encoding.
        ImportCase{"SecondMarkUtf16", std::string("\xEF\xBB\xBF\xFF\xFE\x44\x06\x00", 8), "ل\xEF\xBF\xBD"},
        ImportCase{"SecondMarkUtf8", "\xEF\xBB\xBF\xEF\xBB\xBF" "a\xFF", "a\xEF\xBF\xBD"}),
    [](const auto& info) { return info.param.name; });

TEST(ReadImportFileTest, Utf16IsRefusedInBothByteOrders) {
    TempDir dir;
    const std::string refusal = "ملفات UTF-16 غير مدعومة — احفظ الملف بصيغة UTF-8 وحاول مجدداً.";
    // The lengths are explicit because the contents hold zero bytes, at which a plain literal
    // would end. The last content is a mark with nothing after it, and it is refused too.
    for (const std::string& bytes : {std::string("\xFF\xFE" "B\0E\0", 6), std::string("\xFE\xFF\0B\0E", 6),
                                    std::string("\xFF\xFE")}) {
        write_bytes(dir / "u16.vcf", bytes);
        const auto text = read_import_file((dir / "u16.vcf").string());
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error(), refusal);
    }
}

// UTF-16 of `text` (UTF-8, characters of the basic plane only) without a mark.
std::string utf16_without_mark(const std::string& text, bool big_endian) {
    // Input must be complete UTF-8: continuation bytes are read without a bounds check, and a
    // four-byte lead would be taken for a three-byte one.
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t c = b;
        int more = 0;
        // The lead byte gives the top bits and the number of bytes to follow. For ل, D9 84: c
        // starts as 19 hex with one more byte, then becomes (19 << 6) | 04 = 0644, written as 44
        // 06 in little endian.
        if (b >= 0xE0) c = b & 0x0F, more = 2;
        else if (b >= 0xC0) c = b & 0x1F, more = 1;
        for (int k = 1; k <= more; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += 1 + more;
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

TEST(ReadImportFileTest, Utf16WithoutAMarkGetsTheSameAdvice) {
    TempDir dir;
    const std::string refusal = "ملفات UTF-16 غير مدعومة — احفظ الملف بصيغة UTF-8 وحاول مجدداً.";
    // A card, and a line of Arabic whose only ASCII is its blanks and line end.
    for (const std::string& text : {kVcardUtf8, std::string("محمد عبد الرحمن الحلبي ٠٩٤٤١٢٣٤٥٦\r\n")}) {
        for (const bool big_endian : {false, true}) {
            write_bytes(dir / "u16.vcf", utf16_without_mark(text, big_endian));
            const auto read = read_import_file((dir / "u16.vcf").string());
            ASSERT_FALSE(read) << "big endian: " << big_endian;
            EXPECT_EQ(read.error(), refusal);
        }
    }
}

TEST(ReadImportFileTest, AStrayZeroByteDoesNotMakeAFileUtf16) {
    TempDir dir;
    std::string text;
    // The card is 51 bytes, so this makes 2040. The two zeros land at an even and an odd offset
    // and replace ASCII bytes, which leaves the text valid UTF-8; it must come back unchanged,
    // zeros included.
    for (int i = 0; i < 40; ++i) text += kVcardUtf8;
    text[100] = '\0';
    text[301] = '\0';
    write_bytes(dir / "zero.vcf", text);
    const auto read = read_import_file((dir / "zero.vcf").string());
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value(), text);
}

TEST(ReadImportFileTest, UnreadableFileNamesPathAndReason) {
    TempDir dir;
    const std::string missing = (dir / "none.csv").string();
    auto text = read_import_file(missing);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "تعذر قراءة الملف '" + missing + "': No such file or directory");
    // A folder exists, and Linux even lets it be opened for reading, so this must end in an error
    // and not in an empty text.
    text = read_import_file(dir.path().string());
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "تعذر قراءة الملف '" + dir.path().string() + "': Is a directory");
}

// ---- save_text_file ----------------------------------------------------------

TEST(SaveTextFileTest, ReplacesALongerFileWhole) {
    TempDir dir;
    const fs::path file = dir / "backup.json";
    // The new content is 10 bytes against 10000, so any remainder of the old file would show.
    write_bytes(file, std::string(10000, 'x'));
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(save_text_file(file.string(), "{\"a\":\"ب\"}", SaveLimits{}));
    EXPECT_EQ(read_file(file), "{\"a\":\"ب\"}");
    // Zeroed first, so that a failed stat leaves mode 0 and fails the comparison below.
    struct stat info {};
    ::stat(file.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "permissions of the replaced file are kept";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file is left";
}

TEST(SaveTextFileTest, CreatesTheFileWithExactBytes) {
    TempDir dir;
    const fs::path file = dir / "new.txt";
    // The explicit length of 6 keeps the zero byte and the `c` after it; neither CRLF nor the zero
    // may be altered or end the content.
    ASSERT_TRUE(save_text_file(file.string(), std::string("a\r\nb\0c", 6), SaveLimits{}));
    EXPECT_EQ(read_file(file), std::string("a\r\nb\0c", 6));
}

TEST(SaveTextFileTest, WritesThroughASymbolicLink) {
    TempDir dir;
    write_bytes(dir / "real.json", "old");
    fs::create_symlink(dir / "real.json", dir / "link.json");
    ASSERT_TRUE(save_text_file((dir / "link.json").string(), "new", SaveLimits{}));
    // Renaming a new file onto the link's own name would turn the link into a regular file and
    // leave real.json old.
    EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
    EXPECT_EQ(read_file(dir / "real.json"), "new");
}

TEST(SaveTextFileTest, FailuresNameThePathAndLeaveTheOldFile) {
    TempDir dir;
    // The parent folder is missing too, and a failed save must not create it.
    const std::string in_missing_folder = (dir / "missing" / "out.json").string();
    auto saved = save_text_file(in_missing_folder, "x", SaveLimits{});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "Failed to write file " + in_missing_folder + ": No such file or directory");
    EXPECT_FALSE(fs::exists(dir / "missing"));

    saved = save_text_file(dir.path().string(), "x", SaveLimits{});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "Failed to write file " + dir.path().string() + ": Is a directory");

    if (::geteuid() != 0) {  // root writes anywhere
        write_bytes(dir / "locked" / "kept.json", "earlier");
        // The file is written first, then its folder loses write permission. kept.json itself
        // stays writable, so overwriting it in place would succeed; the expected failure depends
        // on the folder refusing new entries.
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        saved = save_text_file((dir / "locked" / "kept.json").string(), "later", SaveLimits{});
        ASSERT_FALSE(saved);
        EXPECT_TRUE(saved.error().starts_with("Failed to write file ")) << saved.error();
        EXPECT_EQ(read_file(dir / "locked" / "kept.json"), "earlier");
    }
}

// ---- products cache ------------------------------------------------------------

TEST(ProductsCacheTest, AbsentSavedAndUnreadable) {
    TempDir dir;
    // A missing cache is a success holding no value, even when its folder does not exist. Callers
    // can thus tell "nothing saved yet" from "saved but unreadable".
    auto loaded = load_products_cache(dir.path());
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded.value());
    EXPECT_FALSE(load_products_cache(dir / "no-such-folder").value());

    // Neither saving nor loading parses the content, so text that is not JSON returns unchanged.
    ASSERT_TRUE(save_products_cache(dir.path(), "not even JSON"));
    loaded = load_products_cache(dir.path());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.value(), "not even JSON");

    // Written past save_products_cache: FF cannot occur in UTF-8, and loading reports it instead
    // of replacing it.
    write_bytes(dir / "products-cache.json", "[\"\xFF\"]");
    loaded = load_products_cache(dir.path());
    ASSERT_FALSE(loaded);
    EXPECT_TRUE(loaded.error().starts_with("تعذر قراءة كاش المنتجات: ")) << loaded.error();

    fs::remove(dir / "products-cache.json");
    // A folder under the cache's name makes both reading and saving fail, each with its own
    // prefix.
    fs::create_directories(dir / "products-cache.json");
    loaded = load_products_cache(dir.path());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), "تعذر قراءة كاش المنتجات: Is a directory");
    const auto saved = save_products_cache(dir.path(), "[]");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "تعذر حفظ كاش المنتجات: Is a directory");
}

// ---- decoders ------------------------------------------------------------------

TEST(TextEncodingTest, Utf16PairsAndLoneSurrogates) {
    const std::string r = "\xEF\xBF\xBD";
    // The units D83D DE00 combine to 10000 + (3D << 10) + 200 = 1F600 hex, which is F0 9F 98 80 in
    // UTF-8. The next line holds the same pair in big endian.
    EXPECT_EQ(utf16_to_utf8(std::string("\x3D\xD8\x00\xDE", 4), false), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf16_to_utf8(std::string("\xD8\x3D\xDE\x00", 4), true), "\xF0\x9F\x98\x80");
    // A high surrogate without its partner costs one U+FFFD and must not swallow the `A` after it.
    // A lone low surrogate and an odd last byte give one each as well.
    EXPECT_EQ(utf16_to_utf8(std::string("\x3D\xD8" "A\0", 4), false), r + "A");
    EXPECT_EQ(utf16_to_utf8(std::string("\x00\xDE", 2), false), r);
    EXPECT_EQ(utf16_to_utf8(std::string("A\0B", 3), false), "A" + r);
}

TEST(TextEncodingTest, DecodingInPiecesEqualsDecodingWhole) {
    using Encoding = StreamDecoder::Encoding;
    const std::string utf8_samples[] = {
        "سامر 😀 ok",
        "a\xE2\x82\x41 \xF0\x9F\x98 \xFF\xC3",  // cut short, a bad byte, a cut end
        "\xED\xA0\x80\xE0\x80\xAF\xF4\x90\x80\x80",  // surrogate, overlong, past U+10FFFF
    };
    // Feeds the bytes as [0, i), [i, j) and [j, end). decode cannot know whether an unfinished
    // tail will be continued, so finish has to come last and well_formed is read after it.
    const auto in_pieces = [](Encoding encoding, std::string_view bytes, std::size_t i, std::size_t j, bool& well_formed) {
        StreamDecoder decoder(encoding);
        std::string out;
        decoder.decode(bytes.substr(0, i), out);
        decoder.decode(bytes.substr(i, j - i), out);
        decoder.decode(bytes.substr(j), out);
        decoder.finish(out);
        well_formed = decoder.well_formed();
        return out;
    };
    for (const std::string& bytes : utf8_samples) {
        for (std::size_t i = 0; i <= bytes.size(); ++i) {
            // Starting at i allows empty pieces. Eight bytes give 9 * 10 / 2 = 45 splits, among
            // them cuts inside a character and between the halves of a surrogate pair.
            for (std::size_t j = i; j <= bytes.size(); ++j) {
                bool well_formed = false;
                EXPECT_EQ(in_pieces(Encoding::Utf8, bytes, i, j, well_formed), utf8_lossy(bytes)) << i << " " << j;
                EXPECT_EQ(well_formed, is_valid_utf8(bytes));
            }
        }
    }
    // The first sample is a valid pair, `A` and ل; the second a lone high surrogate, `A`, a lone
    // low surrogate and an odd byte. Read as big endian, the same bytes form ordinary units such
    // as 3DD8.
    const std::string utf16_samples[] = {std::string("\x3D\xD8\x00\xDE" "A\0\x44\x06", 8),
                                         std::string("\x3D\xD8" "A\0\x00\xDE" "B", 7)};
    for (const std::string& bytes : utf16_samples) {
        for (const bool big_endian : {false, true}) {
            const std::string whole = utf16_to_utf8(bytes, big_endian);
            for (std::size_t i = 0; i <= bytes.size(); ++i) {
                for (std::size_t j = i; j <= bytes.size(); ++j) {
                    bool well_formed = false;
                    EXPECT_EQ(in_pieces(big_endian ? Encoding::Utf16Be : Encoding::Utf16Le, bytes, i, j, well_formed), whole)
                        << i << " " << j;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zelvora::app::testing
