// The raw sector access of the controller module: the transport's own. Code above the transport
// writes a sector only through a board its check made (ops::CheckedBoard); only the transport's
// sources (and its tests) are built with QUILLON_TRANSPORT_INTERNAL.
#pragma once

#if !defined(QUILLON_TRANSPORT_INTERNAL)
#error "transport/internal/ is the transport's own: a sector is written only through a checked board (transport/operation_access.h)"
#endif

#include <cstdint>

#include "platform/drive.h"

[[nodiscard]] bool WriteRawSector(platform::Drive* handle, int64_t byteOffset, const void* buffer, uint32_t length);
[[nodiscard]] bool ReadRawSector(platform::Drive* handle, int64_t byteOffset, void* buffer, uint32_t length);
