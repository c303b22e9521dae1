/*
 * Checks the verification of update packages against minisign signatures, with keys and signatures
 * made at run time by TestSigner. Each table case gets a fresh Fixture, lets its prepare function
 * build the signature field and perhaps damage the package or the key setting, and then hands all
 * three to verify_package. An empty expected error means the package must verify; otherwise the
 * error must contain the given text. Smaller tests cover the parsing of the key setting and the
 * base64 decoder.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/tests/updater_test_support.h"
#include "app/updater_minisign.h"
#include "common/base64.h"

namespace zelvora::app::updater {
namespace {

using testing::as_bytes;
using testing::TestSigner;
using testing::to_base64;

// The bytes are in file order, and key_id_text prints them last byte first, as 8877665544332211.
constexpr KeyId kKeyId{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
// Differs from kKeyId in the first byte only, so just the last two digits of the printed
// identifier change, from 11 to 99.
constexpr KeyId kOtherKeyId{0x99, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
// The literal is split because a hex escape takes every hex digit that follows: written in one
// piece, the E of ELF would become part of it.
const std::string kPackage = "\x7f" "ELF new program build 1.4.0\n";

// Replaces the line `index` of a signature file.
std::string with_line(const std::string& file, std::size_t index, const std::string& line) {
    // The file must end with a line break, as signature_file writes it. Without one, find returns
    // npos, end + 1 wraps to 0 and the loop would start over.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < file.size()) {
        std::size_t end = file.find('\n', start);
        lines.push_back(file.substr(start, end - start));
        start = end + 1;
    }
    // Indexes count from 0: untrusted comment, signature, trusted comment, global signature. at()
    // throws if the line does not exist.
    lines.at(index) = line;
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

TestSigner::SignOptions legacy() {
    TestSigner::SignOptions options;
    options.prehashed = false;
    return options;
}

// Only the written identifier changes; the signature is still made with the signer's own key.
TestSigner::SignOptions claiming(KeyId id) {
    TestSigner::SignOptions options;
    options.claimed_key_id = id;
    return options;
}

// Members are initialised in the order of declaration, so signer must stay above key_setting,
// which is built from it.
struct Fixture {
    TestSigner signer{kKeyId};
    TestSigner stranger{kKeyId};  // another key claiming the same identifier
    std::string package = kPackage;
    std::string key_setting = signer.public_key_setting();
};

struct VerifyCase {
    const char* name;
    // Builds the manifest's signature field; may change the package or the key.
    std::function<std::string(Fixture&)> prepare;
    const char* expected_error;  // empty: verifies
};

void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

class MinisignVerify : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(MinisignVerify, Table) {
    Fixture f;
    // Must run before verify_package reads the fixture, since prepare may change the package and
    // the key setting.
    std::string signature = GetParam().prepare(f);
    auto result = verify_package(as_bytes(f.package), signature, f.key_setting);
    std::string expected = GetParam().expected_error;
    if (expected.empty()) {
        EXPECT_TRUE(result.ok()) << result.error();
    } else {
        ASSERT_FALSE(result.ok());
        // Looks for a part of the message, because some table entries, such as "expected four
        // lines, found 3", give only its distinctive piece.
        EXPECT_NE(result.error().find(expected), std::string::npos) << result.error();
    }
}

const VerifyCase kVerifyCases[] = {
    {"PrehashedValid", [](Fixture& f) { return f.signer.manifest_signature(f.package); }, ""},
    {"LegacyValid",
     [](Fixture& f) {
         // Goes through signature_file because manifest_signature offers no options and signs the
         // prehashed form.
         return to_base64(f.signer.signature_file(f.package, legacy()));
     },
     ""},
    {"EmptyPackageSigned",
     [](Fixture& f) {
         f.package.clear();
         return f.signer.manifest_signature(f.package);
     },
     ""},
    {"CrLfLineEnds",
     [](Fixture& f) {
         std::string file = f.signer.signature_file(f.package), out;
         for (char c : file) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return to_base64(out);
     },
     ""},
    {"TamperedPackage",
     [](Fixture& f) {
         std::string signature = f.signer.manifest_signature(f.package);
         // Changed after signing, so the signature belongs to the old bytes. One flipped bit,
         // turning the n of "new" into o, must be enough.
         f.package[5] ^= 0x01;
         return signature;
     },
     "The update package does not match its signature"},
    {"TamperedLegacyPackage",
     [](Fixture& f) {
         std::string signature = to_base64(f.signer.signature_file(f.package, legacy()));
         f.package += "!";
         return signature;
     },
     "The update package does not match its signature"},
    {"TamperedTrustedComment",
     [](Fixture& f) {
         std::string file = f.signer.signature_file(f.package);
         return to_base64(with_line(file, 2, "trusted comment: timestamp:1767225600\tfile:other"));
     },
     "The trusted comment of the update signature does not verify"},
    {"WrongKeyId",
     [](Fixture& f) {
         return to_base64(f.signer.signature_file(f.package, claiming(kOtherKeyId)));
     },
     "The update was signed with another key (key id 8877665544332299, expected 8877665544332211)"},
    {"WrongKey", [](Fixture& f) { return f.stranger.manifest_signature(f.package); },
     "The update package does not match its signature"},
    {"SignatureNotBase64", [](Fixture&) { return std::string("untrusted comment: raw text"); },
     "The update signature is not valid base64"},
    {"SignatureEmpty", [](Fixture&) { return std::string(""); }, "The update carries no signature"},
    {"SignatureThreeLines",
     [](Fixture& f) {
         std::string file = f.signer.signature_file(f.package);
         // The search starts at size - 2 to step over the final line break, so it finds the one
         // ending the third line. Cutting just after it leaves three complete lines.
         return to_base64(file.substr(0, file.rfind('\n', file.size() - 2) + 1));
     },
     "expected four lines, found 3"},
    {"SignatureWithoutUntrustedComment",
     [](Fixture& f) { return to_base64(with_line(f.signer.signature_file(f.package), 0, "comment: x")); },
     "the untrusted comment is missing"},
    {"SignatureWithoutTrustedComment",
     [](Fixture& f) {
         return to_base64(with_line(f.signer.signature_file(f.package), 2, "timestamp:1767225600"));
     },
     "the trusted comment is missing"},
    {"SignatureLineTooShort",
     [](Fixture& f) {
         // Decodes to 15 bytes, where a signature line has 74: 2 for the algorithm, 8 for the
         // identifier and 64 for the signature.
         return to_base64(with_line(f.signer.signature_file(f.package), 1, to_base64("ED12345678short")));
     },
     "the signature line is not valid"},
    {"GlobalSignatureTooShort",
     [](Fixture& f) { return to_base64(with_line(f.signer.signature_file(f.package), 3, to_base64("x"))); },
     "the trusted comment's signature is not valid"},
    {"UnknownAlgorithm",
     [](Fixture& f) {
         // Has the full 74 bytes, so the length is not what fails. The identifier is not the
         // signer's either, so the expected message also requires the algorithm to be checked
         // before the identifier.
         std::string line = "Ex" + std::string(8, '\x11') + std::string(64, '\0');
         return to_base64(with_line(f.signer.signature_file(f.package), 1, to_base64(line)));
     },
     "unsupported signature algorithm"},
    {"KeyNotSet",
     [](Fixture& f) {
         f.key_setting = "";
         return f.signer.manifest_signature(f.package);
     },
     "The updater public key is not set"},
    {"KeyNotBase64",
     [](Fixture& f) {
         f.key_setting = "not a key!";
         return f.signer.manifest_signature(f.package);
     },
     "The updater public key is not valid base64"},
    {"KeyLineWithoutFile",
     [](Fixture& f) {
         // The bare key line instead of the whole file.
         std::string file = f.signer.public_key_file();
         // The setting is still valid base64, but what it decodes to lacks the comment line.
         f.key_setting = to_base64(file.substr(file.find('\n') + 1));
         return f.signer.manifest_signature(f.package);
     },
     "The updater public key is not a minisign public key file"},
    {"KeyOtherAlgorithm",
     [](Fixture& f) {
         // Has the 42 bytes of a real key line, 2 + 8 + 32, so only the algorithm letters are
         // wrong. Key files say "Ed" even when the signatures made with the key say "ED".
         std::string line = "ED" + std::string(40, '\x01');
         f.key_setting = to_base64("untrusted comment: minisign public key 0101010101010101\n" + to_base64(line) +
                                   "\n");
         return f.signer.manifest_signature(f.package);
     },
     "The updater public key uses an unsupported signature algorithm"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MinisignVerify, ::testing::ValuesIn(kVerifyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MinisignKey, ReadsIdentifierAndKeyFromTheSetting) {
    TestSigner signer(kKeyId);
    auto key = parse_public_key_setting(signer.public_key_setting());
    ASSERT_TRUE(key.ok()) << key.error();
    EXPECT_EQ(key.value().key_id, kKeyId);
    EXPECT_EQ(key_id_text(kKeyId), "8877665544332211");
    // The setting is 152 characters: two lines of the public-key file.
    EXPECT_EQ(signer.public_key_setting().size(), 152u);
}

struct Base64Case {
    const char* text;
    std::optional<std::string> decoded;
};

class MinisignBase64 : public ::testing::TestWithParam<Base64Case> {};

TEST_P(MinisignBase64, Table) {
    auto decoded = decode_base64(GetParam().text);
    // Stops the test when only one side has a value, so the expected text can be dereferenced
    // below without a check of its own.
    ASSERT_EQ(decoded.has_value(), GetParam().decoded.has_value()) << GetParam().text;
    if (decoded) {
        EXPECT_EQ(testing::as_text(*decoded), *GetParam().decoded);
    }
}

// Blanks around the text are tolerated but not inside it. Padding is required and may stand only
// at the end, and empty text counts as a failure, not as zero bytes.
INSTANTIATE_TEST_SUITE_P(Table, MinisignBase64,
                         ::testing::Values(Base64Case{"Wmx2b3JhIQ==", "Zlvora!"}, Base64Case{"Wmx2b3Jh", "Zlvora"},
                                           Base64Case{"Wmx2b3JhIQ", std::nullopt},
                                           Base64Case{" Wmx2b3JhIQ==\n", "Zlvora!"},
                                           Base64Case{"Wmx2b3Jh+/8=", std::string("Zlvora\xfb\xff")},
                                           Base64Case{"Wmx2b3Jh-_8=", std::nullopt},  // URL-safe alphabet
                                           Base64Case{"Wm=2", std::nullopt}, Base64Case{"W===", std::nullopt},
                                           Base64Case{"Wmx 2", std::nullopt}, Base64Case{"", std::nullopt}));

}  // namespace
}  // namespace zelvora::app::updater
