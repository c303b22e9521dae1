// Fuzz target: an import document, capped and parsed as the requests are, then
// imported into a database in memory (which takes no safety copy on disk).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "db/export_import.h"
#include "db/json_values.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<db::Database> database = [] {
        auto opened = db::init_db(":memory:");
        if (!opened) std::abort();
        return std::move(opened).value();
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto document = db::parse_json_capped(text);
    if (!document) return 0;
    (void)db::db_import_all(*database, document.value());
    return 0;
}
