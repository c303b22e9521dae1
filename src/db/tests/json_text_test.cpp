// Stored texts holding JSON are written in normal form in one pass, without a
// document. Every cell must read exactly as parsing the text into a document
// and writing that out reads (column_to_json is that slower way).

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "db/json_text.h"
#include "db/json_values.h"
#include "db_test_support.h"

namespace zelvora::db {
namespace {

using testing::RawDb;
using testing::TempDir;

// One TEXT cell, `SELECT ?1` bound to the bytes, read both ways.
class StoredTextCell {
public:
    // The statement is prepared once and reused for every text, so thousands of cells can be read
    // without parsing the SQL again.
    explicit StoredTextCell(sqlite3* db) {
        sqlite3_prepare_v2(db, "SELECT ?1", -1, &stmt_, nullptr);
    }
    // The statement has to be finalized while its connection is still open; the member order in
    // JsonText sees to that.
    ~StoredTextCell() { sqlite3_finalize(stmt_); }
    // A copy would hold the same stmt_ and finalize it a second time.
    StoredTextCell(const StoredTextCell&) = delete;
    StoredTextCell& operator=(const StoredTextCell&) = delete;

    // The same cell as written by the one-pass writer and by way of a parsed document. Both stay
    // empty if the step gives no row.
    struct Read {
        std::string streamed;
        std::string document;
    };
    // The reset has to come before the bind, because SQLite refuses to bind to a statement that
    // has been stepped and not reset. The length is passed explicitly, so a NUL byte inside the
    // text is bound like any other byte, and SQLITE_TRANSIENT makes SQLite keep its own copy of
    // the bytes.
    Read read(std::string_view text) {
        sqlite3_reset(stmt_);
        sqlite3_bind_text(stmt_, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        Read read;
        if (sqlite3_step(stmt_) != SQLITE_ROW) return read;
        read.streamed = "x";  // the writer appends: what is already there must stay
        append_column_json(read.streamed, stmt_, 0);
        // Removes one byte without looking at it. Had the writer replaced the buffer instead of
        // appending, the first byte of the real output would go: "[1]" would turn into "1]" and
        // the comparison would fail.
        read.streamed.erase(0, 1);
        read.document = column_to_json(stmt_, 0).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return read;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

class JsonText : public ::testing::Test {
protected:
    // The order of these three members matters. They are destroyed in reverse, so cell finalizes
    // its statement while raw still exists, and dir goes last, after the database inside it is no
    // longer used.
    TempDir dir;
    RawDb raw{dir / "cells.sqlite"};
    StoredTextCell cell{raw.get()};
};

// Writes all the openings and then all the closings: nested("[", "]", 2) gives "[[]]". The
// innermost container is empty unless the caller inserts something at depth * open.size().
std::string nested(std::string_view open, std::string_view close, int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

// What a cell must read as when its text is not accepted as JSON: the whole text as one quoted
// JSON string, with U+FFFD in place of invalid UTF-8. It uses the same dump settings as
// StoredTextCell::read, so the two can be compared byte for byte.
std::string as_string(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

struct Case {
    // Becomes the end of the test's name, so it may hold just letters, digits and underscores and
    // must be unique within its suite.
    std::string name;
    std::string text;
    std::string expected;  // the cell's JSON; empty: the text as a string
};

// JsonText already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in Test a second time.
class NormalForm : public JsonText, public ::testing::WithParamInterface<Case> {};

TEST_P(NormalForm, MatchesTheDocumentWriter) {
    const Case& c = GetParam();
    const auto read = cell.read(c.text);
    // The first check ties the two writers together. The second pins the exact text, so a mistake
    // that both share still fails.
    EXPECT_EQ(read.streamed, read.document);
    EXPECT_EQ(read.streamed, c.expected.empty() ? as_string(c.text) : c.expected);
}

// An integer that fits 64 bits keeps its digits: 9007199254740993 is 2^53 + 1, which a double
// cannot hold. One past either end becomes a float. Floats come out in shortest round-trip form,
// plain up to 1e14 and with an exponent from 1e15 up or 1e-5 down. "-0" is the integer 0, while
// "-0.0" keeps its sign. 2.4e-324 lies below half the smallest subnormal and rounds to 0.0;
// 2.5e-324 lies above it and gives 5e-324. A number that rounds to infinity turns the whole cell
// back into text, as does a malformed one.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NormalForm,
    ::testing::Values(
        Case{"integers_keep_their_text", "[0,7,-12,9007199254740993]", "[0,7,-12,9007199254740993]"},
        Case{"minus_zero_integer", "[-0]", "[0]"},
        Case{"minus_zero_float", "[-0.0,-0e5]", "[-0.0,-0.0]"},
        Case{"float_with_zero_fraction", "[1.0,1.50]", "[1.0,1.5]"},
        Case{"exponents", "[1e5,1E+2,2e-3,1e14,1e15,1e21,1.5e300]",
             "[100000.0,100.0,0.002,100000000000000.0,1e+15,1e+21,1.5e+300]"},
        Case{"small_fractions", "[0.0001,0.00001,1e-7]", "[0.0001,1e-05,1e-07]"},
        Case{"shortest_round_trip", "[0.1,0.30000000000000004,1.7976931348623157e308]",
             "[0.1,0.30000000000000004,1.7976931348623157e+308]"},
        Case{"largest_unsigned", "[18446744073709551615]", "[18446744073709551615]"},
        Case{"past_unsigned_becomes_float", "[18446744073709551616]", "[1.8446744073709552e+19]"},
        Case{"smallest_signed", "[-9223372036854775808]", "[-9223372036854775808]"},
        Case{"below_signed_becomes_float", "[-9223372036854775809]", "[-9.223372036854776e+18]"},
        Case{"many_digits", "[123456789012345678901234567890]", "[1.2345678901234568e+29]"},
        Case{"underflow_to_zero", "[1e-400,-1e-400,2.4e-324]", "[0.0,-0.0,0.0]"},
        Case{"subnormal", "[4.9e-324,2.5e-324]", "[5e-324,5e-324]"},
        Case{"overflow_stays_text", "[1e400]", ""},
        Case{"rounding_to_infinity_stays_text", "[1.7976931348623159e308]", ""},
        Case{"huge_integer_stays_text", "[1" + std::string(400, '0') + "]", ""},
        Case{"leading_zero", "[01]", ""},
        Case{"bare_point", "[1.]", ""},
        Case{"leading_point", "[.5]", ""},
        Case{"plus_sign", "[+1]", ""},
        Case{"lone_minus", "[-]", ""},
        Case{"empty_exponent", "[1e]", ""},
        Case{"signed_empty_exponent", "[1e+]", ""},
        Case{"hex", "[0x10]", ""}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Strings, NormalForm,
    ::testing::Values(
        Case{"escapes_rewritten", R"(["\u0041\u00e9\/\u001F\u0000\"\\\b\f\n\r\t"])",
             "[\"A\xC3\xA9/\\u001f\\u0000\\\"\\\\\\b\\f\\n\\r\\t\"]"},
        Case{"short_escape_forms", R"(["\u0008\u0009\u000a\u000C\u000d\u0022\u005c"])",
             R"(["\b\t\n\f\r\"\\"])"},
        Case{"surrogate_pair", R"(["\uD83D\uDE00","\ud83d\ude00"])", "[\"\xF0\x9F\x98\x80\",\"\xF0\x9F\x98\x80\"]"},
        Case{"raw_non_ascii_and_delete_kept", "[\"\xD9\x85\xD8\xAF\xD9\x8A\xD8\xB1 \xF0\x9F\x98\x80 \x7F\"]",
             "[\"\xD9\x85\xD8\xAF\xD9\x8A\xD8\xB1 \xF0\x9F\x98\x80 \x7F\"]"},
        Case{"lone_high_surrogate", R"(["\uD800"])", ""},
        Case{"high_surrogate_then_other", R"(["\uD800\u0041"])", ""},
        Case{"lone_low_surrogate", R"(["\uDC00"])", ""},
        Case{"short_unicode_escape", R"(["\u12"])", ""},
        Case{"unknown_escape", R"(["\x41"])", ""},
        Case{"raw_tab", "[\"a\tb\"]", ""},
        Case{"raw_nul", std::string("[\"a\0b\"]", 7), ""},
        Case{"unclosed", R"(["abc])", ""},
        Case{"invalid_utf8", "[\"a\xFF\"]", ""},
        Case{"overlong_utf8", "[\"\xC0\x80\"]", ""},
        Case{"encoded_surrogate", "[\"\xED\xA0\x80\"]", ""},
        Case{"past_unicode", "[\"\xF4\x90\x80\x80\"]", ""},
        Case{"truncated_utf8", "[\"\xE2\x82\"]", ""}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Structure, NormalForm,
    ::testing::Values(
        Case{"members_put_in_byte_order", R"({"b":1,"a":{"d":[{"z":0,"y":1}],"c":2},"B":3,"":4})",
             R"({"":4,"B":3,"a":{"c":2,"d":[{"y":1,"z":0}]},"b":1})"},
        Case{"already_in_order", R"({"a":1,"b":[true,false,null]})", R"({"a":1,"b":[true,false,null]})"},
        Case{"later_duplicate_wins", R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
        Case{"duplicate_through_escape", R"({"a":1,"\u0061":2})", R"({"a":2})"},
        Case{"names_by_bytes_not_letters", "{\"\xC3\xA9\":1,\"z\":2,\"Z\":3,\"ab\":4,\"a\":5}",
             "{\"Z\":3,\"a\":5,\"ab\":4,\"z\":2,\"\xC3\xA9\":1}"},
        Case{"escaped_names_order_by_their_characters", R"({"a\n":1,"a":2,"a\u0000":3,"\"":4})",
             R"({"\"":4,"a":2,"a\u0000":3,"a\n":1})"},
        Case{"blanks_dropped", "{ \"b\" :\t[ 1 ,\r\n 2 ] , \"a\" : { } }", R"({"a":{},"b":[1,2]})"},
        Case{"empty_containers", "[[],{},[{}]]", "[[],{},[{}]]"},
        Case{"deep_arrays_128", nested("[", "]", 128), nested("[", "]", 128)},
        Case{"deep_arrays_129", nested("[", "]", 129), ""},
        Case{"deep_objects_128", nested("{\"a\":", "}", 127).insert(127 * 5, "{}"),
             nested("{\"a\":", "}", 127).insert(127 * 5, "{}")},
        Case{"deep_objects_129", nested("{\"a\":", "}", 128).insert(128 * 5, "[]"), ""},
        Case{"leading_blank", " [1]", ""},
        Case{"form_feed_is_no_blank", "[\f1]", ""},
        Case{"trailing_comma", "[1,]", ""},
        Case{"leading_comma", "[,1]", ""},
        Case{"object_trailing_comma", R"({"a":1,})", ""},
        Case{"name_without_value", R"({"a"})", ""},
        Case{"missing_value", R"({"a":})", ""},
        Case{"bare_name", "{a:1}", ""},
        Case{"number_name", "{1:1}", ""},
        Case{"missing_comma", "[1 2]", ""},
        Case{"two_values", "[1] [2]", ""},
        Case{"mismatched", "[1}", ""},
        Case{"unbalanced", "[[]", ""},
        Case{"extra_close", "[]]", ""},
        Case{"short_literal", "[tru]", ""},
        Case{"long_literal", "[truex]", ""},
        Case{"capital_literal", "[Null]", ""},
        Case{"comment", "[1/*x*/]", ""},
        Case{"letters", "[abc]", ""},
        Case{"single_bracket", "[", ""},
        Case{"empty", "", ""}),
    [](const auto& info) { return info.param.name; });

// Random JSON texts, half of them damaged afterwards, over names that collide
// (some only once their escapes are read), numbers of every form and nesting
// around the limit.
class RandomJson {
public:
    // The caller passes a fixed seed, so a failing text turns up again at the next run with the
    // same standard library.
    explicit RandomJson(unsigned seed) : rng_(seed) {}

