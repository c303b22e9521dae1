/*
 * Carries values between SQLite and JSON: parameters to be bound in one direction, result columns
 * in the other. A row can be read as a json tree through row_to_json, or appended as text through
 * RowWriter, which settles names and order once and then writes row after row. Both paths apply
 * the same rules per storage class: text holding a JSON array or object is embedded as that value,
 * a blob becomes an array of byte numbers, and a non-finite double becomes null. A change to one
 * path therefore needs its twin in the other. Columns are read from the statement's current row,
 * so the caller steps it first.
 */
#include "db/json_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <sqlite3.h>

#include "common/utf8.h"
#include "db/json_text.h"

namespace zelvora::db {

namespace {

// The shortest text that reads back as the same double takes at most 24 characters, so the
// conversion cannot run out of buffer and its error code is ignored. 3 is written as "3.0", while
// 1e+20 already has an exponent and stays as it is.
void append_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    out += text;
    // Keep a floating value recognisable as such, as JSON writers commonly do.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// A cheap look at the two outer bytes before any parsing. Scalars such as "12" or "true", and
// containers with blanks around them, fail it and stay strings. The size test also keeps front()
// and back() off an empty text.
bool looks_like_json_container(std::string_view text) {
    if (text.size() < 2) return false;
    const char first = text.front(), last = text.back();
    return (first == '{' && last == '}') || (first == '[' && last == ']');
}

// The parsed value of a stored text that is a JSON array or object, else nothing.
bool parse_stored_json(std::string_view text, nlohmann::json& parsed) {
    if (!looks_like_json_container(text)) return false;
    // Depth is measured on the raw text first, so a deeply nested value is turned down before a
    // tree is built for it.
    if (json_text_nesting_exceeds(text)) return false;
    // Without exceptions a syntax error gives a discarded value, so "[abc]" is reported as false
    // and the caller keeps it as a plain string.
    parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    return !parsed.is_discarded();
}

std::string column_name(sqlite3_stmt* stmt, int col) {
    const char* name = sqlite3_column_name(stmt, col);
    if (!name) return "?";
    const std::string_view view(name);
    if (!is_valid_utf8(view)) return "?";
    return std::string(view);
}

// The text is fetched before its size, because the byte count must describe the UTF-8 form that
// the first call may have to produce. The view points into SQLite's memory and ends with the next
// step, reset or finalize.
std::string_view column_text(sqlite3_stmt* stmt, int col) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    if (!text) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, col))};
}

}  // namespace

// Walks the tree with its own stack instead of recursion, so depth cannot exhaust the call stack.
// The root counts as 1: [[1]] exceeds a limit of 1 but not of 2, and a scalar never exceeds.
bool json_nesting_exceeds(const nlohmann::json& value, int max_depth) {
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        if (depth > max_depth) return true;
        for (const auto& child : *node)
            if (child.is_structured()) pending.emplace_back(&child, depth + 1);
    }
    return false;
}

