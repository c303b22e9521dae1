#pragma once
// The one entry for the page's named commands.

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/app_handle.h"

namespace zelvora::app {

struct AppState;

// One answer to the page: a value, or an error text (`value` is then a string).
struct Reply {
    bool ok = true;
    nlohmann::json value;
};

enum class Dispatch {
    NotHandled,  // not one of our commands; the caller answers "not found"
    Answered,    // `respond` was called exactly once
    NoAnswer,    // the command never answers (restart)
};

Dispatch dispatch_command(std::string_view name, const nlohmann::json& args, AppState& state,
                          AppHandle& app, const std::function<void(Reply)>& respond);

}  // namespace zelvora::app
