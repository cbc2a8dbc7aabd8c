/*
 * Each public function hands a lambda to ops::SendToCheckedBoard, which supplies the drive of the
 * board that passed the check. The lambda sends its command with the mailbox offset and tag held
 * in g_transport at that moment. Locating saves the LED values before changing them, and restoring
 * accepts only values saved that way.
 */
#include "transport/buzzer_led.h"

#include <cstring>

#include "transport/commands.h"
#include "transport/exchange.h"
#include "transport/internal/raw_exchange.h"
#include "transport/module_state.h"
#include "transport/operation_access.h"
#include "transport/properties.h"

namespace {

bool SendLedBlock(platform::Drive* drive, const uint8_t block[kLedBlockBytes], uint8_t answer[512])
{
    uint8_t command[2 + kLedBlockBytes] = {2, 6};
    std::memcpy(command + 2, block, kLedBlockBytes);
    return ExchangeCommand(drive, g_transport.mailboxOffset, g_transport.commandTag, command, sizeof(command),
                           answer, 512);
}

}  // namespace

ops::SendResult MuteBuzzer(int controller, const RecordCheck& check)
{
    return ops::SendToCheckedBoard(controller, check, [](const ops::CheckedBoard& board) {
        platform::Drive* const drive = board.drive();
        const uint8_t command[2] = {1, 6};
        uint8_t answer[512];
        return ExchangeCommand(drive, g_transport.mailboxOffset, g_transport.commandTag, command,
                               sizeof(command), answer, sizeof(answer));
    });
}

ops::SendResult LightLocateLeds(int controller, const uint8_t* ports, int count, const RecordCheck& check,
                                SavedLeds* saved)
{
    if (saved == nullptr)
        return ops::SendResult::Failed;
    *saved = SavedLeds{};
    // Since `saved` was cleared first, a refused call cannot leave values from an earlier board
    // marked valid.
    return ops::SendToCheckedBoard(controller, check, [&](const ops::CheckedBoard& board) {
        platform::Drive* const drive = board.drive();
        uint8_t block[kLedBlockBytes] = {};
        uint8_t answer[512] = {};
        // The zero block holds no kLedControlSet, so this first exchange asks for no change and
        // serves to fetch the present values.
        if (!SendLedBlock(drive, block, answer))
            return false;
        // The copy must precede the second exchange, which reuses `answer`. If that exchange
        // fails, `saved` stays valid and a restore is still possible.
        std::memcpy(saved->values, answer + kLedValueOffset, kLedEntries);
        saved->valid = true;
        for (int i = 0; ports != nullptr && i < count; ++i) {
            const uint8_t port = ports[i];
            if (port >= kLedEntries)
                continue;
            // Port 1, for example, sets block[1] to 4 and block[33] to 0x0A; entries not listed
            // keep control byte 0.
            block[port] = kLedControlSet;
            block[kLedValueOffset + port] = kLedLocate;
        }
        return SendLedBlock(drive, block, answer);
    });
}

ops::SendResult RestoreLeds(int controller, const SavedLeds& saved, const RecordCheck& check)
{
    if (!saved.valid)
        return ops::SendResult::Failed;
    return ops::SendToCheckedBoard(controller, check, [&](const ops::CheckedBoard& board) {
        platform::Drive* const drive = board.drive();
        uint8_t block[kLedBlockBytes] = {};
        uint8_t answer[512] = {};
        for (int entry = 0; entry < kLedEntries; ++entry) {
            block[entry] = kLedControlSet;
            block[kLedValueOffset + entry] = saved.values[entry];
        }
        return SendLedBlock(drive, block, answer);
    });
}
