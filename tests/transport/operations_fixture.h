// The emulator world of the transport tests with controller 0 recorded in the mailbox table
// (drive 1, mailbox sector 39, channel open), as discovery leaves it.
#pragma once

#include <cstring>

#include "emulator_fixture.h"
#include "sim/operations.h"

namespace transporttest {

class OperationsTest : public EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        MAILBOX_ENTRY& entry = g_transport.mailboxTable.entries[0];
        entry.mailboxLba = kMailbox;
        entry.position = 0;
        platform::FormatPhysicalDrivePath(kVolume, entry.devicePath);
        entry.controllerId = 10;
        g_transport.currentControllers[0].controllerId = 10;
        g_transport.currentControllers[0].marker = kControllerMarker;
        g_transport.currentControllers[0].serialNumber = emulator_->GetScenario().controllers[0].serial;
        std::memcpy(g_transport.currentControllers[0].devicePath, entry.devicePath, sizeof(entry.devicePath));
        emulator_->OpenChannel(kVolume);
    }

    void ModifyController(const std::function<void(sim::Controller&)>& change)
    {
        emulator_->ModifyScenario([&change](sim::Scenario& s) { change(s.controllers[0]); });
    }
    [[nodiscard]] sim::Controller Controller() const { return emulator_->GetScenario().controllers[0]; }

    // Requests of one command in the I/O log.
    [[nodiscard]] int Requests(uint8_t cls, uint8_t sub) const
    {
        int n = 0;
        for (const sim::IoRecord& r : emulator_->IoLog())
            n += r.kind == sim::IoKind::Request && r.commandClass == cls && r.commandSub == sub ? 1 : 0;
        return n;
    }
};

}  // namespace transporttest
