// Small file helpers of the emulator's state folder.
#pragma once

#include <string>

namespace sim {

[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& out, std::string* error);
// Writes a temporary file next to `path`, flushes it and renames it over `path`.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace sim
