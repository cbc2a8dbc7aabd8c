#include "transport/buzzer_led.h"

#include <cstring>

#include "transport/commands.h"
#include "transport/exchange.h"
#include "transport/module_state.h"
#include "transport/operation_access.h"
#include "transport/properties.h"

namespace {

bool SendLedBlock(const ops::ControllerAccess& access, const uint8_t block[kLedBlockBytes], uint8_t answer[512])
{
    uint8_t command[2 + kLedBlockBytes] = {2, 6};
    std::memcpy(command + 2, block, kLedBlockBytes);
    return ExchangeCommand(access.handle, g_transport.mailboxOffset, g_transport.commandTag, command, sizeof(command),
                           answer, 512);
}

// The board's status, read through `access`, handed to `check` as a record of its identity alone.
bool StatusPasses(int controller, const ops::ControllerAccess& access, const RecordCheck& check)
{
    uint8_t status[kStatusBlockBytes];
    if (!ReadControllerStatus(access.handle, access.lba, g_transport.commandTag, status))
        return false;
    return StatusRecordPasses(controller, access.handle, access.lba, status, g_transport.lastAnswerByte, check);
}

// Sends through a drive whose board passes `check` by its status: whether one was reached and
// `send` answered true there.
template <typename Send>
bool SendToCheckedBoard(int controller, const RecordCheck& check, Send send)
{
    bool ok = false;
    const bool reached = ops::ThroughBoardDrives(controller, check, [&](ops::ControllerAccess& access) {
        if (!StatusPasses(controller, access, check))
            return ops::Attempt::NotReached;
        ok = send(access);
        return ops::Attempt::Reached;
    });
    return reached && ok;
}

}  // namespace

bool MuteBuzzer(int controller, const RecordCheck& check)
{
    if (!check)
        return false;
    return SendToCheckedBoard(controller, check, [](const ops::ControllerAccess& access) {
        const uint8_t command[2] = {1, 6};
        uint8_t answer[512];
        return ExchangeCommand(access.handle, g_transport.mailboxOffset, g_transport.commandTag, command,
                               sizeof(command), answer, sizeof(answer));
    });
}

bool LightLocateLeds(int controller, const uint8_t* ports, int count, const RecordCheck& check, SavedLeds* saved)
{
    if (saved == nullptr || !check)
        return false;
    *saved = SavedLeds{};
    return SendToCheckedBoard(controller, check, [&](const ops::ControllerAccess& access) {
        uint8_t block[kLedBlockBytes] = {};
        uint8_t answer[512] = {};
        if (!SendLedBlock(access, block, answer))
            return false;
        std::memcpy(saved->values, answer + kLedValueOffset, kLedEntries);
        saved->valid = true;
        for (int i = 0; ports != nullptr && i < count; ++i) {
            const uint8_t port = ports[i];
            if (port >= kLedEntries)
                continue;
            block[port] = kLedControlSet;
            block[kLedValueOffset + port] = kLedLocate;
        }
        return SendLedBlock(access, block, answer);
    });
}

bool RestoreLeds(int controller, const SavedLeds& saved, const RecordCheck& check)
{
    if (!saved.valid || !check)
        return false;
    return SendToCheckedBoard(controller, check, [&](const ops::ControllerAccess& access) {
        uint8_t block[kLedBlockBytes] = {};
        uint8_t answer[512] = {};
        for (int entry = 0; entry < kLedEntries; ++entry) {
            block[entry] = kLedControlSet;
            block[kLedValueOffset + entry] = saved.values[entry];
        }
        return SendLedBlock(access, block, answer);
    });
}
