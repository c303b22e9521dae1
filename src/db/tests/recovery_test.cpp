// PIN hashing, recovery-code checks, the owner-PIN reset and the device code.

#include <fstream>
#include <functional>
#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/device_code.h"
#include "db/recovery.h"
#include "db/sql_bridge.h"
#include "db_test_support.h"

namespace zelvora::db {
namespace {

using testing::base64url;
using testing::local_date_offset;
using testing::RawDb;
using testing::RecoveryKey;
using testing::TempDir;

// The device code that verification is told it runs on. message() names it by default, so a case
// has to pass another one to fail the machine check.
const std::string MACHINE = "7KQ2-M9XD-4HVA-PT3E";

// One key pair for the whole test program, made at first use. Codes and the public key they are
// checked with must come from this same pair, or the signature check fails.
const RecoveryKey& maker_key() {
    static const RecoveryKey key;
    return key;
}

// Builds the signed text of four fields joined by "|": the word recover, the device code, the new
// PIN and the last valid date. The default expiry is counted from today, so the cases do not go
// stale.
std::string message(const std::string& pin = "2468", const std::string& expiry = local_date_offset(3),
                    const std::string& machine = MACHINE) {
    return "recover|" + machine + "|" + pin + "|" + expiry;
}

// The hash is plain SHA-256 over the bytes of the PIN, without salt, so fixed digests can be
// compared. The empty PIN has a hash too, and a leading space counts; nothing is trimmed.
TEST(HashPin, IsLowerCaseHexSha256) {
    EXPECT_EQ(hash_pin("1234"), "03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4");
    EXPECT_EQ(hash_pin(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_NE(hash_pin(" 1234"), hash_pin("1234"));
    EXPECT_TRUE(std::regex_match(hash_pin("مرحبا"), std::regex("[0-9a-f]{64}")));
}

struct CodeCase {
    std::string name;
    // A function and not a string, so signing and the date arithmetic happen when the test runs,
    // not when the list of cases is built.
    std::function<std::string()> code;
    std::string expected;  // the new PIN, or the error text
    std::function<std::string()> key = [] { return maker_key().public_hex(); };
    // Tells which side of the result expected is compared with: the value if true, the error if
    // false.
    bool ok = false;
};

class VerifyRecoveryCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(VerifyRecoveryCode, AnswersPinOrTheFailingCheck) {
    const auto& c = GetParam();
    // Today's date is handed in as an argument, which lets the expiry cases be written as offsets
    // from the same day.
    auto result = verify_recovery_code(c.code(), MACHINE, local_date_offset(0), c.key());
    if (c.ok) {
        // On a wrong outcome the message shows the other side of the result, the error or the PIN
        // that came instead.
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result.value(), c.expected);
    } else {
        ASSERT_FALSE(result) << result.value();
        EXPECT_EQ(result.error(), c.expected);
    }
}

std::string signed_code(const std::string& text) { return maker_key().code(text); }
// Joins a text and a signature that need not belong together, in the form
// base64url(text).base64url(signature). The tampering and length cases need this, as signed_code()
// makes matching pairs.
std::string with_signature(const std::string& text, const std::string& signature) {
    return base64url(text) + "." + base64url(signature);
}
// Breaks the line after every 16th character. A key of 64 hex digits gets four such breaks, the
// last one after its final digit, so white space at the end is covered as well.
std::string spaced(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        out += hex[i];
        if (i % 16 == 15) out += "\n  ";
    }
    return out;
}

CodeCase ok(std::string name, std::function<std::string()> code, std::string pin,
            std::function<std::string()> key = [] { return maker_key().public_hex(); }) {
    // The initializer stops before the last field and leaves ok at false, so it is set afterwards.
    CodeCase c{std::move(name), std::move(code), std::move(pin), std::move(key)};
    c.ok = true;
    return c;
}
// Leaves ok at its default of false, so text is compared with the error.
CodeCase refused(std::string name, std::function<std::string()> code, std::string text,
                 std::function<std::string()> key = [] { return maker_key().public_hex(); }) {
    return CodeCase{std::move(name), std::move(code), std::move(text), std::move(key)};
}

// These texts are compared in full with what verification answers, so a change of wording there
// has to be made here too.
const std::string FORMAT = "صيغة كود الاستعادة غير صحيحة";
const std::string BAD_MESSAGE = "فشل فك ترميز الرسالة";
const std::string BAD_SIGNATURE = "فشل فك ترميز التوقيع";
const std::string KEY_POINT = "المفتاح العام المضمّن غير صالح";
const std::string SIGNATURE_LENGTH = "طول التوقيع غير صحيح";
const std::string FORGED = "كود الاستعادة غير صالح أو مزوّر";
const std::string NOT_UTF8 = "رسالة الكود غير صالحة";
const std::string NOT_RECOVERY = "هذا الكود ليس كود استعادة صالحاً";
const std::string OTHER_MACHINE = "هذا الكود مخصّص لجهاز آخر";
const std::string EXPIRED = "انتهت صلاحية كود الاستعادة — اطلب كوداً جديداً من الشركة";
const std::string BAD_PIN = "رمز الدخول الجديد في الكود غير صالح";

// The numbered groups follow the order of the checks, and each case gets past the earlier ones so
// that its own check answers. "eB" decodes to "x" but leaves the bits 0001 over; "eAAAA" has five
// characters, a length no byte count gives. The bad hex key is filled up to 64 characters so its
// length passes. Of the last three keys, one has no square root, one encodes y = p = 2^255 - 19 in
// little-endian order, and one asks for a negative x where x is 0.
INSTANTIATE_TEST_SUITE_P(
    Checks, VerifyRecoveryCode,
    ::testing::Values(
        ok("valid", [] { return signed_code(message()); }, "2468"),
        ok("white_space_around", [] { return " \n\t" + signed_code(message()) + "\r\n "; }, "2468"),
        ok("unicode_space_around",
           [] { return "\u00A0\u3000 " + signed_code(message()) + "\u2007\u202F\u2029"; }, "2468"),
        ok("expires_today", [] { return signed_code(message("2468", local_date_offset(0))); }, "2468"),
        ok("long_pin_kept_unchanged", [] { return signed_code(message("12345678")); }, "12345678"),
        ok("key_with_white_space", [] { return signed_code(message()); }, "2468",
           [] { return spaced(maker_key().public_hex()); }),
        ok("upper_case_key", [] { return signed_code(message()); }, "2468",
           [] {
               std::string k = maker_key().public_hex();
               // The cast to unsigned char is needed because std::toupper is undefined for
               // negative values.
               for (auto& ch : k) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
               return k;
           }),
        // 1: two parts
        refused("three_parts", [] { return signed_code(message()) + ".AAAA"; }, FORMAT),
        refused("one_part", [] { return base64url(message()); }, FORMAT),
        refused("doubled_separator", [] {
            // Gives "message..signature". The empty middle counts as a part, so this fails as
            // three parts and not as a bad signature.
            std::string c = signed_code(message());
            return c.insert(c.find('.'), ".");
        }, FORMAT),
        // 2: message part
        refused("message_padding", [] {
            // The fifth digit is there for the length: with a ten-character date the message has
            // 44 bytes, which standard base64 would pad with exactly one "=". Even correct padding
            // is refused.
            std::string c = signed_code(message("24680"));
            return c.insert(c.find('.'), "=");
        }, BAD_MESSAGE),
        refused("message_standard_alphabet", [] { return "a+b/." + base64url(maker_key().sign("x")); }, BAD_MESSAGE),
        refused("message_leftover_bits", [] { return "eB." + base64url(maker_key().sign("x")); }, BAD_MESSAGE),
        refused("message_impossible_length", [] { return "eAAAA." + base64url(maker_key().sign("x")); }, BAD_MESSAGE),
        refused("white_space_inside", [] {
            // The space lands inside the message part. White space is dropped around the code but
            // not within it.
            std::string c = signed_code(message());
            return c.insert(4, " ");
        }, BAD_MESSAGE),
        // 3: signature part
        refused("signature_padding", [] { return signed_code(message()) + "=="; }, BAD_SIGNATURE),
        refused("signature_bad_character", [] { return signed_code(message()) + "*"; }, BAD_SIGNATURE),
        // 4: key text
        refused("key_too_short", [] { return signed_code(message()); },
                "مفتاح عام غير صالح: طول بذرة المفتاح الخاص يجب أن يكون 64 محرف hex (الحالي 3)", [] { return std::string("abc"); }),
        refused("key_missing", [] { return signed_code(message()); },
                "مفتاح عام غير صالح: طول بذرة المفتاح الخاص يجب أن يكون 64 محرف hex (الحالي 0)", [] { return std::string(); }),
        refused("key_not_hex", [] { return signed_code(message()); },
                "مفتاح عام غير صالح: بذرة hex غير صالحة: Invalid character 'g' at position 5",
                [] { return std::string("01234g") + std::string(58, '0'); }),
        // 5: key is not a curve point
        refused("key_without_root", [] { return signed_code(message()); }, KEY_POINT,
                [] { return "02" + std::string(62, '0'); }),
        refused("key_y_not_below_p", [] { return signed_code(message()); }, KEY_POINT,
                [] { return "ed" + std::string(60, 'f') + "7f"; }),
        refused("key_zero_x_with_sign", [] { return signed_code(message()); }, KEY_POINT,
                [] { return "01" + std::string(60, '0') + "80"; }),
        // 6: signature length
        refused("signature_short", [] { return with_signature(message(), maker_key().sign(message()).substr(0, 63)); },
                SIGNATURE_LENGTH),
        refused("signature_empty", [] { return base64url(message()) + "."; }, SIGNATURE_LENGTH),
        // 7: signature
        refused("tampered_message", [] { return with_signature(message("9999"), maker_key().sign(message())); }, FORGED),
        refused("other_signer", [] {
            // The message is in order and the signature has the right length; only the key that
            // signed differs.
            RecoveryKey other;
            return other.code(message());
        }, FORGED),
        refused("tampered_signature", [] {
            std::string s = maker_key().sign(message());
            // Flips a single bit and keeps the length at 64 bytes, so the length check passes and
            // the signature check has to catch it.
            s[10] = static_cast<char>(s[10] ^ 1);
            return with_signature(message(), s);
        }, FORGED),
        // 8: UTF-8
        refused("message_not_utf8", [] { return signed_code("recover|" + MACHINE + "|\xff\xfe" "12|" + local_date_offset(3)); },
                NOT_UTF8),
        // 9: fields
        refused("five_fields", [] { return signed_code(message() + "|extra"); }, NOT_RECOVERY),
        refused("three_fields", [] { return signed_code("recover|" + MACHINE + "|2468"); }, NOT_RECOVERY),
        refused("capital_recover", [] { return signed_code("Recover|" + MACHINE + "|2468|" + local_date_offset(3)); },
                NOT_RECOVERY),
        // 10: machine
        refused("other_machine", [] { return signed_code(message("2468", local_date_offset(3), "AAAA-BBBB-CCCC-DDDD")); },
                OTHER_MACHINE),
        // 11: expiry
        refused("expired_yesterday", [] { return signed_code(message("2468", local_date_offset(-1))); }, EXPIRED),
        refused("expiry_not_a_date", [] { return signed_code(message("2468", "soon")); }, EXPIRED),
        refused("expiry_impossible_day", [] { return signed_code(message("2468", "2999-02-30")); }, EXPIRED),
        // 12: PIN
        refused("pin_three_characters", [] { return signed_code(message("123")); }, BAD_PIN),
        refused("pin_empty", [] { return signed_code(message("")); }, BAD_PIN)),
    [](const auto& info) { return info.param.name; });

// ---- reset_owner_pin ----

class ResetOwnerPin : public testing::DatabaseTest {
protected:
    // Passes the test's machine and public key explicitly. The last ResetOwnerPin test leaves both
    // out to reach the defaults.
    Result<std::string> reset(const std::string& code) {
        return reset_owner_pin(*db, code, MACHINE, maker_key().public_hex());
    }
    // A snapshot of every user as text, to be compared before and after. The id order makes it
    // repeatable, and updatedAt is part of it so that touching the date alone shows as a change.
    std::string users() const {
        std::string out;
        for (const auto& row : RawDb(file()).column("SELECT id || ':' || pin_hash || ':' || updatedAt FROM users ORDER BY id"))
            out += row + "\n";
        return out;
    }
};

TEST_F(ResetOwnerPin, ValidCodeSetsTheOldestActiveOwnersPin) {
    // Two rows are older than owner-old but must be passed over: one is an owner who is not
    // active, the other an active manager. Choosing by age alone, or by role and age, would change
    // the wrong row.
    RawDb(file()).exec(
        "INSERT INTO users (id, name, pin_hash, role, active, createdAt, updatedAt) VALUES "
        "('owner-old-disabled', 'a', 'h1', 'owner', 0, '1999-01-01T00:00:00Z', 'x'),"
        "('owner-old', 'b', 'h2', 'owner', 1, '2000-01-01T00:00:00Z', 'x'),"
        "('manager-oldest', 'c', 'h3', 'manager', 1, '1990-01-01T00:00:00Z', 'x')");
    // Keeps the installed owner's hash and date together, to show below that a second active owner
    // is left alone.
    const std::string before_admin = *RawDb(file()).text("SELECT pin_hash || updatedAt FROM users WHERE id = 'user-admin'");

    auto answer = reset(maker_key().code(message("8642")));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer.value(), "تم تعيين رمز الدخول الجديد بنجاح");
    RawDb raw(file());
    EXPECT_EQ(raw.text("SELECT pin_hash FROM users WHERE id = 'owner-old'"), hash_pin("8642"));
    // The date is written as today's local date, replacing the "x" from the insert.
    EXPECT_EQ(raw.text("SELECT updatedAt FROM users WHERE id = 'owner-old'"), local_date_today());
    EXPECT_EQ(raw.text("SELECT pin_hash FROM users WHERE id = 'owner-old-disabled'"), "h1");
    EXPECT_EQ(raw.text("SELECT pin_hash FROM users WHERE id = 'manager-oldest'"), "h3");
    EXPECT_EQ(raw.text("SELECT pin_hash || updatedAt FROM users WHERE id = 'user-admin'"), before_admin);

