// Request and answer sectors over the module state (signature, CRC table, last answer byte).
#pragma once

#include <cstdint>

void SetCommandSignature(uint32_t signature);
void BuildRequestSector(uint32_t tag, uint8_t* sector, uint32_t size, const uint8_t* command, uint32_t length);
void BuildCrcTable();
[[nodiscard]] uint32_t ComputeSectorCrc(const uint32_t* words, int count);
void ScrambleSector(const uint32_t* in, uint32_t* out, uint32_t byteCount);
[[nodiscard]] bool CheckResponseSector(const uint8_t* answer, uint32_t tag, const uint8_t command[2], void* out,
                                       uint32_t outSize);
