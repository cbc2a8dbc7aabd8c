/*
 * Keeps written sectors in a hash map keyed by LBA, and turns that map into a run of 520-byte
 * records and back.
 */
#include "sim/sector_store.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "sim/file_util.h"

namespace sim {

void SectorStore::Read(uint64_t lba, uint8_t* out) const
{
    const auto it = sectors_.find(lba);
    if (it == sectors_.end())
        std::memset(out, 0, 512);
    else
        std::memcpy(out, it->second.data(), 512);
}

void SectorStore::Write(uint64_t lba, const uint8_t* in)
{
    // The first write to an LBA creates its entry here; a later one overwrites it.
    Sector& sector = sectors_[lba];
    std::memcpy(sector.data(), in, 512);
}

bool SectorStore::Save(const std::string& path, std::string* error) const
{
    std::string bytes;
    bytes.reserve(sectors_.size() * 520);
    for (const auto& [lba, sector] : sectors_) {
        char header[8];
        // Low byte first whatever the host's byte order: LBA 0x0102 is stored as 02 01 and six
        // zero bytes.
        for (int i = 0; i < 8; ++i)
            header[i] = static_cast<char>((lba >> (8 * i)) & 0xFF);
        bytes.append(header, 8);
        bytes.append(reinterpret_cast<const char*>(sector.data()), 512);
    }
    return WriteFileAtomically(path, bytes, error);
}

bool SectorStore::Load(const std::string& path, std::string* error)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    // An empty file passes this test and loads as an empty store.
    if (bytes.size() % 520 != 0) {
        if (error != nullptr)
            *error = path + ": not a sector file (size " + std::to_string(bytes.size()) + ")";
        return false;
    }
    std::unordered_map<uint64_t, Sector> loaded;
    for (size_t at = 0; at < bytes.size(); at += 520) {
        uint64_t lba = 0;
        // The inner cast to uint8_t keeps a byte of 0x80 or more from sign-extending over the
        // higher bits.
        for (int i = 0; i < 8; ++i)
            lba |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)])) << (8 * i);
        // If an LBA occurs twice, the later record wins.
        Sector& sector = loaded[lba];
        std::memcpy(sector.data(), bytes.data() + at + 8, 512);
    }
    sectors_ = std::move(loaded);
    return true;
}

}  // namespace sim
