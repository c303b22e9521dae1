/*
 * Assembles the start-up context from compiled-in constants and hands it to the caller, or ends
 * the process. build_app_context_or_exit passes a build function to build_on_thread, which runs it
 * through run_job on a thread with a chosen stack size and joins before reading the outcome. That
 * outcome travels in a ThreadJob on the waiting caller's stack. Failures come back as Result
 * errors, and an exception thrown by the build function is turned into one too. The version
 * helpers convert between the flat SemVer text form and the SemanticVersion form that does the
 * ordering.
 */
#include "config/app_config.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "common/os_error.h"
#include "common/semantic_version.h"
#include "common/text.h"

#ifndef ZELVORA_UPDATER_PUBLIC_KEY
// Used when the build does not define the macro; a definition from the compiler command line wins.
#define ZELVORA_UPDATER_PUBLIC_KEY ""
#endif
#ifndef ZELVORA_UPDATE_HOST
#define ZELVORA_UPDATE_HOST "norvixlabs.com"
#endif

namespace zelvora::config {
namespace {

// The ordering form of a version that parse_semver produced.
SemanticVersion to_semantic(const SemVer& version) {
    // The pre-release list starts empty and is filled below, because SemVer holds it as one dotted
    // string while ordering works identifier by identifier: "beta.2" becomes "beta" and "2".
    SemanticVersion semantic{version.major, version.minor, version.patch, {}, version.build};
    // Keeps the list of a plain release empty, whatever split returns for empty text.
    if (!version.pre_release.empty()) {
        for (std::string_view id : split(version.pre_release, '.')) semantic.prerelease.emplace_back(id);
    }
    return semantic;
}

// The default window icon: a gold rounded square with a dark "Z".
IconPixels make_window_icon() {
    IconPixels pixels{};
    constexpr int n = kIconSize, radius = 6;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Picks the nearest corner-circle centre: x = 0 gives 6, x = 31 gives 25, and columns
            // 6 to 25 give x itself, so only corner pixels have a distance on both axes.
            const int cx = x < radius ? radius : (x >= n - radius ? n - 1 - radius : x);
            const int cy = y < radius ? radius : (y >= n - radius ? n - 1 - radius : y);
            // At (0,0) the sum is 36 + 36 = 72, above 36, so the pixel is outside; at (2,2) it is
            // 16 + 16 = 32, inside.
            const bool inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
            const bool bar = x >= 8 && x <= 23 && ((y >= 8 && y <= 11) || (y >= 20 && y <= 23));
            // Joins the two bars along x + y = 31, two pixels to either side: row 12 covers
            // columns 17 to 21, row 19 columns 10 to 14.
            const bool diagonal = y > 11 && y < 20 && std::abs(x + y - (n - 1)) <= 2;
            std::uint8_t* p = &pixels[static_cast<std::size_t>((y * n + x) * 4)];
            // Relies on the array being zeroed at the top, which leaves alpha at 0.
            if (!inside) continue;  // transparent corner
            if (bar || diagonal) {
                p[0] = 0x1B, p[1] = 0x2A, p[2] = 0x41;
            } else {
                p[0] = 0xC9, p[1] = 0xA2, p[2] = 0x27;
            }
            p[3] = 0xFF;
        }
    }
    return pixels;
}

// Shared between the waiting caller and the new thread. `build` is borrowed, and `result` stays
// empty until run_job fills it.
struct ThreadJob {
    const std::function<Result<AppContext>()>* build;
    std::optional<Result<AppContext>> result;
};

// Has the signature pthread_create expects. Exceptions must be caught here, since one leaving a
// thread's start function would end the process.
void* run_job(void* raw) {
    auto* job = static_cast<ThreadJob*>(raw);
    try {
        job->result.emplace((*job->build)());
    } catch (const std::exception& e) {
        job->result.emplace(fail(e.what()));
    } catch (...) {
        job->result.emplace(fail("unknown failure"));
    }
    return nullptr;
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
    const auto parsed = parse_version(text);
    if (!parsed) return fail("invalid version: " + std::string(text));
    SemVer version{parsed->major, parsed->minor, parsed->patch, {}, parsed->build};
    // Joins the identifiers again with dots, the form that to_semantic later splits.
    for (const std::string& id : parsed->prerelease) {
        if (!version.pre_release.empty()) version.pre_release += '.';
        version.pre_release += id;
    }
    return version;
}

