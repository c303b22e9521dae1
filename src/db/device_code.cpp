/*
 * Turns the machine id into a short code a person can read out: the id is the HMAC-SHA-256 key,
 * the application identifier is the message, and the first 10 digest bytes become 16 base32
 * symbols in groups of four.
 */
#include "db/device_code.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "common/os_error.h"

namespace zelvora::db {

std::string device_code_from_machine_id(const std::string& machine_id) {
    // Application-specific: the raw machine id never leaves the machine.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), machine_id.data(), static_cast<int>(machine_id.size()),
         reinterpret_cast<const unsigned char*>(DEVICE_CODE_APP_ID), std::strlen(DEVICE_CODE_APP_ID), digest, &size);

    // Crockford base32 (no I, L, O, U): easy to read aloud and type.
    static constexpr char ALPHABET[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    std::string code;
    std::uint32_t buffer = 0;
    int bits = 0;
    // Ten bytes are 80 bits, exactly 16 symbols, so nothing is left over. Bytes FF 00 start the
    // code "ZW0": 11111, 11100, 00000, with one bit carried on. The mask drops old high bits still
    // in buffer.
    for (int i = 0; i < 10; ++i) {
        buffer = (buffer << 8) | digest[i];
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            if (!code.empty() && (code.size() + 1) % 5 == 0) code += '-';
            code += ALPHABET[(buffer >> bits) & 0x1F];
        }
    }
    return code;
}

Result<std::string> machine_device_code(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return fail("Cannot read " + file.string() + ": " + os_error_text(errno));
    std::ostringstream content;
    content << in.rdbuf();
    std::string id = content.str();
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
    if (id.empty()) return fail("Empty machine id in " + file.string());
    return device_code_from_machine_id(id);
}

Result<std::string> machine_device_code() {
    // An empty first file counts as a failure, so the second is tried; if both fail, the first
    // file's error is the one answered.
    auto primary = machine_device_code("/etc/machine-id");
    if (primary) return primary;
    auto fallback = machine_device_code("/var/lib/dbus/machine-id");
    if (fallback) return fallback;
    return primary;
}

}  // namespace zelvora::db