    // max_depth_ has to be set before container(), which recurses through value() until that
    // level. deep() does its own nesting and ignores it. Before damage every text is one array or
    // object, well formed though perhaps with a number too large or nesting too deep.
    std::string text() {
        std::string s;
        if (chance(0.03)) {
            deep(s);
        } else {
            max_depth_ = pick(1, 5);
            container(s, 1);
        }
        if (chance(0.5)) damage(s);
        return s;
    }

private:
    // Both ends are included, and lo must not exceed hi; the callers see to that.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    template <class T>
    const T& one_of(const std::vector<T>& items) {
        // The list must not be empty, or pick would get the range 0 to -1. The result refers into
        // the list.
        return items[static_cast<std::size_t>(pick(0, static_cast<int>(items.size()) - 1))];
    }

    void blank(std::string& s) {
        static const std::vector<std::string> blanks{" ", "\n", "\t", "\r\n", "   "};
        if (chance(0.1)) s += one_of(blanks);
    }

    // Writes depth - 1 wrappers around "[1]" or "{}", so depth counts the innermost container too.
    // The range 126 to 130 falls on both sides of the limit: 128 is still JSON, 129 is text.
    void deep(std::string& s) {
        const int depth = pick(126, 130);
        const bool objects = chance(0.5);
        for (int i = 0; i < depth - 1; ++i) s += objects ? "{\"k\":" : "[";
        s += chance(0.5) ? "[1]" : "{}";
        for (int i = 0; i < depth - 1; ++i) s += objects ? "}" : "]";
    }

