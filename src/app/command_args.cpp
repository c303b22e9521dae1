/*
 * Reads single arguments out of a command's JSON and refuses wrong ones with a text that names
 * command and key. find() does the lookup for the decoders, and refusal() words their errors.
 * Texts, lists and free values come back as pointers into the arguments, which must therefore stay
 * alive and unchanged while the result is used. Statement lists and counts are copied.
 */
#include "app/command_args.h"

#include "db/json_values.h"

namespace zelvora::app::args {
namespace {

using nlohmann::json;

// Gives, for example: Invalid arguments for command db_select: "sql" is missing.
Error refusal(std::string_view command, std::string_view key, std::string_view expected) {
    return fail("Invalid arguments for command " + std::string(command) + ": \"" + std::string(key) +
                "\" " + std::string(expected));
}

// Arguments that are not an object hold no keys, so each lookup in them ends as "is missing"
// instead of throwing.
const json* find(const json& args, std::string_view key) {
    if (!args.is_object()) return nullptr;
    const auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

}  // namespace

Result<const std::string*> text(const json& args, std::string_view command, std::string_view key) {
    const json* value = find(args, key);
    if (value == nullptr) return refusal(command, key, "is missing");
    if (!value->is_string()) return refusal(command, key, "must be a string");
    return &value->get_ref<const std::string&>();
}

// System calls end a path at the first NUL, so a longer text would silently name a different file.
// A failure of text() is passed on unchanged.
Result<const std::string*> path(const json& args, std::string_view command, std::string_view key) {
    auto given = text(args, command, key);
    if (given && given.value()->find('\0') != std::string::npos) {
        return refusal(command, key, "must not contain a NUL character");
    }
    return given;
}

Result<const json*> value_list(const json& args, std::string_view command, std::string_view key) {
    const json* value = find(args, key);
    if (value == nullptr) return refusal(command, key, "is missing");
    if (!value->is_array()) return refusal(command, key, "must be an array");
    return value;
}

Result<std::vector<db::BatchStatement>> statement_list(const json& args, std::string_view command,
                                                       std::string_view key) {
    const json* value = find(args, key);
    if (value == nullptr) return refusal(command, key, "is missing");
    if (!value->is_array()) return refusal(command, key, "must be an array of [sql, params] pairs");
    // Checked before the parameters are copied: copying is recursive.
    if (db::json_nesting_exceeds(*value)) {
        return refusal(command, key, "nests deeper than " + std::to_string(db::MAX_JSON_DEPTH) + " levels");
    }
    std::vector<db::BatchStatement> statements;
    statements.reserve(value->size());
    for (std::size_t i = 0; i < value->size(); ++i) {
        const json& element = (*value)[i];
        // One bad element refuses the whole list, so no caller gets part of a batch. The type
        // tests run after the size test, which makes the two indexes valid.
        if (!element.is_array() || element.size() != 2 || !element[0].is_string() || !element[1].is_array()) {
            return refusal(command, key,
                           "element " + std::to_string(i) + " must be an array of exactly [sql string, params array]");
        }
        statements.push_back(db::BatchStatement{element[0].get<std::string>(), element[1]});
    }
    return statements;
}

// A null that is present counts as a value; only an absent key is refused.
Result<const json*> any_value(const json& args, std::string_view command, std::string_view key) {
    const json* value = find(args, key);
    if (value == nullptr) return refusal(command, key, "is missing");
    return value;
}

Result<std::optional<std::uint64_t>> optional_count(const json& args, std::string_view command,
                                                    std::string_view key) {
    const json* value = find(args, key);
    // Absent and null both mean that no count was given, which the caller can tell apart from 0.
    if (value == nullptr || value->is_null()) return std::optional<std::uint64_t>{};
    if (value->is_number_unsigned()) return std::optional<std::uint64_t>(value->get<std::uint64_t>());
    // The parser marks 5 as unsigned, but a value built in code from a signed integer arrives
    // here. -1 and 2.5 are refused, and so is 5.0, which is stored as a float.
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
        return std::optional<std::uint64_t>(static_cast<std::uint64_t>(value->get<std::int64_t>()));
    }
    return refusal(command, key, "must be a non-negative whole number or null");
}

}  // namespace zelvora::app::args
