#pragma once
// Taking a command's arguments from the page's argument object. A missing or
// mistyped argument is refused with a text naming the command and the key,
// before the command's body runs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "db/sql_bridge.h"

namespace zelvora::app::args {

// A JSON string.
Result<const std::string*> text(const nlohmann::json& args, std::string_view command, std::string_view key);

// A JSON string naming a file; refused when it holds a NUL character, which
// the system would silently treat as the end of the name.
Result<const std::string*> path(const nlohmann::json& args, std::string_view command, std::string_view key);

// A JSON array of any values.
Result<const nlohmann::json*> value_list(const nlohmann::json& args, std::string_view command,
                                         std::string_view key);

// A JSON array whose every element is [SQL text, parameter array].
Result<std::vector<db::BatchStatement>> statement_list(const nlohmann::json& args, std::string_view command,
                                                       std::string_view key);

// Any JSON value, null included; only the key must be present.
Result<const nlohmann::json*> any_value(const nlohmann::json& args, std::string_view command,
                                        std::string_view key);

// A non-negative whole JSON number, or null, or absent (answers nothing).
// 5.0, 2.5 and -1 are refused.
Result<std::optional<std::uint64_t>> optional_count(const nlohmann::json& args, std::string_view command,
                                                    std::string_view key);

}  // namespace zelvora::app::args
