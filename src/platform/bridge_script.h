#pragma once
// The script that defines window.__ZELVORA__ in our page.

#include <string>

namespace zelvora::platform {

// The name under which the page posts its messages.
inline constexpr const char* kMessageHandlerName = "zelvora";

std::string bridge_script(const std::string& token);

// A call of the page's emitter; both arguments are JSON texts.
std::string emit_script(const std::string& event_json, const std::string& payload_json);

}  // namespace zelvora::platform
