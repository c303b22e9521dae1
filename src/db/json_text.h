#pragma once
// JSON text written straight into a reply without building a document: string
// literals, and stored texts that hold a JSON array or object, which one pass
// checks and rewrites in normal form (compact, object members in ascending byte
// order of their names, a repeated name keeping its later value, numbers as the
// document writer spells them).

#include <string>
#include <string_view>

namespace zelvora::db {

// Appends `text` as a JSON string literal; every invalid UTF-8 sequence
// becomes U+FFFD (its longest well-formed start is replaced by one).
void append_json_string(std::string& out, std::string_view text);

// When `text` begins with '{' and ends with '}' (or '[' and ']'), parses
// completely as JSON and nests no deeper than `max_depth` ("[]" is depth 1),
// appends its normal form to `out` and answers true. Otherwise leaves `out` as
// it was and answers false.
bool append_json_container(std::string& out, std::string_view text, int max_depth);

}  // namespace zelvora::db