    // The same code works again until it expires.
    EXPECT_TRUE(reset(maker_key().code(message("8642"))));
}

// Without added rows user-admin is the owner found, so a new installation can be recovered with no
// setup.
TEST_F(ResetOwnerPin, FreshInstallationResetsTheFirstOwner) {
    auto answer = reset(maker_key().code(message("1357")));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(RawDb(file()).text("SELECT pin_hash FROM users WHERE id = 'user-admin'"), hash_pin("1357"));
}

// One way for the reset to fail. setup_sql, if not empty, runs first, then the database is
// poisoned if asked, and expected is the complete error text.
struct ResetFailure {
    std::string name;
    std::string setup_sql;
    bool poison;
    std::function<std::string()> code;
    std::string expected;
};

class ResetOwnerPinFailure : public ResetOwnerPin, public ::testing::WithParamInterface<ResetFailure> {};

TEST_P(ResetOwnerPinFailure, AnswersTheTextAndChangesNothing) {
    const auto& c = GetParam();
    if (!c.setup_sql.empty()) RawDb(file()).exec(c.setup_sql);
    if (c.poison) poison_for_tests(*db);
    // Taken after the setup, so that changes made by setup_sql do not count as changes made by the
    // reset.
    const std::string before = users();
    auto answer = reset(c.code());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.expected);
    EXPECT_EQ(users(), before);
}

