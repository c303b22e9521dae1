#pragma once
// PIN hashing and the owner-PIN reset by a recovery code signed by the maker.

#include <string>
#include <string_view>

#include "common/result.h"
#include "db/database.h"

namespace zelvora::db {

// Answer of a successful reset.
inline constexpr std::string_view PIN_RESET_SUCCESS = "تم تعيين رمز الدخول الجديد بنجاح";

// SHA-256 of the PIN's bytes as 64 lower-case hexadecimal digits.
std::string hash_pin(std::string_view pin);

// True when `text` is exactly 64 ASCII hexadecimal digits (either case).
bool is_pin_hash(std::string_view text);

// The maker's public key compiled in (64 hexadecimal digits; white space ignored).
std::string_view compiled_recovery_public_key();

// Checks a recovery code against this machine's identifier, today's local date
// (YYYY-MM-DD) and the maker's public key (hex text); answers the new PIN or the failing check's text.
Result<std::string> verify_recovery_code(std::string_view code, std::string_view machine_id,
                                         std::string_view today, std::string_view public_key_hex);

// Today's local calendar date as YYYY-MM-DD.
std::string local_date_today();

// Verifies `code` and sets the new PIN's hash on the oldest active owner, under
// the connection lock for the whole command; answers PIN_RESET_SUCCESS or an error text.
Result<std::string> reset_owner_pin(Database& db, std::string_view code, std::string_view machine_id,
                                    std::string_view public_key_hex);

// The same with this machine's device code and the compiled-in public key.
Result<std::string> reset_owner_pin(Database& db, std::string_view code);

}  // namespace zelvora::db
