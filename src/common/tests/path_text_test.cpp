/*
 * Checks the text shown for paths with broken UTF-8, and which directory entries count as
 * readable, using real files in a temporary folder.
 */
#include <gtest/gtest.h>

#include "common/path_text.h"
#include "common/tests/test_files.h"

namespace zelvora {
namespace {

TEST(DisplayPath, BytesThatAreNoUtf8BecomeOneReplacementPerBrokenSequence) {
    const std::string r = "\xEF\xBF\xBD";
    EXPECT_EQ(display_path("/home/م/Backups"), "/home/م/Backups");
    // The literal is split because "\xFFb" would be read as one longer hex escape.
    EXPECT_EQ(display_path("/tmp/a\xFF" "b"), "/tmp/a" + r + "b");
    EXPECT_EQ(display_path("/tmp/a\xE2\x82" "b"), "/tmp/a" + r + "b");  // the same text get_app_info shows
}

TEST(MetadataReadable, AnyKindOfEntryCountsAndLinksAreFollowed) {
    testing_support::TempDir dir;
    testing_support::write_file(dir / "file", "x");
    // The link itself exists but its target is never created, so a check that did not follow links
    // would wrongly succeed.
    std::filesystem::create_symlink(dir / "missing", dir / "dangling");
    EXPECT_TRUE(metadata_readable(dir.path()));
    EXPECT_TRUE(metadata_readable(dir / "file"));
    EXPECT_FALSE(metadata_readable(dir / "missing"));
    EXPECT_FALSE(metadata_readable(dir / "dangling"));
}

}  // namespace
}  // namespace zelvora
