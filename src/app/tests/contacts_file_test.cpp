// Contact files read through the real zelvora-ipc program: photos and other
// binary vCard values left out, everything else exactly as the file holds it,
// files far larger than their text, and the bounds.

#include "app_test_support.h"
#include "ipc_driver_support.h"

namespace zelvora::app::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A folded value: each continuation line starts with one space, and the last line ends with a
// break. It can therefore be placed between two card lines without disturbing either.
const std::string kPhoto3 =
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8\r\n"
    " UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgNDRgyIRwh\r\n"
    " MjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjL/wAARCAABAAEDAS\r\n";

// One file and its expected text. The name serves as the case's folder and as the label in failure
// messages, so it must be unique within a table.
struct ReadCase {
    std::string name;
    std::string file_name;
    std::string bytes;
    std::string text;  // what read_import_file answers
};

// Each case read once, all through one run of the driver.
std::vector<json> read_all(const TempDir& dir, const std::vector<ReadCase>& cases) {
    std::vector<std::string> requests;
    for (const auto& c : cases) {
        // A folder for each case keeps files apart, since many cases use the same file name c.vcf.
        write_bytes(dir / c.name / c.file_name, c.bytes);
        requests.push_back(request("read_import_file", {{"path", (dir / c.name / c.file_name).string()}}));
    }
    // Replies are matched to cases by position, so requests must be queued in the order of the
    // table.
    const DriverRun run = run_driver(dir, kDriver, (dir / "xdg").string(), requests);
    // EXPECT is used because the fatal ASSERT macros need a function returning void. The caller
    // checks the number of replies before indexing.
    EXPECT_EQ(run.status, 0) << run.err;
    return run.replies();
}

TEST(ContactsFileTest, BinaryValuesAreLeftOutAndEverythingElseKept) {
    const std::string card_start = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:سامر الحلبي\r\n";
    const std::string card_end = "TEL;TYPE=CELL:0944123456\r\nEND:VCARD\r\n";
    // The empty line at the end belongs to the photo value. The expected text has no empty line in
    // its place, so the reader must remove that too.
    const std::string android_photo =
        "PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgF\r\n"
        " BQUFBQUEBAUGBgUEBgYIBwgHBwcHCAkLCQgICAgICgoJCgoKDgwMCgkJCwwLCgwLDAsKDAr/\r\n"
        "\r\n";
    // The whole card is shifted by two spaces and the photo's continuation lines by three. A
    // leading space alone therefore does not mark a continuation here: TEL, at the card's own
    // indent, must survive.
    const std::string indented_paste =
        "  BEGIN:VCARD\n  FN:رامي\n  PHOTO;ENCODING=b:AAAABBBB\n   CCCCDDDD\n   EEEE\n  TEL:0933100200\n  END:VCARD\n";
    // The "=" at the end of the line is a quoted-printable soft break, so the line that looks like
    // a PHOTO property is still text of the note and must be kept.
    const std::string soft_note = "NOTE;ENCODING=QUOTED-PRINTABLE:=D8=B3=\r\nPHOTO:not a photo, the note goes on\r\n";
    // Without the photo this line would continue the number before it.
    const std::string would_join =
        "BEGIN:VCARD\nTEL:0944123456\n  PHOTO;VALUE=uri:https://example.com/a.jpg\n  a line of its own\nEND:VCARD\n";
    // The page would read "TEL" and " :0955..." as a number: kept whole.
    const std::string gains_head =
        "BEGIN:VCARD\r\nFN:Rami\r\nPHOTO;ENCODING=BASE64:\r\nQUJD\r\nTEL\r\n :0955100200\r\n\r\nEND:VCARD\r\n";
    // One photo stands before BEGIN:VCARD and another after END:VCARD. Both stay in the expected
    // text, because values are left out only inside a card.
    const std::string photo_outside = "PHOTO;ENCODING=b:AAAA\r\n BBBB\r\n" + card_start + card_end + kPhoto3;
    // The same card and photo inside a quoted CSV field. The expected text equals the input, photo
    // included.
    const std::string in_csv = "name,phone\r\n\"" + card_start + kPhoto3 + card_end + "\",0944123456\r\n";

    // Each row holds the case name, file name, bytes written and text expected. Where the last two
    // are the same variable, the file must come back untouched.
    const std::vector<ReadCase> cases = {
        {"Folded", "c.vcf", card_start + kPhoto3 + card_end, card_start + card_end},
        {"Android21", "c.vcf", card_start + android_photo + card_end, card_start + card_end},
        {"Unindented21", "c.vcf",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Halabi;Sam\r\nPHOTO;TYPE=JPEG;BASE64:\r\n/9j/4AAQSkZJRgABAQAAAQABAAD/\r\n"
         "2wBDAAMCAgMCAgMDAwMEAwMEBQgF==\r\n\r\nTEL;CELL:0944123456\r\nEND:VCARD\r\n",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Halabi;Sam\r\nTEL;CELL:0944123456\r\nEND:VCARD\r\n"},
        {"GroupedAndOthers", "c.vcf",
         card_start + "item1.PHOTO;VALUE=uri:https://example.com/a.jpg\r\nitem1.X-ABLabel:صورة\r\n" +
             "logo;encoding=b:AAAA\r\n BBBB\r\nSOUND;ENCODING=b:UklGR\r\nKEY;ENCODING=b:MIIC\r\n MIIC\r\n" + card_end,
         card_start + "item1.X-ABLabel:صورة\r\n" + card_end},
        {"QuotedPrintable", "c.vcf",
         card_start + "PHOTO;ENCODING=QUOTED-PRINTABLE:=FF=D8=FF=\r\n=E0=00=10=\r\n=4A\r\n" + card_end,
         card_start + card_end},
        {"IndentedPaste", "paste.txt", indented_paste,
         "  BEGIN:VCARD\n  FN:رامي\n  TEL:0933100200\n  END:VCARD\n"},
        {"PhotoInsideNote", "c.vcf", card_start + soft_note + card_end, card_start + soft_note + card_end},
        {"WouldJoinTheLineBefore", "c.vcf", would_join, would_join},
        {"Base64LineGainsAHead", "c.vcf", gains_head, gains_head},
        {"OutsideCards", "c.vcf", photo_outside, "PHOTO;ENCODING=b:AAAA\r\n BBBB\r\n" + card_start + card_end + kPhoto3},
        {"NamedAsCsv", "contacts.csv", in_csv, in_csv},
        {"PlainText", "list.txt", "سامر 0944123456\nPHOTO: 0955\n", "سامر 0944123456\nPHOTO: 0955\n"},
        {"LastLineWithoutBreak", "c.vcf", card_start + card_end + "BEGIN:VCARD\r\nPHOTO:AAAA\r\n BBBB",
         card_start + card_end + "BEGIN:VCARD\r\n"},
        // The mark dropped, and windows-1256 ("سامر") decoded, around the photo.
        {"MarkedUtf8", "c.vcf", "\xEF\xBB\xBF" + card_start + kPhoto3 + card_end, card_start + card_end},
        {"Windows1256", "c.vcf", "BEGIN:VCARD\r\nFN:\xD3\xC7\xE3\xD1\r\n" + kPhoto3 + "TEL:0944\r\nEND:VCARD\r\n",
         "BEGIN:VCARD\r\nFN:سامر\r\nTEL:0944\r\nEND:VCARD\r\n"},
    };
    TempDir dir;
    const auto replies = read_all(dir, cases);
    // Stops here on a short answer list, since the loop below indexes replies by case.
    ASSERT_EQ(replies.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(replies[i]["ok"], true) << cases[i].name << ": " << replies[i];
        EXPECT_EQ(replies[i]["value"].get<std::string>(), cases[i].text) << cases[i].name;
    }
}

TEST(ContactsFileTest, AFileFarLargerThanItsTextIsRead) {
    // 1,200 cards with 60 KB photos: about 100 MB, above the old 64 MB limit.
    std::string folded;
    // 61440 / 75 gives 819 lines. Each holds a space, 74 characters and a line break, 77 bytes, so
    // one photo is 63063 bytes and 1,200 of them about 75.7 million.
    for (int i = 0; i < 60 * 1024 / 75; ++i) {
        folded += " ";
        // Steps of 7 share no factor with 64, so a line runs through the whole alphabet before
        // repeating. For i = 1 and k = 2 the index is 31 + 14 = 45, the letter "t".
        for (int k = 0; k < 74; ++k) folded += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 31 + k * 7) % 64];
        folded += "\r\n";
    }
    std::string bytes;
    std::string text;
    for (int i = 0; i < 1200; ++i) {
        // The running number makes every card different, so a lost, repeated or reordered card
        // shows in the comparison. 100000 + i keeps six digits up to the last card, 101199.
        const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:سامر " + std::to_string(i) +
                                 "\r\nTEL;TYPE=CELL:0944" + std::to_string(100000 + i) + "\r\n";
        bytes += card + "PHOTO;ENCODING=b;TYPE=JPEG:/9j/\r\n" + folded + "END:VCARD\r\n";
        text += card + "END:VCARD\r\n";
    }
    // Guards the test's own premise: with smaller input it would pass without going past 67108864
    // bytes.
    ASSERT_GT(bytes.size(), 64u * 1024 * 1024);
    TempDir dir;
    const auto replies = read_all(dir, {{"Large", "contacts.vcf", bytes, text}});
    ASSERT_EQ(replies.size(), 1u);
    // Cuts the message short, as a reply can carry the text of the whole file.
    ASSERT_EQ(replies[0]["ok"], true) << replies[0].dump().substr(0, 500);
    EXPECT_EQ(replies[0]["value"].get<std::string>(), text);
}

