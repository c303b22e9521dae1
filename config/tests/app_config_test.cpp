// The compiled-in configuration and how it is built at start.

#include <pthread.h>

#include <gtest/gtest.h>

#include "config/app_config.h"

namespace zelvora::config {
namespace {

// Pins the fixed values as literals instead of reusing the header's constants, so changing a
// constant by accident shows up here. A deliberate version bump has to be made here as well.
TEST(AppConfigTest, IdentityAndWindow) {
    const auto context = build_app_context();
    // Stops the test on failure, before value() is used on a result that holds an error.
    ASSERT_TRUE(context) << context.error();
    const AppConfig& config = context.value().config;
    EXPECT_EQ(config.product_name, "زلفورا");
    EXPECT_EQ(config.version, "1.3.0");
    // The numeric parts come from parsing the version text, so these lines also check that the two
    // agree.
    EXPECT_EQ(config.semver.major, 1u);
    EXPECT_EQ(config.semver.minor, 3u);
    EXPECT_EQ(config.semver.patch, 0u);
    EXPECT_EQ(config.identifier, "com.norvixlabs.zelvora");

    // Must be an ASSERT, as front() on an empty vector is undefined.
    ASSERT_EQ(config.windows.size(), 1u);
    const WindowConfig& window = config.windows.front();
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.url, "index.html");
    EXPECT_EQ(window.title, "زلفورا 2026 — إدارة خدمات العملاء والاشتراكات");
    EXPECT_EQ(window.width, 1400);
    EXPECT_EQ(window.height, 900);
    EXPECT_EQ(window.min_width, 1024);
    EXPECT_EQ(window.min_height, 700);
    // From here on the values come from the default member initialisers of WindowConfig and
    // SecurityConfig, which build_app_context leaves untouched.
    EXPECT_TRUE(window.centered);
    EXPECT_TRUE(window.resizable && window.maximizable && window.minimizable && window.closable);
    EXPECT_FALSE(window.zoom_hotkeys);
    EXPECT_FALSE(window.private_browsing);

    EXPECT_FALSE(config.security.content_security_policy);
    EXPECT_FALSE(config.security.asset_protocol);
    EXPECT_EQ(config.build.dev_url, "http://localhost:3000");
    EXPECT_EQ(config.build.frontend_dist, "../dist");
    EXPECT_EQ(config.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                             "icons/128x128@2x.png", "icons/icon.icns",
                                                             "icons/icon.ico"}));
    EXPECT_EQ(context.value().package.version, "1.3.0");
    EXPECT_EQ(context.value().package.description, "Zelvora - Customer Services & Subscriptions Management System");
    // Compares addresses: the context must point at the shared set, not at a copy.
    EXPECT_EQ(context.value().capabilities, &capability_set());
    EXPECT_EQ(context.value().page_interface_modules.size(), 7u);
}

TEST(AppConfigTest, UpdaterSettings) {
    const auto context = build_app_context();
    ASSERT_TRUE(context);
    const UpdaterConfig& updater = context.value().config.updater;
    ASSERT_EQ(updater.endpoints.size(), 2u);
    // Only the scheme and the ending are checked, because the build may replace the host through
    // ZELVORA_UPDATE_HOST.
    EXPECT_TRUE(updater.endpoints[0].starts_with("https://"));
    EXPECT_TRUE(updater.endpoints[0].ends_with("/zelvora/latest.json"));
    EXPECT_EQ(updater.endpoints[1], "http://localhost:8787/zelvora/latest.json");
    EXPECT_TRUE(updater.allow_plain_http);
    // The fallback for this macro sits in app_config.cpp, not in its header, so the test must be
    // compiled with a definition that matches the one used there.
    EXPECT_EQ(updater.public_key, ZELVORA_UPDATER_PUBLIC_KEY);
    EXPECT_EQ(updater_endpoints("updates.example")[0], "https://updates.example/zelvora/latest.json");
}

TEST(AppConfigTest, WindowIconIsThirtyTwoSquareRgba) {
    const auto context = build_app_context();
    ASSERT_TRUE(context);
    const IconPixels& icon = context.value().default_window_icon;
    // 32 rows of 32 pixels with 4 bytes each.
    EXPECT_EQ(icon.size(), 4096u);
    // Byte 3 is the alpha of pixel (0,0).
    EXPECT_EQ(icon[3], 0) << "corners are transparent";
    // Byte offset of pixel (16,16): (512 + 16) * 4 = 2112, so its alpha is byte 2115.
    const std::size_t centre = (16 * 32 + 16) * 4;
    EXPECT_EQ(icon[centre + 3], 0xFF);
}

