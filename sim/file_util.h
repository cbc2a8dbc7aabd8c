// Small file helpers of the emulator's state folder.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& out, std::string* error);
// Writes a temporary file next to `path`, flushes it and renames it over `path`.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error);

// The state folder's generation number from its file at `path`: 0 when there is no file; false
// with the reason when the file holds anything but a decimal number (surrounding blanks aside).
[[nodiscard]] bool ReadGenerationFile(const std::string& path, uint64_t& out, std::string* error);

// A refusal of the state folder, with the way out: the demo starts again from its scenario.
[[nodiscard]] std::string StateFolderRefusal(const std::string& why);

}  // namespace sim
