// The filter that leaves binary vCard values out, fed as a file is read: in
// pieces that split lines anywhere, and against its bound.

#include <gtest/gtest.h>

#include "app/vcard_binary_filter.h"

namespace zelvora::app::testing {
namespace {

struct Filtered {
    bool ok;
    std::string text;
};

Filtered filter(const std::vector<std::string_view>& pieces, std::size_t max_text, bool cards = true) {
    VcardBinaryFilter f(max_text, cards);
    bool ok = true;
    for (const auto piece : pieces) ok = f.feed(piece) && ok;
    ok = f.finish() && ok;
    return {ok, f.take()};
}

TEST(VcardBinaryFilterTest, PiecesSplitAnywhereGiveTheWholeText) {
    const std::string text =
        "BEGIN:VCARD\r\nFN:سامر\r\nPHOTO;ENCODING=b:AAAA\r\n BBBB\r\nTEL:0944\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\nN:Halabi;Sam\nPHOTO;BASE64:\nQUJD\nREVG\n\nTEL:0955\nEND:VCARD\n"
        "x BEGIN:VCARD\r\n  PHOTO;ENCODING=b:AAAA\r\n   BBBB\r\n  TEL:0933\r\nKEY:AAAA\r\n BB";
    const Filtered whole = filter({text}, 1 << 20);
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(whole.text,
              "BEGIN:VCARD\r\nFN:سامر\r\nTEL:0944\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\nN:Halabi;Sam\nTEL:0955\nEND:VCARD\n"
              "x BEGIN:VCARD\r\n  TEL:0933\r\n");
    const std::string_view all = text;
    for (std::size_t i = 0; i <= all.size(); ++i) {
        // Pieces end on whole characters, as the decoder hands them over.
        if (i < all.size() && (static_cast<unsigned char>(all[i]) & 0xC0) == 0x80) continue;
        const Filtered split = filter({all.substr(0, i), all.substr(i)}, 1 << 20);
        ASSERT_TRUE(split.ok) << i;
        EXPECT_EQ(split.text, whole.text) << "split at " << i;
    }
}

TEST(VcardBinaryFilterTest, OnlyKeptTextCountsAgainstTheBound) {
    const std::string photo = "PHOTO;ENCODING=b:" + std::string(1000, 'A') + "\n " + std::string(1000, 'B') + "\n";
    const std::string card = "BEGIN:VCARD\nTEL:0944\n" + photo + "END:VCARD\n";
    const std::string kept = "BEGIN:VCARD\nTEL:0944\nEND:VCARD\n";
    EXPECT_EQ(filter({card}, kept.size()).text, kept) << "a photo larger than the bound is left out";
    EXPECT_FALSE(filter({card}, kept.size() - 1).ok);

    // A photo the page would read differently without is kept, and then counts.
    const std::string must_keep = "BEGIN:VCARD\nTEL:0944\n  PHOTO;VALUE=uri:" + std::string(1000, 'a') + "\n  x\n";
    EXPECT_EQ(filter({must_keep}, must_keep.size()).text, must_keep);
    EXPECT_FALSE(filter({must_keep}, must_keep.size() - 1).ok);
    EXPECT_FALSE(filter({must_keep}, 100).ok);

    // Text without cards, and a CSV file whatever it holds, count whole.
    for (const bool cards : {true, false}) {
        const std::string text = cards ? "سامر 0944\n" : card;
        EXPECT_TRUE(filter({text}, text.size(), cards).ok);
        EXPECT_FALSE(filter({text}, text.size() - 1, cards).ok);
    }
    const std::string long_line(300, 'x');
    EXPECT_FALSE(filter({long_line.substr(0, 150), long_line.substr(150)}, 200).ok) << "an unfinished line too";
}

}  // namespace
}  // namespace zelvora::app::testing