// ---- versions ----------------------------------------------------------------

TEST(SemVerTest, ParsesAndOrders) {
    // Covers too few and too many numbers, a leading zero, a letter, empty suffixes after "-" and
    // "+", a leading sign and an empty middle number.
    for (const char* bad : {"", "1", "1.3", "1.3.0.0", "01.3.0", "1.3.x", "1.3.0-", "1.3.0+", "-1.3.0", "1..0"}) {
        EXPECT_FALSE(parse_semver(bad)) << bad;
    }
    // Meant for valid texts only, since it takes the value without checking the result.
    auto v = [](const char* text) { return parse_semver(text).value(); };
    EXPECT_EQ(v("1.3.0-beta.2+build.5").pre_release, "beta.2");
    EXPECT_EQ(v("1.3.0-beta.2+build.5").build, "build.5");
    // Each neighbouring pair tests a precedence rule: "alpha" is below the longer "alpha.1", a
    // numeric identifier is below a word, 2 is below 11 as numbers, pre-releases come before
    // 1.3.0, and 1.3.1 comes before 1.10.0.
    const char* ascending[] = {"1.2.0", "1.2.9", "1.3.0-alpha", "1.3.0-alpha.1", "1.3.0-alpha.beta",
                               "1.3.0-beta.2", "1.3.0-beta.11", "1.3.0", "1.3.1", "1.10.0", "2.0.0"};
    // Stops one short of the end because each step also reads element i + 1; eleven versions give
    // ten pairs.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_LT(compare_semver(v(ascending[i]), v(ascending[i + 1])), 0) << ascending[i];
        // The swapped call shows that the sign flips with the arguments.
        EXPECT_GT(compare_semver(v(ascending[i + 1]), v(ascending[i])), 0) << ascending[i];
    }
    EXPECT_EQ(compare_semver(v("1.3.0+a"), v("1.3.0+b")), 0);
}

// ---- the configuration thread ------------------------------------------------

TEST(ConfigThreadTest, BuildsOnAThreadWithTheLargeStack) {
    // Written by the lambda on the new thread and read here afterwards; the join inside
    // build_on_thread makes that free of a data race.
    std::size_t stack = 0;
    bool other_thread = false;
    const pthread_t caller = pthread_self();
    auto context = build_on_thread(kConfigThreadStackBytes, [&]() -> Result<AppContext> {
        pthread_attr_t attr;
        // A GNU extension that reads the attributes of a running thread, so the test sees the
        // stack actually in use. It fills `attr` with resources that pthread_attr_destroy must
        // release.
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        // pthread_t is opaque, so identities are compared with pthread_equal rather than ==.
        other_thread = !pthread_equal(pthread_self(), caller);
        return build_app_context();
    });
    ASSERT_TRUE(context) << context.error();
    EXPECT_TRUE(other_thread);
    // At least, not exactly, as the system may round the size up.
    EXPECT_GE(stack, std::size_t{8} * 1024 * 1024);
}

// Three ways to fail: the function returns an error, it throws, or the thread never starts. The
// first two share a prefix, the third has its own.
TEST(ConfigThreadTest, FailuresAreReportedNotThrown) {
    auto failed = build_on_thread(kConfigThreadStackBytes, []() -> Result<AppContext> { return fail("bad"); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "could not create the application configuration: bad");
    auto thrown = build_on_thread(kConfigThreadStackBytes, []() -> Result<AppContext> {
        throw std::runtime_error("exploded");
    });
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error(), "could not create the application configuration: exploded");
    // A stack below the system's minimum: the thread cannot be created.
    auto no_thread = build_on_thread(1, [] { return build_app_context(); });
    ASSERT_FALSE(no_thread);
    // 1 / (1024 * 1024) is 0 in integer division, hence "0 MiB". Only the prefix is compared
    // because the rest is the system's own error text.
    EXPECT_TRUE(no_thread.error().starts_with("could not create the 0 MiB configuration thread: ")) << no_thread.error();
}

TEST(ConfigThreadDeathTest, FailureEndsTheProcessWith101) {
    // This style runs the test binary again for the child instead of continuing from a plain fork,
    // which matters because the code under test creates threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The last argument is a pattern searched for in standard error, so the "Zelvora: " in front
    // of the message does not prevent a match.
    EXPECT_EXIT(build_app_context_or_exit([]() -> Result<AppContext> { return fail("broken"); }),
                ::testing::ExitedWithCode(101), "could not create the application configuration: broken");
}

}  // namespace
}  // namespace zelvora::config