TEST(ContactsFileTest, BoundsOfFileAndTextAreToldInArabic) {
    TempDir dir;
    // Sparse files: nothing is written to the disk.
    const fs::path much_text = dir / "much.csv";
    write_bytes(much_text, "");
    // One byte over 64 MiB. The file has no card, so there is nothing to leave out and its full
    // length counts as text.
    fs::resize_file(much_text, 64ull * 1024 * 1024 + 1);
    const fs::path huge = dir / "huge.vcf";
    write_bytes(huge, "");
    // One byte over 2 GiB, which is refused with a different message about the size of the file
    // itself.
    fs::resize_file(huge, 2ull * 1024 * 1024 * 1024 + 1);
    // Both requests go through one run, so the second reply also shows that a refused file does
    // not end the program.
    const DriverRun run = run_driver(dir, kDriver, (dir / "xdg").string(),
                                     {request("read_import_file", {{"path", much_text.string()}}),
                                      request("read_import_file", {{"path", huge.string()}})});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto replies = run.replies();
    ASSERT_EQ(replies.size(), 2u);
    const std::string text_bound =
        "': نص الملف أكبر من 64 ميغابايت حتى بعد ترك الصور جانباً — قسّمه إلى ملفات أصغر وحاول مجدداً";
    EXPECT_EQ(replies[0]["error"], "تعذر قراءة الملف '" + much_text.string() + text_bound);
    EXPECT_EQ(replies[1]["error"], "تعذر قراءة الملف '" + huge.string() +
                                       "': حجم الملف أكبر من 2 غيغابايت، وهذا أكبر بكثير من أي ملف جهات اتصال");
}

}  // namespace
}  // namespace zelvora::app::testing