    // depth is the level of the container being written, 1 for the outermost. A count of 0 gives
    // an empty one. Up to six members drawn from sixteen spellings of names make duplicates
    // frequent.
    void container(std::string& s, int depth) {
        const bool object = chance(0.5);
        s += object ? '{' : '[';
        blank(s);
        const int count = pick(0, 6);
        for (int i = 0; i < count; ++i) {
            if (i) {
                s += ',';
                blank(s);
            }
            if (object) {
                name(s);
                blank(s);
                s += ':';
                blank(s);
            }
            value(s, depth);
            blank(s);
        }
        s += object ? '}' : ']';
    }

    // Of ten equal chances two go to numbers, three to strings, one to a literal and four to a
    // nested container. At max_depth_ those four become numbers as well, which ends the recursion.
    void value(std::string& s, int depth) {
        switch (pick(0, 9)) {
        case 0:
        case 1: number(s); break;
        case 2:
        case 3:
        case 4: string(s); break;
        case 5: s += one_of(std::vector<std::string>{"true", "false", "null"}); break;
        default:
            if (depth < max_depth_) container(s, depth + 1);
            else number(s);
        }
    }

    void name(std::string& s) {
        static const std::vector<std::string> names{
            "\"a\"", "\"b\"", "\"A\"", "\"ab\"", "\"\"", "\"\\u0061\"", "\"\\u0041\"", "\"a\\u0000\"", "\"a\\n\"",
            "\"\xC3\xA9\"", "\"\\u00e9\"", "\"\xD9\x85\"", "\"id\"", "\"\\\"\"", "\"z\"", "\"\\/\""};
        s += one_of(names);
    }

