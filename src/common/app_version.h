#pragma once
// The native side's own version text: in the application information, export
// documents and backup copy names. The configuration carries its own version.

#include <string_view>

namespace zelvora {

inline constexpr std::string_view kAppVersion = "1.2.0";

}  // namespace zelvora