// Counts open brackets without validating the text. Brackets inside strings are skipped, so with a
// limit of 1 the text ["[["] passes, while [[ reaches 2 and fails.
bool json_text_nesting_exceeds(std::string_view text, int max_depth) {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            if (++depth > max_depth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

Result<nlohmann::json> parse_json_capped(std::string_view text) {
    if (json_text_nesting_exceeds(text))
        return fail("nesting deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        return fail(e.what());
    }
}

std::string compact_json(const nlohmann::json& value) {
    // Invalid UTF-8 is replaced here, where the default handler would throw.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

SqlValue json_to_sql(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null: return nullptr;
    case nlohmann::json::value_t::boolean: return std::int64_t{value.get<bool>() ? 1 : 0};
    case nlohmann::json::value_t::number_integer: return value.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        // SQLite integers are signed: 9223372036854775807 stays an integer, one more becomes a
        // double and larger values may lose low digits.
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(u);
        return static_cast<double>(u);
    }
    case nlohmann::json::value_t::number_float: return value.get<double>();
    case nlohmann::json::value_t::string: return value.get<std::string>();
    // Arrays and objects are stored as compact text, which the column readers recognise and turn
    // back into containers.
    default: return compact_json(value);
    }
}

std::vector<SqlValue> json_params_to_sql(const nlohmann::json& params) {
    std::vector<SqlValue> values;
    if (!params.is_array()) return values;
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(json_to_sql(p));
    return values;
}


void append_column_json(std::string& out, sqlite3_stmt* stmt, int col) {
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: {
        char buffer[24];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_column_int64(stmt, col));
        (void)ec;
        out.append(buffer, end);
        return;
    }
    case SQLITE_FLOAT: append_double(out, sqlite3_column_double(stmt, col)); return;
    case SQLITE_TEXT: {
        const std::string_view text = column_text(stmt, col);
        // A refused container leaves the output as it was, so the string literal starts cleanly.
        if (!append_json_container(out, text, MAX_JSON_DEPTH)) append_json_string(out, text);
        return;
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, col));
        const int size = sqlite3_column_bytes(stmt, col);
        out += '[';
        // An empty blob may come back as a null pointer, but its size is 0, so nothing is read and
        // the result is [].
        for (int i = 0; i < size; ++i) {
            if (i) out += ',';
            char buffer[4];
            auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<unsigned>(bytes[i]));
            (void)ec;
            out.append(buffer, end);
        }
        out += ']';
        return;
    }
    default: out += "null"; return;
    }
}

nlohmann::json column_to_json(sqlite3_stmt* stmt, int col) {
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(stmt, col);
    case SQLITE_FLOAT: {
        const double value = sqlite3_column_double(stmt, col);
        if (!std::isfinite(value)) return nullptr;
        return value;
    }
    case SQLITE_TEXT: {
        const std::string_view text = column_text(stmt, col);
        nlohmann::json parsed;
        if (parse_stored_json(text, parsed)) return parsed;
        return utf8_lossy(text);
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, col));
        const int size = sqlite3_column_bytes(stmt, col);
        nlohmann::json array = nlohmann::json::array();
        for (int i = 0; i < size; ++i) array.push_back(static_cast<unsigned>(bytes[i]));
        return array;
    }
    default: return nullptr;
    }
}

nlohmann::json row_to_json(sqlite3_stmt* stmt) {
    nlohmann::json row = nlohmann::json::object();
    const int columns = sqlite3_column_count(stmt);
    // Assignment by name lets a later column replace an earlier one of the same name, as RowWriter
    // does.
    for (int col = 0; col < columns; ++col) row[column_name(stmt, col)] = column_to_json(stmt, col);
    return row;
}

RowWriter::RowWriter(sqlite3_stmt* stmt) : stmt_(stmt) {
    const int columns = sqlite3_column_count(stmt);
    std::vector<std::pair<std::string, int>> names;
    names.reserve(static_cast<std::size_t>(columns));
    for (int col = 0; col < columns; ++col) names.emplace_back(column_name(stmt, col), col);
    // Byte order of names; among equal names the later column wins.
    std::sort(names.begin(), names.end());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Pairs sort by name, then column, so the last of equal names is kept: columns b, a, a
        // sort to (a,1), (a,2), (b,0), and (a,1) is dropped.
        if (i + 1 < names.size() && names[i + 1].first == names[i].first) continue;
        std::string key;
        // Names are escaped once here, so each row only copies the finished key.
        append_json_string(key, names[i].first);
        key += ':';
        members_.push_back({names[i].second, std::move(key)});
    }
}

// Appends one object for the current row; separators between rows are the caller's task.
void RowWriter::append_row(std::string& out) const {
    out += '{';
    bool first = true;
    for (const auto& m : members_) {
        if (!first) out += ',';
        first = false;
        out += m.key;
        append_column_json(out, stmt_, m.column);
    }
    out += '}';
}

}  // namespace zelvora::db
