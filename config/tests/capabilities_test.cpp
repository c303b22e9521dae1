// What the page may ask of the shell, and what is refused.

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "config/capabilities.h"

namespace zelvora::config {
namespace {

namespace fs = std::filesystem;

// Checks the table as a whole: its total, that no name occurs twice, and how many entries each
// service has.
TEST(CapabilitySetTest, TableHasItsEntriesPerService) {
    const CapabilitySet& set = capability_set();
    EXPECT_EQ(set.window_pattern, "main");
    // The sum of the per-service counts below; both places must change when an entry is added or
    // removed.
    EXPECT_EQ(set.entries.size(), 132u);
    std::set<std::string_view> unique;
    std::map<std::string, int> per_service;
    for (const Capability& entry : set.entries) {
        // insert reports false for a name already present. A second entry with the same name would
        // never be reached, as the lookup returns the first match.
        EXPECT_TRUE(unique.insert(entry.permission).second) << entry.permission;
        // The service is the text before the colon: "app:name" counts towards "app".
        ++per_service[std::string(entry.permission.substr(0, entry.permission.find(':')))];
    }
    // Comparing whole maps also catches a new service or one that has disappeared, not just a
    // changed count.
    EXPECT_EQ(per_service, (std::map<std::string, int>{
                               {"app", 8},          {"event", 4},      {"image", 5},   {"menu", 22},
                               {"path", 8},         {"resources", 1},  {"tray", 12},   {"webview", 5},
                               {"window", 30},      {"dialog", 3},     {"fs", 9},      {"notification", 16},
                               {"opener", 2},       {"autostart", 3},  {"updater", 4},
                           }));
}

TEST(CapabilitySetTest, WhatThePageUsesIsAllowed) {
    // A sample across services, not the full table. Each name must pass for the main window with a
    // local origin.
    for (const char* permission :
         {"dialog:save", "dialog:open", "dialog:message", "app:name", "app:version", "event:listen",
          "event:unlisten", "opener:open_url", "opener:reveal_item_in_dir", "updater:check",
          "updater:download_and_install", "fs:read_text_file", "notification:notify", "autostart:is_enabled"}) {
        EXPECT_TRUE(check_capability("main", true, permission)) << permission;
    }
}

// One refused request: the window label, whether the origin is local, and the permission asked
// for. The tests build the expected message from the permission.
struct Refused {
    std::string window;
    bool local;
    std::string permission;
};

class RefusedCapabilityTest : public ::testing::TestWithParam<Refused> {};

// Runs once per row below. Whichever condition fails, the text must be the same and must repeat
// the permission unchanged, even when it is empty.
TEST_P(RefusedCapabilityTest, EndsWithTheAclText) {
    const Refused& c = GetParam();
    const auto result = check_capability(c.window, c.local, c.permission);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Command " + c.permission + " not allowed by ACL");
}

// The first eight rows name operations that are not in the table. The next three show that case, a
// trailing space and an empty name are not forgiven. The last four keep a listed permission and
// change only the origin or the window label, including "Main" with a capital letter.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCapabilityTest,
    ::testing::Values(Refused{"main", true, "fs:write_text_file"}, Refused{"main", true, "fs:write_file"},
                      Refused{"main", true, "fs:remove"}, Refused{"main", true, "fs:rename"},
                      Refused{"main", true, "fs:copy_file"}, Refused{"main", true, "fs:watch"},
                      Refused{"main", true, "opener:open_path"}, Refused{"main", true, "shell:execute"},
                      Refused{"main", true, "DIALOG:SAVE"}, Refused{"main", true, "dialog:save "},
                      Refused{"main", true, ""}, Refused{"main", false, "dialog:save"},
                      Refused{"other", true, "dialog:save"}, Refused{"Main", true, "app:name"},
                      Refused{"", true, "app:name"}));

// Each parameter is a URL and whether it must be accepted.
class OpenerUrlTest : public ::testing::TestWithParam<std::pair<std::string, bool>> {};

TEST_P(OpenerUrlTest, FourPatternsOnly) {
    // Binds by reference to the parameter, which outlives the test body.
    const auto& [url, allowed] = GetParam();
    const auto result = check_opener_url(url);
    EXPECT_EQ(result.ok(), allowed) << url;
    if (!allowed) {
        // The refusal must carry the whole URL as it was given, including leading spaces.
        EXPECT_EQ(result.error(), "Not allowed to open url " + url);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, OpenerUrlTest,
    ::testing::Values(std::pair{std::string("https://norvixlabs.com/ourproducts/"), true},
                      std::pair{std::string("http://localhost:8787/"), true},
                      std::pair{std::string("mailto:info@example.com"), true},
                      std::pair{std::string("tel:+963944000000"), true},
                      std::pair{std::string("HTTPS://example.com"), true},
                      std::pair{std::string("https://wa.me/963944000000?text=%D9%85"), true},
                      std::pair{std::string("file:///etc/passwd"), false},
                      std::pair{std::string("javascript:alert(1)"), false},
                      std::pair{std::string("whatsapp://send?phone=1"), false},
                      std::pair{std::string("ftp://example.com"), false},
                      std::pair{std::string("http:example.com"), false},
                      std::pair{std::string("/home/user/file.pdf"), false},
                      std::pair{std::string(" https://example.com"), false},
                      std::pair{std::string("zelvora://localhost/index.html"), false},
                      std::pair{std::string(""), false}));

// Gives the path tests a fixed set of folders; the checks work on text, so none of these has to
// exist on the machine.
class FsScopeTest : public ::testing::Test {
protected:
    // Filled in member order: app_data, documents, downloads, home, resources, programs. The first
    // three lie below home, so home alone would admit their contents; resources is the one
    // separate tree. The unset last folder must be skipped without effect.
    ScopeFolders folders{fs::path("/home/u/.local/share/com.norvixlabs.zelvora"),
                         fs::path("/home/u/Documents"),
                         fs::path("/home/u/Downloads"),
                         fs::path("/home/u"),
                         fs::path("/usr/share/zelvora"),
                         std::nullopt};
};

TEST_F(FsScopeTest, ReadsInsideTheScopeFolders) {
    // Includes the folder itself, with and without a trailing slash, and "/home/u/./x/../y.txt",
    // which folds to "/home/u/y.txt" and stays inside.
    for (const char* path : {"/home/u", "/home/u/", "/home/u/contacts.vcf", "/home/u/Documents/a/b.csv",
                             "/usr/share/zelvora/resources/help/index.html", "/home/u/./x/../y.txt"}) {
        EXPECT_TRUE(check_fs_path("fs:read_text_file", path, folders)) << path;
    }
    // Folder creation has the Create scope and is checked against the same folders as reading.
    EXPECT_TRUE(check_fs_path("fs:mkdir", "/home/u/new-folder", folders));
    EXPECT_TRUE(check_fs_path("fs:exists", "/usr/share/zelvora", folders));
}

TEST_F(FsScopeTest, OutsideOrEscapingPathsAreRefused) {
    // "/home/uu/x" and "/usr/share/zelvora-other/x" share only a text prefix with a folder, not a
    // whole component. "/home/u/../v/x" folds to "/home/v/x". The relative and empty paths are not
    // absolute, and "/" lies above each folder.
    for (const char* path : {"/etc/passwd", "/home/user2/x", "/home/uu/x", "/home/u/../v/x", "/home/../etc/passwd",
                             "relative/file.txt", "", "/usr/share/zelvora-other/x", "/"}) {
        const auto result = check_fs_path("fs:read_file", path, folders);
        ASSERT_FALSE(result) << path;
        // The message repeats the path as passed in, before any folding.
        EXPECT_EQ(result.error(), std::string("forbidden path: ") + path);
    }
}

TEST_F(FsScopeTest, OnlyScopedOperationsTakePaths) {
    // Not in the table, so there is no entry to take a scope from.
    EXPECT_FALSE(check_fs_path("fs:write_text_file", "/home/u/x.json", folders));
    // Listed, but with scope None, so it is refused even though the path lies inside home.
    EXPECT_FALSE(check_fs_path("dialog:open", "/home/u/x.json", folders));
    // With no folder set there is nothing to match, so a scoped permission and an absolute path
    // are not enough.
    EXPECT_FALSE(check_fs_path("fs:read_file", "/home/u/x", ScopeFolders{}));
}

}  // namespace
}  // namespace zelvora::config
