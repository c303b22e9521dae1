#pragma once
// This machine's identifier for owner-PIN recovery codes.

#include <filesystem>
#include <string>

#include "common/result.h"

namespace zelvora::db {

// Application identifier mixed into the device code.
inline constexpr const char* DEVICE_CODE_APP_ID = "com.norvixlabs.zelvora";

// SHA-256 of the machine id and the application identifier, shown as
// "XXXX-XXXX-XXXX-XXXX" (Crockford base32 of the first 10 bytes); stable across starts.
std::string device_code_from_machine_id(const std::string& machine_id);

// device_code_from_machine_id of /etc/machine-id (else /var/lib/dbus/machine-id).
Result<std::string> machine_device_code();

// The same, reading the machine id from `file` (for tests and other layouts).
Result<std::string> machine_device_code(const std::filesystem::path& file);

}  // namespace zelvora::db
