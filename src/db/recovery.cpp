/*
 * Hashes PINs and resets the owner's PIN from a signed recovery code. A code is two base64url
 * parts joined by a dot, a message and its Ed25519 signature, and the message carries the device
 * identifier, the new PIN and an expiry date. verify_recovery_code checks all of this without
 * touching the database. Both reset_owner_pin overloads go through reset_with, which holds the
 * connection lock, obtains the device identifier, verifies the code and only then updates the user
 * row. Failures come back as error texts, exceptions included.
 */
#include "db/recovery.h"

#include <ctime>
#include <exception>
#include <functional>
#include <vector>

#include <openssl/evp.h>
#include <sqlite3.h>

#include "common/base64.h"
#include "common/ed25519.h"
#include "common/text.h"
#include "common/utf8.h"
#include "db/db_error.h"
#include "db/device_code.h"
#include "db/statement.h"
#include "db/timestamps.h"

namespace zelvora::db {

namespace {

constexpr std::string_view kWhiteSpace = " \t\n\r\v\f";

bool is_space(char c) { return kWhiteSpace.find(c) != std::string_view::npos; }

// The Unicode White_Space characters beyond ASCII, in UTF-8: a code copied from
// a message or a web page often carries a no-break or ideographic space.
constexpr std::string_view kUnicodeSpaces[] = {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

// `text` without white space (ASCII or Unicode) at either end.
std::string_view trim_white_space(std::string_view text) {
    // Each pass removes at most one ASCII space, then tries the multi-byte ones, and the loop ends
    // after a pass that removes nothing, so mixed runs are stripped in whatever order they occur.
    // The empty test comes first because front() and back() need at least one character; text made
    // up of white space ends as an empty view.
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        if (is_space(text.front())) {
            text.remove_prefix(1);
            trimmed = true;
        } else if (is_space(text.back())) {
            text.remove_suffix(1);
            trimmed = true;
        }
        for (std::string_view space : kUnicodeSpaces) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                trimmed = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                trimmed = true;
            }
        }
    }
    return text;
}

// Code points of a UTF-8 text (bytes that do not start a character are not counted).
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t len = 1;
        while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
        // The pieces are views into the caller's text, which must outlive the returned vector.
        out.push_back(text.substr(i, len));
        i += len;
    }
    return out;
}

int hex_value(std::string_view ch) {
    // A multi-byte character is never a hexadecimal digit, so it gets -1 like any other bad
    // character.
    if (ch.size() != 1) return -1;
    const char c = ch[0];
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Result<std::string> decode_public_key(std::string_view key_text) {
    std::string compact;
    for (char c : key_text)
        if (!is_space(c)) compact += c;
    const auto chars = characters(compact);
    // The length is counted in characters, so the number in the message matches what a person sees
    // even when the text holds non-ASCII letters.
    if (chars.size() != 64)
        return fail("طول بذرة المفتاح الخاص يجب أن يكون 64 محرف hex (الحالي " + std::to_string(chars.size()) + ")");
    std::string bytes;
    for (std::size_t i = 0; i < 64; i += 2) {
        // Both digits are tested before they are combined, because a -1 would otherwise end up in
        // the byte. The position reported is that of the first bad character, counted from 0 after
        // white space is removed.
        for (std::size_t k = i; k < i + 2; ++k) {
            if (hex_value(chars[k]) < 0)
                return fail("بذرة hex غير صالحة: Invalid character '" + std::string(chars[k]) + "' at position " +
                            std::to_string(k));
        }
        // The pair "3f" gives 3 * 16 + 15 = 63, so 64 digits make 32 bytes.
        bytes += static_cast<char>(hex_value(chars[i]) * 16 + hex_value(chars[i + 1]));
    }
    return bytes;
}

// Days since 1970-01-01 of a strict YYYY-MM-DD calendar date.
bool parse_date(std::string_view text, long long& days) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    // The digit test must precede number(), which subtracts '0' without checking.
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    auto number = [&](std::size_t at, std::size_t len) {
        int n = 0;
        for (std::size_t i = at; i < at + len; ++i) n = n * 10 + (text[i] - '0');
        return n;
    };
    const int y = number(0, 4), m = number(5, 2), d = number(8, 2);
    if (m < 1 || m > 12 || d < 1) return false;
    static constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > month_days[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
    // Days from civil date (proleptic Gregorian).
    const int yy = y - (m <= 2 ? 1 : 0);
    // The year is taken to start in March, which puts the leap day at its end. For 1970-01-01, yy
    // is 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    const int era = yy / 400;
    const int yoe = yy - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    days = static_cast<long long>(era) * 146097 + doe - 719468;
    return true;
}

}  // namespace

std::string hash_pin(std::string_view pin) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(pin.data(), pin.size(), digest, &size, EVP_sha256(), nullptr);
    return lower_hex({digest, size});
}