// The first three have a valid code and fail later, at finding the owner or at the update, where
// the trigger's own message is added to the text. code_refused shows that an error from
// verification comes back unchanged. The last code has no separator and would get the format
// error, so "Lock poisoned" proves that the lock is looked at before the code.
INSTANTIATE_TEST_SUITE_P(
    Texts, ResetOwnerPinFailure,
    ::testing::Values(
        ResetFailure{"no_active_owner", "UPDATE users SET active = 0", false,
                     [] { return maker_key().code(message()); }, "لا يوجد مستخدم مدير نشط لإعادة تعيين رمزه"},
        ResetFailure{"only_managers", "UPDATE users SET role = 'manager'", false,
                     [] { return maker_key().code(message()); }, "لا يوجد مستخدم مدير نشط لإعادة تعيين رمزه"},
        ResetFailure{"update_fails",
                     "CREATE TRIGGER users_locked BEFORE UPDATE ON users BEGIN SELECT RAISE(ABORT, 'users are "
                     "locked'); END;",
                     false, [] { return maker_key().code(message()); }, "فشل تحديث رمز الدخول: users are locked"},
        ResetFailure{"code_refused", "", false, [] { return maker_key().code(message("12")); }, BAD_PIN},
        ResetFailure{"poisoned_before_any_check", "", true, [] { return std::string("not a code"); }, "Lock poisoned"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ResetOwnerPin, CompiledInKeyAndThisMachineAreUsedByDefault) {
    // The code is made out to the real device code of the computer running the test, which may
    // have no machine id to read; then the test is skipped.
    auto device = machine_device_code();
    if (!device) GTEST_SKIP() << "no machine id here: " << device.error();
    auto answer = reset_owner_pin(*db, maker_key().code(message("2468", local_date_offset(3), device.value())));
    ASSERT_FALSE(answer);  // signed with a key made for this test, not the maker's
    // The key text is checked before the signature. A build with no key stops there with length 0,
    // while one with a key gets as far as the signature and finds it was made by another.
    if (compiled_recovery_public_key().empty())
        EXPECT_EQ(answer.error(), "مفتاح عام غير صالح: طول بذرة المفتاح الخاص يجب أن يكون 64 محرف hex (الحالي 0)");
    else
        EXPECT_EQ(answer.error(), FORGED);
}

// ---- device code ----

TEST(DeviceCode, ShortStableAndMachineSpecific) {
    // Four groups of four from the digits and capital letters without I, L, O and U.
    const std::regex form("[0-9A-HJKMNP-TV-Z]{4}(-[0-9A-HJKMNP-TV-Z]{4}){3}");
    const std::string a = device_code_from_machine_id("0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_EQ(device_code_from_machine_id("0123456789abcdef0123456789abcdef"), a);
    // The two ids differ in their last digit only, so the whole id must go into the code and not
    // just its beginning.
    EXPECT_NE(device_code_from_machine_id("0123456789abcdef0123456789abcdee"), a);
    // Never the raw identifier itself.
    EXPECT_EQ(a.find("0123"), std::string::npos);

    TempDir dir;
    // The temporary stream is closed at the end of the statement, so the file is complete when it
    // is read next. The line break at its end must not count: the code has to equal the one made
    // from the bare id.
    std::ofstream(dir / "machine-id") << "0123456789abcdef0123456789abcdef\n";
    EXPECT_EQ(machine_device_code(dir / "machine-id").value(), a);
    auto missing = machine_device_code(dir / "none");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Cannot read " + (dir / "none").string() + ": No such file or directory");
    // A file holding nothing but a line break is an error, not an empty id; otherwise all such
    // machines would share one code.
    std::ofstream(dir / "empty") << "\n";
    EXPECT_FALSE(machine_device_code(dir / "empty"));
}

// Reads the real machine id twice, and skips where there is none. A code that varied between calls
// would make recovery codes issued for this device fail the machine check.
TEST(DeviceCode, ThisMachineAnswersTheSameCodeEveryTime) {
    auto first = machine_device_code();
    if (!first) GTEST_SKIP() << first.error();
    EXPECT_EQ(machine_device_code().value(), first.value());
}

}  // namespace
}  // namespace zelvora::db
