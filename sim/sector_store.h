// Sparse 512-byte sector store: a disk of any size costs only the sectors written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace sim {

class SectorStore {
public:
    using Sector = std::array<uint8_t, 512>;

    // Unwritten sectors read as zeros.
    void Read(uint64_t lba, uint8_t* out) const;
    void Write(uint64_t lba, const uint8_t* in);
    [[nodiscard]] bool Contains(uint64_t lba) const { return sectors_.count(lba) != 0; }
    [[nodiscard]] size_t SectorCount() const { return sectors_.size(); }
    void Clear() { sectors_.clear(); }
    [[nodiscard]] const std::unordered_map<uint64_t, Sector>& Sectors() const { return sectors_; }

    // Binary file of (u64 LBA, 512 bytes) records; Save is atomic (temporary file + rename).
    [[nodiscard]] bool Save(const std::string& path, std::string* error) const;
    [[nodiscard]] bool Load(const std::string& path, std::string* error);

private:
    std::unordered_map<uint64_t, Sector> sectors_;
};

}  // namespace sim
