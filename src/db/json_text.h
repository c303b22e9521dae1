#pragma once
// Stored texts that hold a JSON array or object, rewritten straight into a reply
// without building a document: one pass checks the text and writes its normal
// form (compact, object members in ascending byte order of their names, a
// repeated name keeping its later value, numbers as the document writer spells
// them).

#include <string>
#include <string_view>

namespace zelvora::db {

// When `text` begins with '{' and ends with '}' (or '[' and ']'), parses
// completely as JSON and nests no deeper than `max_depth` ("[]" is depth 1),
// appends its normal form to `out` and answers true. Otherwise leaves `out` as
// it was and answers false.
bool append_json_container(std::string& out, std::string_view text, int max_depth);

}  // namespace zelvora::db
