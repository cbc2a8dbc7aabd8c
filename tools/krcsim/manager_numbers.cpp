#include "tools/krcsim/manager_numbers.h"

#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/drive.h"
#include "sim/emulator.h"
#include "sim/sim_drive_provider.h"
#include "transport/discovery.h"
#include "transport/module_state.h"

namespace krcsim {

std::vector<int> ManagerControllerNumbers(const sim::Scenario& scenario)
{
    std::vector<int> numbers(scenario.controllers.size(), 0);
    // The retry pauses of a plain disk pass at once; the copy has no state folder, so nothing is
    // saved, no drive lock of the folder is taken and the journal of the scan stays in memory.
    platform::ScopedVirtualTime time;
    auto emulator = std::make_shared<sim::Emulator>(scenario);
    sim::InstallEmulator(emulator);
    ResetTransportState();
    // What the manager's scan tells on standard error (disks it leaves alone, ...) is the
    // manager's to tell when it runs: this run of it is silent.
    std::fflush(stderr);
    const int savedError = ::dup(STDERR_FILENO);
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (savedError >= 0 && quiet >= 0)
        (void)::dup2(quiet, STDERR_FILENO);
    KRC5X_CONTROLLER_INFO found[kMaxControllers] = {};
    const int count = EnumerateControllers(found);
    std::fflush(stderr);
    if (savedError >= 0 && quiet >= 0)
        (void)::dup2(savedError, STDERR_FILENO);
    if (quiet >= 0)
        ::close(quiet);
    if (savedError >= 0)
        ::close(savedError);
    for (int k = 0; k < count && k < kMaxControllers; ++k) {
        // The board is the one behind the drive it was found on.
        const int drive = platform::ParsePhysicalDrivePath(found[k].devicePath);
        if (drive < 0 || drive >= sim::kHostDriveSlots)
            continue;
        const sim::HostDrive& host = scenario.drives[static_cast<size_t>(drive)];
        if (host.kind != sim::HostDriveKind::ControllerVolume && host.kind != sim::HostDriveKind::ControllerDisk)
            continue;
        if (host.controller >= 0 && static_cast<size_t>(host.controller) < numbers.size()
            && numbers[static_cast<size_t>(host.controller)] == 0)
            numbers[static_cast<size_t>(host.controller)] = k + 1;
    }
    ResetTransportState();
    platform::SetDriveProvider(nullptr);
    return numbers;
}

}  // namespace krcsim
