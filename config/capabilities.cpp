/*
 * Decides what the page may ask of the shell, using a fixed table of permissions and three checks
 * that return either ok or a refusal text. check_capability is the general gate: window, origin
 * and table entry must all fit. check_opener_url then judges the URL itself, and check_fs_path
 * judges a path by the entry's scope group and the folders supplied by the caller. The checks hold
 * no mutable state and work on text alone, without looking at the disk.
 */
#include "config/capabilities.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace zelvora::config {
namespace fs = std::filesystem;

namespace {

// Entries without a second value get FsScope::None, which makes check_fs_path refuse them whatever
// the path. Adding or removing a line also changes the totals per service that the tests expect.
constexpr Capability kEntries[] = {
    // application information
    {"app:name"}, {"app:version"}, {"app:shell_version"}, {"app:identifier"},
    {"app:package_kind"}, {"app:supports_multiple_windows"}, {"app:register_listener"},
    {"app:remove_listener"},
    // events
    {"event:emit"}, {"event:emit_to"}, {"event:listen"}, {"event:unlisten"},
    // images
    {"image:new"}, {"image:from_bytes"}, {"image:from_path"}, {"image:rgba"}, {"image:size"},
    // menus
    {"menu:new"}, {"menu:create_default"}, {"menu:append"}, {"menu:prepend"}, {"menu:insert"},
    {"menu:remove"}, {"menu:remove_at"}, {"menu:items"}, {"menu:get"}, {"menu:popup"},
    {"menu:text"}, {"menu:set_text"}, {"menu:is_enabled"}, {"menu:set_enabled"},
    {"menu:is_checked"}, {"menu:set_checked"}, {"menu:set_accelerator"}, {"menu:set_icon"},
    {"menu:set_as_app_menu"}, {"menu:set_as_window_menu"}, {"menu:set_as_help_menu"},
    {"menu:set_as_windows_menu"},
    // paths
    {"path:resolve_directory"}, {"path:resolve"}, {"path:normalize"}, {"path:join"},
    {"path:dirname"}, {"path:basename"}, {"path:extname"}, {"path:is_absolute"},
    // resources
    {"resources:close"},
    // tray
    {"tray:new"}, {"tray:get_by_id"}, {"tray:remove_by_id"}, {"tray:set_icon"},
    {"tray:set_icon_as_template"}, {"tray:set_icon_with_template"}, {"tray:set_menu"},
    {"tray:set_show_menu_on_left_click"}, {"tray:set_temp_dir_path"}, {"tray:set_title"},
    {"tray:set_tooltip"}, {"tray:set_visible"},
    // web views
    {"webview:list"}, {"webview:position"}, {"webview:size"}, {"webview:toggle_devtools"}, {"webview:print"},
    // windows: 27 queries, then three actions
    {"window:list"}, {"window:scale_factor"}, {"window:inner_position"},
    {"window:outer_position"}, {"window:inner_size"}, {"window:outer_size"},
    {"window:is_fullscreen"}, {"window:is_minimized"}, {"window:is_maximized"},
    {"window:is_focused"}, {"window:is_decorated"}, {"window:is_resizable"},
    {"window:is_maximizable"}, {"window:is_minimizable"}, {"window:is_closable"},
    {"window:is_visible"}, {"window:is_enabled"}, {"window:is_always_on_top"},
    {"window:title"}, {"window:theme"}, {"window:current_monitor"},
    {"window:primary_monitor"}, {"window:monitor_from_point"}, {"window:available_monitors"},
    {"window:cursor_position"}, {"window:activity_name"}, {"window:scene_identifier"},
    {"window:toggle_maximize"}, {"window:close"}, {"window:destroy"},
    // dialogs
    {"dialog:message"}, {"dialog:open"}, {"dialog:save"},
    // file system: reading only, plus the two scope-group entries
    {"fs:exists", FsScope::Read}, {"fs:mkdir", FsScope::Create},
    {"fs:read_dir", FsScope::Read}, {"fs:read_file", FsScope::Read},
    {"fs:read_text_file", FsScope::Read}, {"fs:read_text_file_lines", FsScope::Read},
    {"fs:read_text_file_lines_next", FsScope::Read}, {"fs:scope_create", FsScope::Create},
    {"fs:scope_read", FsScope::Read},
    // notifications
    {"notification:notify"}, {"notification:show"}, {"notification:batch"},
    {"notification:cancel"}, {"notification:get_pending"}, {"notification:get_active"},
    {"notification:remove_active"}, {"notification:is_permission_granted"},
    {"notification:permission_state"}, {"notification:check_permissions"},
    {"notification:request_permission"}, {"notification:create_channel"},
    {"notification:delete_channel"}, {"notification:list_channels"},
    {"notification:register_action_types"}, {"notification:register_listener"},
    // opener: URLs pass check_opener_url too
    {"opener:open_url"}, {"opener:reveal_item_in_dir"},
    // start at login
    {"autostart:enable"}, {"autostart:disable"}, {"autostart:is_enabled"},
    // updater
    {"updater:check"}, {"updater:download"}, {"updater:install"},
    {"updater:download_and_install"},
};

// Exact, case-sensitive match by linear search, so "DIALOG:SAVE" finds nothing. The pointer refers
// to the constant table and stays valid for the life of the program; null means the permission is
// not listed.
const Capability* find_entry(std::string_view permission) {
    for (const Capability& entry : kEntries) {
        if (entry.permission == permission) return &entry;
    }
    return nullptr;
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // plain char can yield for non-ASCII bytes.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// True when `path` is `folder` itself or lies below it, comparing whole
// components of the lexically normalised forms.
bool is_within(const fs::path& path, const fs::path& folder) {
    // Only the folder is normalised here; the caller must pass `path` already normalised. An empty
    // folder has no components and would match each path, so the caller also has to rule that out
    // first.
    const fs::path base = folder.lexically_normal();
    auto p = path.begin();
    for (auto b = base.begin(); b != base.end(); ++b) {
        if (b->empty()) continue;  // trailing separator
        // Whole components are compared, so "/home/uu/x" is not below "/home/u": "uu" differs from
        // "u". A path that runs out first, such as "/", lies above the folder and fails too.
        if (p == path.end() || *p != *b) return false;
        ++p;
    }
    return true;
}

}  // namespace

const CapabilitySet& capability_set() {
    // Built once on first use and returned by reference, so its address is the same on each call
    // and may be stored, as the application context does.
    static const CapabilitySet set{"main", std::span<const Capability>(kEntries)};
    return set;
}

Result<void> check_capability(std::string_view window_label, bool origin_is_local,
                              std::string_view permission) {
    const CapabilitySet& set = capability_set();
    // The pattern is compared as plain text, with no wildcards. The three conditions share one
    // refusal, so the caller cannot tell from the text which of them failed.
    if (origin_is_local && window_label == set.window_pattern && find_entry(permission)) return {};
    return fail("Command " + std::string(permission) + " not allowed by ACL");
}

Result<void> check_opener_url(std::string_view url) {
    const auto colon = url.find(':');
    // A colon at index 0 would mean an empty scheme.
    if (colon != std::string_view::npos && colon > 0) {
        const std::string scheme = lower_ascii(url.substr(0, colon));
        const std::string_view rest = url.substr(colon + 1);
        if (scheme == "mailto" || scheme == "tel") return {};
        // The web schemes also need the two slashes: "http:example.com" leaves "example.com" as
        // the rest and is refused. For mailto and tel the rest is not examined.
        if ((scheme == "http" || scheme == "https") && rest.starts_with("//")) return {};
    }
    return fail("Not allowed to open url " + std::string(url));
}

Result<void> check_fs_path(std::string_view permission, const fs::path& path,
                           const ScopeFolders& folders) {
    const Capability* entry = find_entry(permission);
    // Folds "." and ".." before any comparison, so "/home/u/../v/x" is judged as "/home/v/x" and
    // does not count as being below "/home/u".
    const fs::path normal = path.lexically_normal();
    // Normalising removes each ".." that has a preceding name to cancel; one that remains climbs
    // out of a relative path's starting point.
    const bool escapes = std::any_of(normal.begin(), normal.end(),
                                     [](const fs::path& part) { return part == ".."; });
    // Create and Read are treated alike here; the scope only separates entries that take paths
    // from those that do not.
    if (entry && entry->scope != FsScope::None && path.is_absolute() && !escapes) {
        // Pointers avoid copying the optional paths. A new member of ScopeFolders has no effect
        // until it is added here and the array size is raised.
        const std::array<const std::optional<fs::path>*, 6> allowed = {
            &folders.app_data, &folders.documents, &folders.downloads,
            &folders.home,     &folders.resources, &folders.programs};
        for (const auto* folder : allowed) {
            // The order matters: an unset folder must be skipped before it is dereferenced, and
            // the absolute check keeps an empty folder away from is_within. One matching folder is
            // enough.
            if (*folder && (*folder)->is_absolute() && is_within(normal, **folder)) return {};
        }
    }
    // Shows the path as it was given, not the normalised form.
    return fail("forbidden path: " + path.string());
}

}  // namespace zelvora::config
