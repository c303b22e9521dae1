// Fuzz target: one request line as zelvora-ipc and the window's bridge take it
// (nesting cap, parse), then every argument decoder the commands use.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/command_args.h"
#include "db/json_values.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    // Tested on the raw text, before the parser builds nested values from it.
    if (db::json_text_nesting_exceeds(line)) return 0;
    // With exceptions switched off, bad text gives a discarded value, which the next line turns
    // away.
    const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object()) return 0;
    const auto found = request.find("args");
    // The arguments may be of any JSON type; the decoders must cope with a list or a number here
    // too.
    const nlohmann::json args = found == request.end() ? nlohmann::json::object() : *found;

    (void)app::args::text(args, "fuzz", "sql");
    (void)app::args::path(args, "fuzz", "path");
    (void)app::args::any_value(args, "fuzz", "data");
    (void)app::args::optional_count(args, "fuzz", "maxBackups");
    // value_list() does not check the depth, so it is done here before the conversion.
    if (auto params = app::args::value_list(args, "fuzz", "params"); params && !db::json_nesting_exceeds(*params.value())) {
        (void)db::json_params_to_sql(*params.value());
    }
    if (auto statements = app::args::statement_list(args, "fuzz", "statements")) {
        // No depth check is needed, as statement_list() has already made one.
        for (const auto& statement : statements.value()) (void)db::json_params_to_sql(statement.params);
    }
    (void)db::compact_json(args);
    return 0;
}
