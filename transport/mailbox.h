// The mailbox sector of a disk, chosen from its partition table.
#pragma once

#include <cstdint>

#include "platform/drive.h"

// Always above 10; 39 when the layout is unreadable or unknown. Uses the module's partition
// sector scratch.
[[nodiscard]] int32_t FindMailboxSector(platform::Drive* handle);
