#include "config/app_config.h"

#include <pthread.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#ifndef ZELVORA_UPDATER_PUBLIC_KEY
#define ZELVORA_UPDATER_PUBLIC_KEY ""
#endif
#ifndef ZELVORA_UPDATE_HOST
#define ZELVORA_UPDATE_HOST "norvixlabs.com"
#endif

namespace zelvora::config {
namespace {

std::optional<std::uint64_t> parse_number(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int compare_identifier(std::string_view a, std::string_view b) {
    const auto na = parse_number(a), nb = parse_number(b);
    if (na && nb) return *na < *nb ? -1 : (*na > *nb ? 1 : 0);
    if (na) return -1;  // numeric identifiers sort before alphanumeric ones
    if (nb) return 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto pos = text.find(sep, start);
        parts.push_back(text.substr(start, pos - start));
        if (pos == std::string_view::npos) return parts;
        start = pos + 1;
    }
}

// The default window icon: a gold rounded square with a dark "Z".
IconPixels make_window_icon() {
    IconPixels pixels{};
    constexpr int n = kIconSize, radius = 6;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int cx = x < radius ? radius : (x >= n - radius ? n - 1 - radius : x);
            const int cy = y < radius ? radius : (y >= n - radius ? n - 1 - radius : y);
            const bool inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
            const bool bar = x >= 8 && x <= 23 && ((y >= 8 && y <= 11) || (y >= 20 && y <= 23));
            const bool diagonal = y > 11 && y < 20 && std::abs(x + y - (n - 1)) <= 2;
            std::uint8_t* p = &pixels[static_cast<std::size_t>((y * n + x) * 4)];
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

struct ThreadJob {
    const std::function<Result<AppContext>()>* build;
    std::optional<Result<AppContext>> result;
};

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
    SemVer version;
    std::string_view core = text;
    if (const auto plus = core.find('+'); plus != std::string_view::npos) {
        version.build = std::string(core.substr(plus + 1));
        core = core.substr(0, plus);
        if (version.build.empty()) return fail("invalid version: " + std::string(text));
    }
    if (const auto dash = core.find('-'); dash != std::string_view::npos) {
        version.pre_release = std::string(core.substr(dash + 1));
        core = core.substr(0, dash);
        if (version.pre_release.empty()) return fail("invalid version: " + std::string(text));
    }
    const auto numbers = split(core, '.');
    if (numbers.size() != 3) return fail("invalid version: " + std::string(text));
    std::uint64_t* slots[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto value = parse_number(numbers[i]);
        if (!value) return fail("invalid version: " + std::string(text));
        *slots[i] = *value;
    }
    return version;
}

int compare_semver(const SemVer& a, const SemVer& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    // A pre-release sorts before the release itself.
    if (a.pre_release.empty() || b.pre_release.empty()) {
        if (a.pre_release.empty() && b.pre_release.empty()) return 0;
        return a.pre_release.empty() ? 1 : -1;
    }
    const auto pa = split(a.pre_release, '.'), pb = split(b.pre_release, '.');
    for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
        if (const int c = compare_identifier(pa[i], pb[i]); c != 0) return c;
    }
    return pa.size() == pb.size() ? 0 : (pa.size() < pb.size() ? -1 : 1);
}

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
    context.capabilities = &capability_set();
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
    if (rc == 0) rc = pthread_create(&thread, &attr, run_job, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        return fail("could not create the " + std::to_string(stack_bytes / (1024 * 1024)) +
                    " MiB configuration thread: " + std::strerror(rc));
    }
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
        std::exit(101);
    }
    return std::move(context).value();
}

}  // namespace zelvora::config