bool is_pin_hash(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

std::string_view compiled_recovery_public_key() { return ZELVORA_RECOVERY_PUBLIC_KEY; }

std::string local_date_today() { return format_local_time(std::time(nullptr), "%Y-%m-%d"); }

Result<std::string> verify_recovery_code(std::string_view code, std::string_view machine_id, std::string_view today,
                                         std::string_view public_key_hex) {
    const auto parts = split(trim_white_space(code), '.');
    if (parts.size() != 2) return fail("صيغة كود الاستعادة غير صحيحة");
    // The order of checks matters: the message stays opaque bytes until its signature has been
    // verified, and its fields are read only after that.
    const auto message = decode_base64url(parts[0]);
    if (!message) return fail("فشل فك ترميز الرسالة");
    const auto signature = decode_base64url(parts[1]);
    if (!signature) return fail("فشل فك ترميز التوقيع");
    auto key = decode_public_key(public_key_hex);
    if (!key) return fail("مفتاح عام غير صالح: " + key.error());
    const ByteSpan key_bytes = as_byte_span(key.value());
    if (!ed25519_is_point(key_bytes)) return fail("المفتاح العام المضمّن غير صالح");
    if (signature->size() != 64) return fail("طول التوقيع غير صحيح");
    if (!ed25519_verify(key_bytes, as_byte_span(*signature), as_byte_span(*message)))
        return fail("كود الاستعادة غير صالح أو مزوّر");
    if (!is_valid_utf8(*message)) return fail("رسالة الكود غير صالحة");
    const auto fields = split(*message, '|');
    // A signed message looks like recover|DEVICE|4821|2030-01-31. The count must be exactly four,
    // so a PIN containing '|' is refused here.
    if (fields.size() != 4 || fields[0] != "recover") return fail("هذا الكود ليس كود استعادة صالحاً");
    if (fields[1] != machine_id) return fail("هذا الكود مخصّص لجهاز آخر");
    long long expiry = 0, current = 0;
    // The expiry day itself is still accepted, since the difference is then 0; the day after gives
    // -1. A malformed date on either side is refused with the same text.
    if (!parse_date(fields[3], expiry) || !parse_date(today, current) || expiry - current < 0)
        return fail("انتهت صلاحية كود الاستعادة — اطلب كوداً جديداً من الشركة");
    if (fields[2].size() < 4) return fail("رمز الدخول الجديد في الكود غير صالح");
    return std::string(fields[2]);
}

namespace {

Result<std::string> reset_with(Database& db, std::string_view code,
                               const std::function<Result<std::string>()>& machine_id,
                               std::string_view public_key_hex) noexcept {
    try {
        // The guard lives until the function returns, so the device lookup, the verification and
        // the update all happen under one lock.
        auto guard = db.lock();
        if (!guard) return fail(std::string(LOCK_POISONED_TEXT));
        sqlite3* handle = guard.value().handle();

        auto machine = machine_id();
        if (!machine) return fail("تعذر تحديد معرّف هذا الجهاز: " + machine.error());
        // Read once, so the expiry check and updatedAt use the same date even when midnight passes
        // in between.
        const std::string today = local_date_today();
        auto pin = verify_recovery_code(code, machine.value(), today, public_key_hex);
        if (!pin) return std::move(pin).take_error();

        auto changed = execute(handle,
                               "UPDATE users SET pin_hash = ?1, updatedAt = ?2 WHERE id = (SELECT id FROM users "
                               "WHERE role = 'owner' AND active = 1 ORDER BY createdAt ASC LIMIT 1)",
                               {hash_pin(pin.value()), today});
        if (!changed) return fail("فشل تحديث رمز الدخول: " + changed.error());
        // With no active owner the inner SELECT yields NULL, which equals no id, so zero rows
        // change. Setting the same PIN again still counts as one row, because SQLite counts
        // matched rows.
        if (changed.value() == 0) return fail("لا يوجد مستخدم مدير نشط لإعادة تعيين رمزه");
        return std::string(PIN_RESET_SUCCESS);
    } catch (const std::exception& e) {
        // Building the message can itself throw, and an exception leaving a noexcept function
        // would end the program, hence the inner try.
        try {
            return fail(std::string("reset_owner_pin internal error: ") + e.what());
        } catch (...) {
        }
    } catch (...) {
    }
    return fail("internal error");
}

}  // namespace

Result<std::string> reset_owner_pin(Database& db, std::string_view code, std::string_view machine_id,
                                    std::string_view public_key_hex) {
    return reset_with(
        db, code, [machine_id]() -> Result<std::string> { return std::string(machine_id); }, public_key_hex);
}

Result<std::string> reset_owner_pin(Database& db, std::string_view code) {
    return reset_with(
        db, code, [] { return machine_device_code(); }, compiled_recovery_public_key());
}

}  // namespace zelvora::db