    void number(std::string& s) {
        static const std::vector<std::string> special{
            "-0", "-0.0", "0", "1e400", "-1e-400", "18446744073709551615", "18446744073709551616",
            "-9223372036854775808", "-9223372036854775809", "4.9e-324", "1.7976931348623157e308", "0.1", "1E5"};
        // Edge values get a share of their own, since random digits would hardly ever hit the
        // exact ends of the 64-bit range or the smallest subnormal.
        if (chance(0.2)) {
            s += one_of(special);
            return;
        }
        if (chance(0.3)) s += '-';
        // A zero stands alone as the integer part because JSON allows no leading zeros. Otherwise
        // a digit from 1 to 9 is followed by up to 24 more, enough to run past the 20 digits of
        // the largest unsigned value.
        if (chance(0.2)) {
            s += '0';
        } else {
            s += static_cast<char>('1' + pick(0, 8));
            for (int i = pick(0, 24); i > 0; --i) s += static_cast<char>('0' + pick(0, 9));
        }
        if (chance(0.4)) {
            s += '.';
            for (int i = pick(1, 18); i > 0; --i) s += static_cast<char>('0' + pick(0, 9));
        }
        if (chance(0.3)) {
            s += chance(0.5) ? 'e' : 'E';
            if (chance(0.5)) s += chance(0.5) ? '+' : '-';
            // At least one digit, as an empty exponent is no JSON. Three digits reach 999, so some
            // numbers overflow and their text must stay a string.
            for (int i = pick(1, 3); i > 0; --i) s += static_cast<char>('0' + pick(0, 9));
        }
    }

    // Each piece is already valid inside a JSON string, with quotes and backslashes escaped, so
    // broken strings come from damage() alone.
    void string(std::string& s) {
        static const std::vector<std::string> pieces{
            "a", "Z", " ", "\xD9\x85", "\xF0\x9F\x98\x80", "\x7F", "/", "\\n", "\\\"", "\\\\", "\\/", "\\b", "\\f",
            "\\r", "\\t", "\\u0041", "\\u00e9", "\\u001f", "\\u0000", "\\u0645", "\\uD83D\\uDE00", "\\ud83d\\ude00"};
        s += '"';
        for (int i = pick(0, 8); i > 0; --i) s += one_of(pieces);
        s += '"';
    }

