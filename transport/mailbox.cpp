/*
 * Picks a disk's mailbox sector by handing the codec a callback that reads raw sectors through the
 * drive handle.
 */
#include "transport/mailbox.h"

#include "transport/codec.h"
#include "transport/internal/raw_sector_io.h"
#include "transport/module_state.h"
#include "transport/sector_io.h"

int32_t FindMailboxSector(platform::Drive* handle)
{
    const protocol::SectorReader read = [handle](uint64_t lba, uint8_t* out) {
        // Overwritten on each read, so it keeps the last sector read, not necessarily the one
        // returned; LBA 2 gives 1024.
        g_transport.mailboxOffset = static_cast<int64_t>(lba) * 512;
        return ReadRawSector(handle, g_transport.mailboxOffset, out, 512);
    };
    return protocol::MailboxLbaFromLayout(read, g_transport.partitionSectors);
}
