// The firmware's check of a request sector's fixed bytes before it carries the command out: the
// reserved byte, the trailer word, the argument bytes each command must carry and the fixed
// bytes of the blocks inside (3,4), (2,3) and (4,1). A request that fails is answered with
// kStatusMalformedRequest and the reason is logged, so that a host that lays out a byte wrong
// fails its exchange instead of being served.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// The answer status of a request whose fixed bytes are wrong.
inline constexpr uint8_t kStatusMalformedRequest = 0x4D;  // apart from every status a handler gives

// Empty when the descrambled request sector is well formed; else what is wrong, as a sentence
// naming the request offset ("byte 16 (repeated port) is 3, byte 12 is 4").
[[nodiscard]] std::string MalformedRequest(const uint8_t plain[512]);

}  // namespace sim
