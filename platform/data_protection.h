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

// Why the key could not be used, for telling the user what to do about it.
enum class KeyFileProblem {
    None,          // the key was read or made
    NoLocation,    // no key file name (neither XDG_CONFIG_HOME nor HOME is set)
    Missing,       // there is no key file (a protected value cannot be read then)
    CannotCreate,  // there is none and it could not be made (`error`)
    NotRegular,    // the name holds something other than a regular file
    OtherOwner,    // the file belongs to another user (`owner`)
    OpenToOthers,  // others than its owner may read or write it (`mode`)
    WrongSize,     // it does not hold exactly one key
    Unreadable,    // it cannot be opened or read (`error`)
};

struct KeyFileState {
    KeyFileProblem problem = KeyFileProblem::None;
    std::string path;
    unsigned mode = 0;   // permission bits of the file
    unsigned owner = 0;  // its owner's uid
    int error = 0;       // errno of the failed call
};

// What the last ProtectData or UnprotectData of this process found of the key (problem None when
// it used the key, or needed none).
[[nodiscard]] KeyFileState LastKeyFileState();

// True when the value carries the magic of a protected value.
[[nodiscard]] bool IsProtectedData(const Bytes& data);

}  // namespace platform