int compare_semver(const SemVer& a, const SemVer& b) {
    const auto order = to_semantic(a) <=> to_semantic(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The order of the list matters, as the updater tries the entries from first to last.
std::vector<std::string> updater_endpoints(std::string_view maker_host) {
    return {"https://" + std::string(maker_host) + "/zelvora/latest.json",
            "http://localhost:8787/zelvora/latest.json"};
}

Result<AppContext> build_app_context() {
    auto semver = parse_semver(kVersion);
    if (!semver) return fail(semver.error());
    const std::string_view dev_url = kDevServerUrl;
    if (!dev_url.starts_with("http://") || dev_url.find(':', 7) == std::string_view::npos) {
        return fail("invalid development address: " + std::string(dev_url));
    }

    AppContext context;
    AppConfig& config = context.config;
    config.product_name = std::string(kProductName);
    config.version = std::string(kVersion);
    config.semver = std::move(semver).value();
    config.identifier = std::string(kIdentifier);

    WindowConfig window;
    window.label = std::string(kMainWindowLabel);
    window.url = "index.html";
    window.title = "زلفورا 2026 — إدارة خدمات العملاء والاشتراكات";
    window.width = 1400;
    window.height = 900;
    window.min_width = 1024;
    window.min_height = 700;
    config.windows.push_back(std::move(window));

    config.build = BuildConfig{std::string(dev_url), "../dist", "index.html"};
    config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                           "icons/icon.icns", "icons/icon.ico"};
    config.updater.endpoints = updater_endpoints(ZELVORA_UPDATE_HOST);
    config.updater.allow_plain_http = true;
    config.updater.public_key = ZELVORA_UPDATER_PUBLIC_KEY;

    context.package = PackageInfo{std::string(kProductName), std::string(kVersion),
                                  "Zelvora - Customer Services & Subscriptions Management System",
                                  "Norvix Labs"};
    context.default_window_icon = make_window_icon();
    // Points at the one static set, so copies of the context share it and nobody has to free it.
    context.capabilities = &capability_set();
    // check_capability compares window labels with this pattern. If the two texts drifted apart,
    // each request from the main window would be refused, so start-up fails instead. The label is
    // read from the list because `window` has been moved from.
    if (capability_set().window_pattern != config.windows.front().label) {
        return fail("capability window pattern does not name the main window");
    }
    context.page_interface_modules = {"core",         "dialog",    "fs",     "opener",
                                      "notification", "autostart", "updater"};
    return context;
}

Result<AppContext> build_on_thread(std::size_t stack_bytes,
                                   const std::function<Result<AppContext>()>& build) {
    ThreadJob job{&build, std::nullopt};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t thread{};
    // Skipped when the stack size was rejected. The pthread calls return their error number, which
    // is why `rc` rather than errno feeds the message.
    if (rc == 0) rc = pthread_create(&thread, &attr, run_job, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        return fail("could not create the " + std::to_string(stack_bytes / (1024 * 1024)) +
                    " MiB configuration thread: " + os_error_text(rc));
    }
    // `job` and `build` belong to the caller's side, so returning before the thread ends would
    // leave it with dangling pointers. The join also makes its writes visible here.
    pthread_join(thread, nullptr);
    if (!job.result || !job.result->ok()) {
        return fail("could not create the application configuration: " +
                    (job.result ? job.result->error() : std::string("no result")));
    }
    return std::move(*job.result);
}

AppContext build_app_context_or_exit() { return build_app_context_or_exit(build_app_context); }

AppContext build_app_context_or_exit(const std::function<Result<AppContext>()>& build) {
    auto context = build_on_thread(kConfigThreadStackBytes, build);
    if (!context) {
        std::fprintf(stderr, "Zelvora: %s\n", context.error().c_str());
        std::fflush(stderr);
        // Does not return, so the code below may rely on a value being present.
        std::exit(101);
    }
    return std::move(context).value();
}

}  // namespace zelvora::config
