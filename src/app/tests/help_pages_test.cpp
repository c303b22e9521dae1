// Help pages: only plain file names are looked up, the search order, and the
// "not found" text that lists every place searched.

#include "app/shell_commands.h"
#include "app_test_support.h"

namespace zelvora::app::testing {
namespace {

namespace fs = std::filesystem;

// The parameter is a page name that must be refused.
class InvalidHelpNameTest : public ::testing::TestWithParam<std::string> {};

// A count of zero calls to resource_dirs shows that the name is checked before any folder is asked
// for. The refusal repeats the name as given.
TEST_P(InvalidHelpNameTest, RefusedWithoutLookingAnywhere) {
    TestAppHandle app;
    const auto result = open_help(app, GetParam());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "اسم صفحة المساعدة غير صالح: " + GetParam());
    EXPECT_EQ(app.resource_dir_calls, 0);
    EXPECT_TRUE(app.opened.empty());
}

// Two dots in a row are refused anywhere, even inside "a..b.html". The other names contain a
// slash, backslash, colon, wildcard, quote, angle bracket or bar, or are empty.
INSTANTIATE_TEST_SUITE_P(Names, InvalidHelpNameTest,
                         ::testing::Values("", "..", "..index.html", "a..b.html", "../index.html", "help/01.html",
                                           "help\\01.html", "C:index.html", "*.html", "0?.html", "\"01.html\"",
                                           "<01.html", "01.html>", "01|02.html", "/etc/passwd"));

// Single dots, a leading dot and letters outside ASCII are allowed; the rule is not a list of
// known pages.
TEST(HelpPageNameTest, PlainNamesPass) {
    for (const char* name : {"index.html", "01.html", "09.html", "دليل.html", ".hidden", "a.b.html"}) {
        EXPECT_TRUE(is_valid_help_page_name(name)) << name;
    }
}

class HelpLookupTest : public ::testing::Test {
protected:
    TempDir dir;
    TestAppHandle app;
    fs::path resources = dir / "share";
    fs::path program = dir / "bin";

    // The order is the search order: everything under resources is tried before program.
    void SetUp() override { app.dirs = {resources, program}; }

    // The four places in the order open_help tries them: in each folder first resources/help, then
    // help. Tests refer to them by index, 0 to 3.
    std::vector<fs::path> candidates(const std::string& page) const {
        return {resources / "resources" / "help" / page, resources / "help" / page,
                program / "resources" / "help" / page, program / "help" / page};
    }
};

TEST_F(HelpLookupTest, OpensTheFirstExistingCandidate) {
    const auto places = candidates("index.html");
    for (std::size_t first = 0; first < places.size(); ++first) {
        TempDir fresh;
        TestAppHandle handle;
        handle.dirs = {fresh / "share", fresh / "bin"};
        const std::vector<fs::path> here = {fresh / "share" / "resources" / "help" / "index.html",
                                            fresh / "share" / "help" / "index.html",
                                            fresh / "bin" / "resources" / "help" / "index.html",
                                            fresh / "bin" / "help" / "index.html"};
        // Writes the page from position first to the end. With first = 2 the files 2 and 3 exist
        // and 2 must be opened, so each round proves one step of the order. A fresh folder keeps
        // files of earlier rounds out.
        for (std::size_t i = first; i < here.size(); ++i) write_bytes(here[i], "<html></html>");
        ASSERT_TRUE(open_help(handle, "index.html"));
        EXPECT_EQ(handle.opened, std::vector<std::string>{here[first].string()}) << "first = " << first;
    }
}

// No page is written, so the error must list the places in search order, joined by " | ".
TEST_F(HelpLookupTest, NotFoundListsTheFourCandidates) {
    const auto result = open_help(app, "05.html");
    ASSERT_FALSE(result);
    const auto places = candidates("05.html");
    EXPECT_EQ(result.error(), "ملف المساعدة غير موجود. تم البحث في: " + places[0].string() + " | " +
                                  places[1].string() + " | " + places[2].string() + " | " + places[3].string());
    EXPECT_TRUE(app.opened.empty());
}

// Without folders the message ends right after the colon and space.
TEST_F(HelpLookupTest, WithoutFoldersTheListIsEmpty) {
    app.dirs.clear();
    const auto result = open_help(app, "index.html");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "ملف المساعدة غير موجود. تم البحث في: ");
}

TEST_F(HelpLookupTest, OnlyRegularFilesAreOpened) {
    const auto places = candidates("01.html");
    fs::create_directories(places[0]);  // a folder of that name is passed over
    write_bytes(places[2], "<html></html>");
    ASSERT_TRUE(open_help(app, "01.html"));
    // Place 0 is a folder and place 1 is missing, so the search goes on to place 2.
    EXPECT_EQ(app.opened, std::vector<std::string>{places[2].string()});

    // With only the first folder to search, the directory named like the page is the sole match,
    // and the result is "not found".
    TestAppHandle only_folder;
    only_folder.dirs = {resources};
    EXPECT_FALSE(open_help(only_folder, "01.html"));
    EXPECT_TRUE(only_folder.opened.empty());
}

// The page is found, so the error comes from the handle. It has the same prefix as a failed
// open_external.
TEST_F(HelpLookupTest, LaunchFailureIsReported) {
    write_bytes(candidates("index.html")[1], "<html></html>");
    app.open_error = "no application is registered for HTML files";
    const auto result = open_help(app, "index.html");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "فشل الفتح الخارجي: no application is registered for HTML files");
}

// The page lies in the last of the four places, so the dispatcher must hand the handle's full
// folder list to the search. Success carries no value, and a refused name comes back with the same
// text as from a direct call.
TEST_F(HelpLookupTest, ThroughTheDispatcher) {
    auto state = make_state(dir);
    write_bytes(candidates("02.html")[3], "<html></html>");
    const Answer found = call("open_help", {{"page", "02.html"}}, *state, app);
    EXPECT_TRUE(found.ok) << found.error();
    EXPECT_EQ(found.value, nullptr);
    const Answer refused = call("open_help", {{"page", "../02.html"}}, *state, app);
    EXPECT_EQ(refused.error(), "اسم صفحة المساعدة غير صالح: ../02.html");
}

}  // namespace
}  // namespace zelvora::app::testing
