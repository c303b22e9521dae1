#pragma once
// The one entry for the page's named commands.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_handle.h"

namespace zelvora::app {

struct AppState;

// One answer to the page, already serialised: `json` is the JSON text of the
// value, or of the error string when `ok` is false. Kept as text so large
// results (whole tables) are written once, straight from the statement.
struct Reply {
    bool ok = true;
    std::string json;
};

enum class Dispatch {
    NotHandled,  // not one of our commands; the caller answers "not found"
    Answered,    // `respond` was called exactly once
    NoAnswer,    // the command never answers (restart)
};

// The names of every command dispatch_command handles.
std::vector<std::string_view> command_names();

Dispatch dispatch_command(std::string_view name, const nlohmann::json& args, AppState& state,
                          AppHandle& app, const std::function<void(Reply)>& respond);

}  // namespace zelvora::app
