#pragma once
// The operating system's text for an errno value, as error messages carry it.

#include <string>
#include <system_error>

namespace zelvora {

inline std::string os_error_text(int code) { return std::system_category().message(code); }

}  // namespace zelvora
