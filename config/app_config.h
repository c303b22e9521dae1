#pragma once
// The configuration compiled into the program: identity, the one window,
// page security, where the page comes from, icons and the updater settings.
// Nothing here is read at run time; the business settings live in the database.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "config/capabilities.h"

namespace zelvora::config {

inline constexpr std::string_view kProductName = "زلفورا";
inline constexpr std::string_view kProductNameLatin = "Zelvora";
inline constexpr std::string_view kVersion = "1.3.0";
inline constexpr std::string_view kIdentifier = "com.norvixlabs.zelvora";
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kDevServerUrl = "http://localhost:3000";
inline constexpr std::size_t kConfigThreadStackBytes = 8u * 1024u * 1024u;

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;  // after "-", empty when none
    std::string build;        // after "+", empty when none
};

// Parses "MAJOR.MINOR.PATCH" with optional "-pre" and "+build" parts, as
// strictly as the updater reads release versions (common/semantic_version.h).
Result<SemVer> parse_semver(std::string_view text);
// Negative, zero or positive like strcmp, in precedence order; build metadata is ignored.
int compare_semver(const SemVer& a, const SemVer& b);

struct WindowConfig {
    std::string label;
    std::string url;  // page inside the embedded assets
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool centered = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool visible = true;
    bool maximized = false;
    bool fullscreen = false;
    bool focus = true;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool shadow = true;
    bool zoom_hotkeys = false;
    bool file_drop = true;
    bool private_browsing = false;
};

struct SecurityConfig {
    bool content_security_policy = false;  // none is added to served pages
    bool freeze_prototype = false;
    bool asset_protocol = false;
};

struct BuildConfig {
    std::string dev_url;       // debug builds may load the page from here
    std::string frontend_dist;  // built page, relative to the configuration folder
    std::string entry_page;
};

struct UpdaterConfig {
    std::vector<std::string> endpoints;  // tried in this order
    bool allow_plain_http = true;
    std::string public_key;  // base64 of the minisign public-key file
};

struct PackageInfo {
    std::string name;
    std::string version;
    std::string description;
    std::string authors;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    SemVer semver;
    std::string identifier;
    std::vector<WindowConfig> windows;
    SecurityConfig security;
    BuildConfig build;
    std::vector<std::string> bundle_icons;
    UpdaterConfig updater;
};

inline constexpr int kIconSize = 32;
using IconPixels = std::array<std::uint8_t, kIconSize * kIconSize * 4>;  // RGBA rows

// Everything the desktop layer starts with.
struct AppContext {
    AppConfig config;
    PackageInfo package;
    IconPixels default_window_icon{};
    const CapabilitySet* capabilities = nullptr;
    // Parts of the page's global object, one per shell service it may reach.
    std::vector<std::string> page_interface_modules;
};

// The updater's manifest addresses for a given maker host.
std::vector<std::string> updater_endpoints(std::string_view maker_host);

// Assembles the context. Fails only if one of the fixed texts does not parse.
Result<AppContext> build_app_context();

// Runs `build` on a new thread with a stack of `stack_bytes` and waits for it.
// Answers an error when the thread cannot be created or `build` fails or throws.
Result<AppContext> build_on_thread(std::size_t stack_bytes,
                                   const std::function<Result<AppContext>()>& build);

// Start-up form: builds on an 8 MiB thread; on any failure writes one line
// to standard error and ends the process with status 101.
AppContext build_app_context_or_exit();
AppContext build_app_context_or_exit(const std::function<Result<AppContext>()>& build);

}  // namespace zelvora::config
