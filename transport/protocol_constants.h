// Constants of the mailbox protocol that the controller firmware and the manager must share.
//
// These are the values of our controller emulator (sim/). A real controller needs its own
// firmware's values here; nothing else in the tree depends on the particular numbers, only on
// them being the same on both ends of the channel.
#pragma once

#include <array>
#include <cstdint>

namespace protocol {

// Word 0 of every request sector (little-endian "KRC5").
inline constexpr uint32_t kCommandSignature = 0x3543524Bu;

// Starting value of the CRC register; the scrambler's state register starts from the same value.
inline constexpr uint32_t kCrcSeed = 0x5A17C3E9u;
inline constexpr uint32_t kScramblerSeed = kCrcSeed;

// CRC-32 generator (most significant bit first, no reflection, no final XOR).
inline constexpr uint32_t kCrcPolynomial = 0x04C11DB7u;

// Scrambler output: mask bit k is state bit kScramblerPermutation[k].
inline constexpr std::array<uint8_t, 32> kScramblerPermutation = {
    7, 20, 1, 14, 27, 8, 21, 2, 15, 28, 9, 22, 3, 16, 29, 10,
    23, 4, 17, 30, 11, 24, 5, 18, 31, 12, 25, 6, 19, 0, 13, 26,
};

// Scrambler state update: new state bit i is the XOR (parity) of the old state bits selected by
// kScramblerStateTaps[i]. The map is eleven steps of the maximal-length Galois register
// x^32 + x^22 + x^2 + x + 1; it is invertible and of maximal order, so a non-zero state never
// becomes zero and the mask sequence only repeats after 2^32 - 1 words.
inline constexpr std::array<uint32_t, 32> kScramblerStateTaps = {
    0x80200000u, 0x80600000u, 0x80E00000u, 0x01C00000u, 0x03800000u, 0x07000000u, 0x0E000000u, 0x1C000000u,
    0x38000000u, 0x70000000u, 0xE0000000u, 0xC0000001u, 0x80000002u, 0x00000004u, 0x00000008u, 0x00000010u,
    0x00000020u, 0x00000040u, 0x00000080u, 0x00000100u, 0x00000200u, 0x00000400u, 0x80200800u, 0x00401000u,
    0x00802000u, 0x01004000u, 0x02008000u, 0x04010000u, 0x08020000u, 0x10040000u, 0x20080000u, 0x40100000u,
};

// Knock sectors: word 0 is the guard, word 1 the mode word of knock mode 0, 1, 2 or 3.
inline constexpr uint32_t kKnockGuard = 0x4B4E434Bu;
inline constexpr std::array<uint32_t, 4> kKnockModeWords = {
    0x9E3779B1u, 0x7F4A7C15u, 0xC2B2AE3Du, 0x27D4EB2Fu,
};
// The order in which the knock sequence sends the modes; the firmware opens the channel when it
// has seen them in this order.
inline constexpr std::array<uint8_t, 4> kKnockSequence = {2, 3, 0, 1};

// Request sector layout.
inline constexpr uint32_t kSectorBytes = 512;
inline constexpr uint32_t kCrcWordCount = 127;       // bytes 0 to 507
inline constexpr uint32_t kCrcOffset = 508;
inline constexpr uint32_t kTrailerWordOffset = 506;  // u16: 0 for (1,1), 10 otherwise
inline constexpr uint8_t kRequestMarker = 0xFF;      // byte 11 of a request

// Answer status byte (offset 11): 0 = carried out. The emulator's other values:
inline constexpr uint8_t kStatusDone = 0x00;
inline constexpr uint8_t kStatusFailed = 0x01;
inline constexpr uint8_t kStatusBadArgument = 0x02;
inline constexpr uint8_t kStatusUnknownCommand = 0xFE;

// Firmware image format: the fixed identification fields an image for these controllers carries.
inline constexpr uint16_t kFirmwareHeaderId = 0x5AA5;      // u16 at image offset 0
inline constexpr uint8_t kFirmwareHeaderIdByte = 0x5C;     // image offset 3
inline constexpr uint8_t kFirmwareInterfaceId = 0x1A;      // image offset 7
inline constexpr uint8_t kFirmwareInterfaceId2 = 0x3B;     // image offset 11

}  // namespace protocol
