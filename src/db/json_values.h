#pragma once
// Conversion between JSON values and SQL values, shared by the SQL bridge,
// export, import and the demonstration scenario.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "db/json_text.h"
#include "db/statement.h"

struct sqlite3_stmt;

namespace zelvora::db {

// Deepest nesting of arrays/objects accepted from the page or parsed back from stored text.
inline constexpr int MAX_JSON_DEPTH = 128;

// True when `value` nests arrays/objects deeper than `max_depth` ("[]" is depth 1).
bool json_nesting_exceeds(const nlohmann::json& value, int max_depth = MAX_JSON_DEPTH);

// True when `text` nests deeper than `max_depth`, judged by its brackets outside strings.
bool json_text_nesting_exceeds(std::string_view text, int max_depth = MAX_JSON_DEPTH);

// Parses JSON text, refusing nesting deeper than MAX_JSON_DEPTH; the error is a plain description.
Result<nlohmann::json> parse_json_capped(std::string_view text);

// One JSON value to one SQL value (arrays/objects become their compact JSON text).
SqlValue json_to_sql(const nlohmann::json& value);

// Every element of a parameter array, in order (anything but an array gives no values).
std::vector<SqlValue> json_params_to_sql(const nlohmann::json& params);

// Compact JSON text, keys sorted, non-ASCII kept, invalid UTF-8 replaced.
std::string compact_json(const nlohmann::json& value);

// Column `col` of the current row as JSON (TEXT that is a JSON array/object becomes that value).
nlohmann::json column_to_json(sqlite3_stmt* stmt, int col);

// The current row as a JSON object, keys in byte order, a repeated name keeping the later column.
nlohmann::json row_to_json(sqlite3_stmt* stmt);

// Writes rows of one statement as JSON text straight into a buffer: the column
// layout (sorted, de-duplicated, escaped names) is worked out once.
class RowWriter {
public:
    explicit RowWriter(sqlite3_stmt* stmt);
    // Appends the current row as one JSON object.
    void append_row(std::string& out) const;

private:
    struct Member {
        int column;
        std::string key;  // `"name":`, already escaped
    };
    sqlite3_stmt* stmt_;
    std::vector<Member> members_;
};

// Appends column `col` of the current row as JSON text.
void append_column_json(std::string& out, sqlite3_stmt* stmt, int col);

}  // namespace zelvora::db
