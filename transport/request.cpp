/*
 * Connects the protocol codec to the module state: requests take their signature and option byte
 * from g_transport, the CRC table is kept there, and the first byte of each checked answer is
 * stored there. The signature must therefore be set before a request is built.
 */
#include "transport/request.h"

#include <cstring>

#include "transport/codec.h"
#include "transport/module_state.h"

void SetCommandSignature(uint32_t signature) { g_transport.commandSignature = signature; }

void BuildCrcTable()
{
    const auto& table = protocol::CrcTable();
    std::memcpy(g_transport.crcTable, table.data(), sizeof(g_transport.crcTable));
    g_transport.crcTableBuilt = true;
}

uint32_t ComputeSectorCrc(const uint32_t* words, int count)
{
    if (!g_transport.crcTableBuilt)
        BuildCrcTable();
    // Empty input yields the seed, the CRC of no words.
    if (words == nullptr || count <= 0)
        return protocol::kCrcSeed;
    return protocol::WordsCrc(reinterpret_cast<const uint8_t*>(words), static_cast<uint32_t>(count),
                              g_transport.crcTable);
}

void BuildRequestSector(uint32_t tag, uint8_t* sector, uint32_t size, const uint8_t* command, uint32_t length)
{
    // Returns silently with the sector untouched, so the caller must pass a full sector.
    if (sector == nullptr || size < protocol::kSectorBytes || command == nullptr)
        return;
    protocol::BuildRequest(g_transport.commandSignature, tag, g_transport.configOptionByte, sector, command, length);
}

void ScrambleSector(const uint32_t* in, uint32_t* out, uint32_t byteCount)
{
    protocol::Scramble(reinterpret_cast<const uint8_t*>(in), reinterpret_cast<uint8_t*>(out), byteCount);
}

bool CheckResponseSector(const uint8_t* answer, uint32_t tag, const uint8_t command[2], void* out, uint32_t outSize)
{
    if (answer == nullptr || command == nullptr) {
        // Cleared so that stale data cannot pass for an answer.
        if (out != nullptr && outSize > 0)
            std::memset(out, 0, outSize);
        return false;
    }
    // Stored before the check, so it is available for rejected answers too.
    g_transport.lastAnswerByte = answer[0];
    return protocol::CheckAnswer(answer, tag, command, out, outSize);
}