    void damage(std::string& s) {
        static const std::vector<std::string> bits{
            ",", "]", "}", "[", "{", "\"", "\\", ":", " ", "\x01", "\t", "\xFF", "\xC3", "\xED\xA0\x80",
            "\\u", "\\uD800", "0", "-", "e", ".", "tru", "/*"};
        // The size test also keeps the pick below valid: with three bytes it is pick(1, 1), while
        // "[]" has nothing between its brackets and stays as it is. It is tested before each round
        // because an erase may have shortened the text.
        for (int n = pick(1, 2); n > 0 && s.size() > 2; --n) {
            // Inside the first and last byte, so most damaged texts still look like JSON.
            const auto at = static_cast<std::size_t>(pick(1, static_cast<int>(s.size()) - 2));
            switch (pick(0, 2)) {
            case 0: s.erase(at, 1); break;
            case 1: s.insert(at, one_of(bits)); break;
            default: s.replace(at, 1, one_of(bits)); break;
            }
        }
    }

    std::mt19937 rng_;
    // The deepest level container() may open for the current text; text() draws it anew for each
    // one that deep() does not write.
    int max_depth_ = 1;
};

TEST_F(JsonText, RandomTextsMatchTheDocumentWriter) {
    RandomJson random(20240601);
    // The outcome shows in the first byte: an accepted container starts with a bracket or brace, a
    // text kept as a string with a quote. damage() leaves the first byte alone, so each text opens
    // like JSON.
    int parsed = 0, kept_as_text = 0;
    for (int i = 0; i < 5000; ++i) {
        const std::string text = random.text();
        const auto read = cell.read(text);
        ASSERT_EQ(read.streamed, read.document) << "text: " << as_string(text);
        (read.streamed.starts_with('"') ? kept_as_text : parsed) += 1;
    }
    // Both outcomes must be well represented, or the comparison proves little.
    EXPECT_GT(parsed, 1500);
    EXPECT_GT(kept_as_text, 1500);
}

// Long plain runs (read eight bytes at a time) broken by every kind of byte
// that needs care; every third text in brackets, so it is tried as JSON first.
TEST_F(JsonText, RandomPlainTextsMatchTheDocumentWriter) {
    static const std::vector<std::string> pieces{
        "abcdefghijkl", "0123456789", " ", "\"", "\\", "\x01", "\x1F", "\x7F", "\t", "/", "\xD9\x85",
        "\xF0\x9F\x98\x80", "\xFF", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xF0\x9F\x98", "\xC0\x80", "\\u0041", "\\n"};
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1), count(0, 12);
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        for (std::size_t n = count(rng); n > 0; --n) text += pieces[piece(rng)];
        if (i % 3 == 0) text = "[\"" + text + "\"]";
        const auto read = cell.read(text);
        ASSERT_EQ(read.streamed, read.document) << "text: " << as_string(text);
    }
}

// Both refused texts go wrong late, after a member and a number have been read, one by ending
// early and one by a trailing comma. Anything written up to then must be taken back, leaving
// "head" alone.
TEST(JsonTextAppend, LeavesTheBufferAsItWasWhenTheTextIsNoJson) {
    std::string out = "head";
    EXPECT_FALSE(append_json_container(out, R"({"b":1,"a":[1e5,)", MAX_JSON_DEPTH));
    EXPECT_FALSE(append_json_container(out, R"({"b":1,"a":[1e5,]})", MAX_JSON_DEPTH));
    EXPECT_EQ(out, "head");
    EXPECT_TRUE(append_json_container(out, R"({"b":1,"a":[1e5,2]})", MAX_JSON_DEPTH));
    EXPECT_EQ(out, R"(head{"a":[100000.0,2],"b":1})");
}

// Each "1e14" of four bytes grows to seventeen, so 10001 bytes of input become 36001 of output. A
// buffer sized by the input would be too small.
TEST(JsonTextAppend, GrowsTheBufferForNumbersWrittenLongerThanRead) {
    std::string text = "[";
    for (int i = 0; i < 2000; ++i) text += i ? ",1e14" : "1e14";
    text += ']';
    std::string expected = "[";
    for (int i = 0; i < 2000; ++i) expected += i ? ",100000000000000.0" : "100000000000000.0";
    expected += ']';
    std::string out;
    ASSERT_TRUE(append_json_container(out, text, MAX_JSON_DEPTH));
    // Compared as a bool so that a failure prints the first 200 characters, not two strings of
    // 36001.
    EXPECT_TRUE(out == expected) << out.substr(0, 200);
}

}  // namespace
}  // namespace zelvora::db
