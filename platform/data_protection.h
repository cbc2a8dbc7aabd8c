// Protection of small secrets stored in settings files (the mail password), in place of the
// operating system's data-protection service: AES-256-GCM under a random key kept in a file of
// the user's own (mode 0600, created on first use). A protected value is versioned:
//   magic (4 bytes: 00 'Q' 'D' 'P'), version (1), nonce (12), ciphertext, tag (16).
// The magic starts with a zero byte, which no plain stored password begins with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using Bytes = std::vector<uint8_t>;

// The key file; empty (the default) means "$XDG_CONFIG_HOME/quillon/data-protection.key", or
// "~/.config/quillon/..." without XDG_CONFIG_HOME. Tests set their own.
void SetDataProtectionKeyFile(const std::string& path);
[[nodiscard]] std::string DataProtectionKeyFile();

// Encrypts `plain` under the key (made on first use); false when the key cannot be had or made.
bool ProtectData(const Bytes& plain, Bytes* protectedData);

enum class UnprotectResult {
    Ok,         // `plain` holds the secret
    NotProtected,  // the value does not carry the magic: it is some other (plain) form
    Failed,     // it carries the magic but cannot be decrypted here (another key, damaged, no key)
};
UnprotectResult UnprotectData(const Bytes& protectedData, Bytes* plain);

// True when the value carries the magic of a protected value.
[[nodiscard]] bool IsProtectedData(const Bytes& data);

}  // namespace platform
