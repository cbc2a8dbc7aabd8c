#include "transport/exchange.h"

#include <cstring>

#include "platform/clock.h"
#include "transport/codec.h"
#include "transport/mailbox.h"
#include "transport/module_state.h"
#include "transport/request.h"
#include "transport/sector_io.h"

bool WriteRequestSector(platform::Drive* handle, int64_t byteOffset, uint32_t tag, const uint8_t* command,
                        uint32_t length)
{
    alignas(4) uint8_t sector[512];
    BuildRequestSector(tag, sector, sizeof(sector), command, length);
    protocol::Scramble(sector, sector, sizeof(sector));
    return WriteRawSector(handle, byteOffset, sector, sizeof(sector));
}

bool ReadResponseSector(platform::Drive* handle, int64_t byteOffset, uint32_t tag, const uint8_t command[2],
                        void* answer, uint32_t answerSize)
{
    alignas(4) uint8_t sector[512];
    if (!ReadRawSector(handle, byteOffset, sector, sizeof(sector))) {
        if (answer != nullptr && answerSize > 0)
            std::memset(answer, 0, answerSize);
        return false;
    }
    protocol::Scramble(sector, sector, sizeof(sector));
    return CheckResponseSector(sector, tag, command, answer, answerSize);
}

uint32_t KnockSectorChecksum(const uint32_t* sector, uint32_t byteCount)
{
    if (sector == nullptr)
        return 0;
    return protocol::KnockChecksum(reinterpret_cast<const uint8_t*>(sector), byteCount);
}

void WriteKnockSector(platform::Drive* handle, int64_t byteOffset, uint8_t mode)
{
    alignas(4) uint8_t sector[512];
    protocol::BuildKnock(mode, sector);
    (void)WriteRawSector(handle, byteOffset, sector, sizeof(sector));
}

uint32_t AdvanceCommandTag()
{
    const uint32_t previous = g_transport.commandTag;
    g_transport.commandTag = previous >= 0x7FFFFFFFu ? 1u : previous + 1u;
    return previous;
}

bool ExchangeCommand(platform::Drive* handle, int64_t byteOffset, uint32_t tag, const uint8_t* command,
                     uint32_t length, void* answer, uint32_t answerSize)
{
    if (handle == nullptr || command == nullptr || length < 2)
        return false;
    (void)AdvanceCommandTag();
    const bool writeOnly = command[0] == 3 && command[1] == 4;
    for (int attempt = 0; attempt < kExchangeTries; ++attempt) {
        if (!WriteRequestSector(handle, byteOffset, tag, command, length))
            return false;
        if (writeOnly)
            return true;
        if (ReadResponseSector(handle, byteOffset, tag, command, answer, answerSize))
            return true;
        platform::SleepMs(kExchangeRetryPauseMs);
    }
    return false;
}

void SendKnockSequence(platform::Drive* handle, int64_t byteOffset)
{
    for (uint8_t mode : protocol::kKnockSequence)
        WriteKnockSector(handle, byteOffset, mode);
}

namespace {

// Writes the kept mailbox sector back when the knocked exchange ends, whichever way it ends.
class MailboxRestorer {
public:
    MailboxRestorer(platform::Drive* handle, int64_t offset, const uint8_t* saved, KnockedExchangeResult& result)
        : handle_(handle), offset_(offset), saved_(saved), result_(result)
    {
    }
    ~MailboxRestorer()
    {
        result_.restored = WriteRawSector(handle_, offset_, saved_, 512);
        if (!result_.restored) {
            result_.restoreRetried = true;
            result_.restored = WriteRawSector(handle_, offset_, saved_, 512);
        }
    }
    MailboxRestorer(const MailboxRestorer&) = delete;
    MailboxRestorer& operator=(const MailboxRestorer&) = delete;

private:
    platform::Drive* handle_;
    int64_t offset_;
    const uint8_t* saved_;
    KnockedExchangeResult& result_;
};

}  // namespace

bool KnockedExchange(platform::Drive* handle, const KnockedExchanges& exchanges, KnockedExchangeResult* result)
{
    KnockedExchangeResult local;
    KnockedExchangeResult& r = result != nullptr ? *result : local;
    r = KnockedExchangeResult{};
    if (handle == nullptr)
        return false;
    r.mailboxLba = FindMailboxSector(handle);
    const int64_t offset = MailboxByteOffset(static_cast<uint32_t>(r.mailboxLba));
    g_transport.mailboxOffset = offset;

    uint8_t saved[512];
    if (!ReadRawSector(handle, offset, saved, sizeof(saved)))
        return false;
    r.sectorSaved = true;

    bool ok = false;
    {
        MailboxRestorer restorer(handle, offset, saved, r);
        SendKnockSequence(handle, offset);
        ok = exchanges ? exchanges(handle, offset) : true;
    }
    return ok;
}
