/*
 * Applies simulated hardware events and edits to a Scenario: disks pulled, inserted or moved,
 * volumes created, deleted, degraded or rebuilt, alarms and drive uses set. A change checks its
 * arguments, edits the scenario in place and raises the event bits that go with it; where volumes
 * or free disks may have changed, SyncHostDrives then brings the host's drive list into line.
 * ApplyChange runs a change on a live emulator and ChangeStateFolder on a saved one, both on a
 * copy that is dropped if the change fails. TickControllerInfo drives what takes time, rebuilds
 * and spare takeovers, through the same helpers.
 */
#include "sim/state_changes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "sim/file_util.h"
#include "sim/scenario_json.h"

namespace sim {
namespace {

// Returns false in all cases, so a caller can report and leave in one statement. A null `error`
// drops the text.
bool Fail(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
    return false;
}

// The result points into `scenario`, so edits through it change the scenario itself. A state
// without controllers gets its own wording, since "0..count - 1" would have no meaning there.
Controller* FindController(Scenario& scenario, int controller, std::string* error)
{
    if (controller < 0 || static_cast<size_t>(controller) >= scenario.controllers.size()) {
        const size_t count = scenario.controllers.size();
        Fail(error, "controller " + std::to_string(controller) + " is outside " +
                        (count == 0 ? std::string("the state, which has no controller")
                                    : "0.." + std::to_string(count - 1) + ", the controllers of the state"));
        return nullptr;
    }
    return &scenario.controllers[static_cast<size_t>(controller)];
}

bool ValidPort(int port, std::string* error)
{
    return port >= 0 && port < kPortsPerController
               ? true
               : Fail(error, "port " + std::to_string(port) + " is outside 0.." + std::to_string(kPortsPerController - 1) +
                                 ", the ports of a controller");
}

// Finds a volume that is in use; an empty slot is an error here, not an empty result. The callers
// can therefore rely on a non-null volume having been created.
Volume* FindVolume(Controller& c, int volume, std::string* error)
{
    if (volume < 0 || volume >= kVolumeSlots) {
        Fail(error, "volume slot " + std::to_string(volume) + " is outside 0.." + std::to_string(kVolumeSlots - 1));
        return nullptr;
    }
    Volume& v = c.volumes[static_cast<size_t>(volume)];
    if (v.inUse == 0) {
        Fail(error, "volume slot " + std::to_string(volume) + " is empty");
        return nullptr;
    }
    return &v;
}

// The controller and the volume in one of its slots; null (with the reason) when either is not there.
Volume* FindVolumeOf(Scenario& scenario, int controller, int volume, Controller** c, std::string* error)
{
    *c = FindController(scenario, controller, error);
    // `*c` is set even if the volume lookup then fails, so the returned pointer is the one to
    // test.
    return *c == nullptr ? nullptr : FindVolume(**c, volume, error);
}

// The first member that is not present, or -1.
int FirstMissingMember(const Volume& volume)
{
    for (size_t j = 0; j < volume.members.size(); ++j) {
        if (!volume.members[j].present)
            return static_cast<int>(j);
    }
    return -1;
}

int MissingMembers(const Volume& volume)
{
    return static_cast<int>(
        std::count_if(volume.members.begin(), volume.members.end(), [](const VolumeMember& m) { return !m.present; }));
}

// A rebuild has two state values, because level 4 shows its copying as kBackup. Test for a running
// rebuild through this function, not by comparing with kRebuilding alone.
bool Rebuilding(const Volume& volume) { return volume.state == kRebuilding || volume.state == kBackup; }

// Progress restarts at zero, whatever an earlier rebuild had reached. The caller has to mark the
// member present; this only sets the volume's own fields.
void StartRebuildOnto(Volume& volume, int member)
{
    volume.state = volume.level == 4 ? kBackup : kRebuilding;
    volume.rebuildMember = static_cast<uint8_t>(member);
    volume.rebuiltUnits = 0;
}

// The missing member moves to the start of slot A of the disk on port and is rebuilt there.
void RebuildOntoPort(Controller& c, Volume& volume, int member, int port)
{
    // The member's size stays as it is, so the caller chooses a port whose disk has room for it
    // from unit 0. The old port is forgotten: a disk put back there no longer belongs to this
    // volume.
    VolumeMember& m = volume.members[static_cast<size_t>(member)];
    m.port = static_cast<uint8_t>(port);
    m.slot = 0;
    m.start = 0;
    m.present = true;
    StartRebuildOnto(volume, member);
    RaiseEventBits(c, kMembershipByte, static_cast<uint8_t>(1u << port));
}

// 15 is the value for "no member being rebuilt". The state is left alone, so each caller has to
// set the state that follows.
void StopRebuild(Volume& volume)
{
    volume.rebuildMember = 15;
    volume.rebuiltUnits = 0;
}

// The volume's state after member `member` left it.
void MemberLeft(Volume& volume, int member)
{
    // The caller must already have marked the member as not present, as the counts below include
    // it.
    const int redundancy = VolumeRedundancy(volume);
    if (Rebuilding(volume)) {
        // Losing the rebuild target only undoes the rebuild. A RAID 5 rebuilding member 1 has no
        // other member missing, so without member 1 it misses one and is Degraded again.
        if (member == volume.rebuildMember) {
            StopRebuild(volume);
            volume.state = MissingMembers(volume) > redundancy ? kBroken : kDegraded;
        } else if (MissingMembers(volume) + 1 > redundancy) {
            // Another member left while the target is still incomplete, so the target counts as
            // one more loss. For RAID 5 that is 1 + 1 > 1, Broken; a three-way mirror has 2 > 2,
            // which is false, and goes on rebuilding.
            StopRebuild(volume);
            volume.state = kBroken;
        }
        return;
    }
    const int missing = MissingMembers(volume);
    // One member gone makes a RAID 5 Degraded (1 is not above 1) but a RAID 0 Broken (1 is above
    // 0).
    volume.state = missing == 0 ? kNormal : missing > redundancy ? kBroken : kDegraded;
}

// The volume's state after member `member` came back.
void MemberBack(Volume& volume, int member, uint8_t before)
{
    // Counted with the returning member already marked present; `before` is the volume's state
    // from before its return.
    const int missing = MissingMembers(volume);
    if (missing > VolumeRedundancy(volume)) {
        volume.state = kBroken;
    } else if (missing > 0) {
        // With others still missing, a rebuild already under way goes on and is not reset to
        // Degraded.
        if (!Rebuilding(volume))
            volume.state = kDegraded;
    } else if ((before == kDegraded || before == kRebuilding || before == kBackup) && VolumeRedundancy(volume) > 0) {
        // The member missed writes while it was away, so a volume that ran on without it rebuilds
        // onto it. If a rebuild is already running, its target stays.
        if (!Rebuilding(volume))
            StartRebuildOnto(volume, member);
    } else {
        // Reached for instance by a RAID 0 that was Broken: it took no part in any rebuild, and is
        // Normal as soon as its last member returns.
        volume.state = kNormal;
    }
}

// Slot and member index instead of pointers; both count from 0.
struct MemberRef {
    int volume = -1;
    int member = -1;
};

// Every volume member whose segment lies on `port` (present or not).
std::vector<MemberRef> MembersOn(const Controller& c, int port, bool presentOnly)
{
    std::vector<MemberRef> refs;
    for (int v = 0; v < kVolumeSlots; ++v) {
        const Volume& volume = c.volumes[static_cast<size_t>(v)];
        if (volume.inUse == 0)
            continue;
        for (size_t j = 0; j < volume.members.size(); ++j) {
            // Missing members keep their port number, which is how InsertDisk finds the volumes
            // waiting for a disk. A disk divided between slots A and B gives two references, one
            // for each volume.
            if (volume.members[j].port == port && (!presentOnly || volume.members[j].present))
                refs.push_back({v, static_cast<int>(j)});
        }
    }
    return refs;
}

// Free means a disk is there, is nobody's spare and carries no present member. A missing member
// does not count: a new disk in the port of a RAID 0's lost member is free, though the volume
// still names that port.
bool PortIsFree(const Controller& c, int port)
{
    const Port& p = c.ports[static_cast<size_t>(port)];
    return p.present && p.spareOf < 0 && MembersOn(c, port, true).empty();
}

// Gives the unit after the slot A segment, which is where a slot B segment starts. Missing members
// are included, so their space stays reserved. `used` tells an unused slot A from one in use, as
// the number alone is 0 when there is none.
uint32_t UsedOnSlotA(const Controller& c, int port, bool* used)
{
    *used = false;
    for (const MemberRef& r : MembersOn(c, port, false)) {
        const VolumeMember& m = c.volumes[static_cast<size_t>(r.volume)].members[static_cast<size_t>(r.member)];
        if (m.slot == 0) {
            *used = true;
            return m.start + m.size;
        }
    }
    return 0;
}

bool SlotBUsed(const Controller& c, int port)
{
    for (const MemberRef& r : MembersOn(c, port, false)) {
        if (c.volumes[static_cast<size_t>(r.volume)].members[static_cast<size_t>(r.member)].slot == 1)
            return true;
    }
    return false;
}

// Capacity from the size of one member. With members of 100 units, a RAID 1 of two has 100, a RAID
// 1 of four has 200 (mirrored pairs, striped), and a RAID 5 of three has 200, one member's worth
// going to parity.
uint32_t VolumeCapacity(uint8_t level, size_t members, uint32_t size)
{
    const auto n = static_cast<uint32_t>(members);
    switch (level) {
    case 0: return n * size;
    case 1: return n >= 4 ? n / 2 * size : size;
    case 2: return n * size;
    case 3:
    case 5: return (n - 1) * size;
    case 4: return size;
    default: return size;
    }
}

// A field of an extras object, copied out (null when absent).
nlohmann::json Field(const nlohmann::json& extra, const char* key)
{
    // Returns null for a missing key as well as for an `extra` that is no object, so the readers
    // below need only check the type of the value.
    return extra.is_object() && extra.contains(key) ? extra.at(key) : nlohmann::json();
}

int JsonInt(const nlohmann::json& extra, const char* key, int fallback)
{
    const nlohmann::json v = Field(extra, key);
    return v.is_number_integer() ? v.get<int>() : fallback;
}

uint64_t JsonU64(const nlohmann::json& extra, const char* key, uint64_t fallback)
{
    // Negative numbers take the fallback, as they would turn into huge values when read as
    // unsigned.
    const nlohmann::json v = Field(extra, key);
    return v.is_number_integer() && v.get<int64_t>() >= 0 ? v.get<uint64_t>() : fallback;
}

}  // namespace

// How many members a volume can lose before it is Broken. A mirror of two gives 1 and one of three
// gives 2, but from four members on level 1 is striped pairs and counts as 1 whichever member is
// lost. Levels 0 and 2 have no redundancy.
int VolumeRedundancy(const Volume& volume)
{
    const int n = static_cast<int>(volume.members.size());
    switch (volume.level) {
    case 1: return n >= 4 ? 1 : std::max(0, n - 1);
    case 3:
    case 4:
    case 5: return 1;
    default: return 0;
    }
}

// Bits are added to those already set, so several events before the next reading are all kept. An
// index beyond the array is ignored.
void RaiseEventBits(Controller& controller, uint8_t byteIndex, uint8_t bits)
{
    if (byteIndex < controller.eventBytes.size())
        controller.eventBytes[byteIndex] = static_cast<uint8_t>(controller.eventBytes[byteIndex] | bits);
}

bool ApplyChange(Emulator& emulator, const Change& change, std::string* error)
{
    bool ok = false;
    emulator.ModifyScenario([&](Scenario& scenario) {
        // The change works on a copy, so one that fails halfway leaves the emulator's scenario as
        // it was. `ok` and `error` are captured by reference and carry the result out of the
        // callback.
        Scenario next = scenario;
        ok = change(next, error);
        if (ok)
            scenario = std::move(next);
    });
    return ok;
}

bool LoadStateFolder(const std::string& folder, Scenario& out, std::string* error)
{
    // The number itself is not needed here; reading it only checks that the generation file is
    // valid. `why` holds the reason of whichever step failed first, since the scenario is not read
    // after a bad generation.
    uint64_t unused = 0;
    std::string why;
    if (ReadGenerationFile(folder + "/generation", unused, &why) && LoadScenarioFile(folder + "/scenario.json", out, &why))
        return true;
    return Fail(error, StateFolderRefusal(why));
}

// Runs one change on a saved state: lock, read generation and scenario, change, write the
// scenario, then write the generation. A failure before the first write leaves the files
// untouched.
bool ChangeStateFolder(const std::string& folder, const Change& change, std::string* error)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return Fail(error, folder + ": not a folder");
    const std::string scenarioPath = folder + "/scenario.json";
    // Held from the read to the last write: a running emulator saves its state under it too.
    StateFolderLock lock;
    if (!lock.Take(folder, kStateFolderLockWaitMs, error))
        return false;
    Scenario scenario;
    uint64_t generation = 0;
    std::string why;
    if (!ReadGenerationFile(folder + "/generation", generation, &why))
        return Fail(error, StateFolderRefusal(why));
    // Only an absent scenario file starts from the demo scenario. One that exists but cannot be
    // read is refused, so a damaged state is not overwritten by the demo.
    if (std::filesystem::exists(scenarioPath, ec)) {
        if (!LoadScenarioFile(scenarioPath, scenario, &why))
            return Fail(error, StateFolderRefusal(why));
    } else {
        scenario = DefaultDemoScenario();
    }
    if (!change(scenario, error))
        return false;
    if (!SaveScenarioFile(scenarioPath, scenario, error))
        return false;
    // The generation goes last: whoever sees the higher number finds the changed scenario already
    // in place, and a failed scenario write does not raise it.
    return WriteFileAtomically(folder + "/generation", std::to_string(generation + 1) + "\n", error);
}

// The lowest number shown by no other volume and no free disk: with volumes on 0 and 1 and a free
// disk on 2, it gives 3. `exceptVolume` leaves out the volume being numbered, whose own present
// number must not block the choice.
uint8_t FreeHostPort(const Controller& c, int exceptVolume)
{
    std::set<int> used;
    for (int v = 0; v < kVolumeSlots; ++v)
        if (v != exceptVolume && c.volumes[static_cast<size_t>(v)].inUse != 0)
            used.insert(c.volumes[static_cast<size_t>(v)].hostPort);
    for (int p = 0; p < kPortsPerController; ++p)
        if (PortIsFree(c, p))
            used.insert(c.ports[static_cast<size_t>(p)].hostPort);
    uint8_t number = 0;
    while (used.count(number) != 0)
        ++number;
    return number;
}

void SettleHostPorts(Controller& c)
{
    // The volumes keep their numbers. The disks in no volume are numbered in port order, as the
    // firmware presents them: each keeps its number while that stays above the previous disk's
    // and no volume shows it, else takes the lowest such number.
    std::set<int> volumeNumbers;
    for (const Volume& volume : c.volumes)
        if (volume.inUse != 0)
            volumeNumbers.insert(volume.hostPort);
    // Starts below 0 so that the first free disk may keep number 0. For example, with a volume on
    // 1 and free disks numbered 0, 1 and 4 in port order, the first keeps 0, the second clashes
    // with the volume and moves to 2, and the third keeps 4.
    int previous = -1;
    for (int p = 0; p < kPortsPerController; ++p) {
        if (!PortIsFree(c, p))
            continue;
        Port& port = c.ports[static_cast<size_t>(p)];
        if (port.hostPort <= previous || volumeNumbers.count(port.hostPort) != 0) {
            int number = previous + 1;
            while (volumeNumbers.count(number) != 0)
                ++number;
            port.hostPort = static_cast<uint8_t>(number);
        }
        previous = port.hostPort;
    }
}

// Makes the host's drive list match one controller: a drive for each volume in use and each free
// disk, as far as slots last. Changes that add, remove or occupy disks or volumes call it after
// their edits. Entries that are still right stay in their slot, so drive numbers and partition
// layouts survive. A controller index out of range does nothing.
void SyncHostDrives(Scenario& scenario, int controller)
{
    if (controller < 0 || static_cast<size_t>(controller) >= scenario.controllers.size())
        return;
    SettleHostPorts(scenario.controllers[static_cast<size_t>(controller)]);
    const Controller& c = scenario.controllers[static_cast<size_t>(controller)];
    bool volumeShown[kVolumeSlots] = {};
    bool diskShown[kPortsPerController] = {};
    for (HostDrive& drive : scenario.drives) {
        if (drive.controller != controller)
            continue;
        if (drive.kind == HostDriveKind::ControllerVolume) {
            // Besides checking that the volume exists, this drops a second drive for the same
            // volume: the first one found has set volumeShown.
            const bool valid = drive.index >= 0 && drive.index < kVolumeSlots
                && c.volumes[static_cast<size_t>(drive.index)].inUse != 0 && !volumeShown[drive.index];
            if (valid)
                volumeShown[drive.index] = true;
            else
                drive = HostDrive{};
        } else if (drive.kind == HostDriveKind::ControllerDisk) {
            const bool valid = drive.index >= 0 && drive.index < kPortsPerController && PortIsFree(c, drive.index)
                && !diskShown[drive.index];
            if (valid)
                diskShown[drive.index] = true;
            else
                drive = HostDrive{};
        }
    }
    // Takes the lowest absent slot, with a blank partition layout. When no slot is absent, the
    // volume or disk is simply not shown. Since the loop above has already cleared outdated
    // drives, their slots can be used again here.
    auto addDrive = [&](HostDriveKind kind, int index) {
        for (HostDrive& drive : scenario.drives) {
            if (drive.kind != HostDriveKind::Absent)
                continue;
            drive = HostDrive{};
            drive.kind = kind;
            drive.controller = controller;
            drive.index = index;
            drive.partition = PartitionLayout{PartitionKind::Blank, 0};
            return;
        }
    };
    // Volumes are added before disks, so they get the lower slots, and come first if the slots run
    // out.
    for (int v = 0; v < kVolumeSlots; ++v) {
        if (c.volumes[static_cast<size_t>(v)].inUse != 0 && !volumeShown[v])
            addDrive(HostDriveKind::ControllerVolume, v);
    }
    for (int p = 0; p < kPortsPerController; ++p) {
        if (PortIsFree(c, p) && !diskShown[p])
            addDrive(HostDriveKind::ControllerDisk, p);
    }
}

// Only `present` is cleared on the port. The disk's record and its spare role stay, which lets
// InsertDisk put the same disk back with a null `disk`.
bool PullDisk(Scenario& scenario, int controller, int port, std::string* error)
{
    Controller* c = FindController(scenario, controller, error);
    if (c == nullptr || !ValidPort(port, error))
        return false;
    Port& p = c->ports[static_cast<size_t>(port)];
    if (!p.present)
        return Fail(error, "port " + std::to_string(port) + " holds no disk");
    p.present = false;
    // The list holds indices and is complete before the loop starts, so clearing `present` does
    // not disturb it. A disk shared by two volumes affects both.
    for (const MemberRef& r : MembersOn(*c, port, true)) {
        Volume& volume = c->volumes[static_cast<size_t>(r.volume)];
        volume.members[static_cast<size_t>(r.member)].present = false;
        // Has to follow the line that clears `present`, because MemberLeft counts missing members.
        MemberLeft(volume, r.member);
    }
    RaiseEventBits(*c, kMembershipByte, static_cast<uint8_t>(1u << port));
    SyncHostDrives(scenario, controller);
    return true;
}

// Puts back the pulled disk if `disk` is null, else inserts the one given. What happens to volumes
// waiting on this port depends on whether it is the same disk: a returning member is taken back,
// while a different disk can only serve as a target for a rebuild.
bool InsertDisk(Scenario& scenario, int controller, int port, const Disk* disk, std::string* error)
{
    Controller* c = FindController(scenario, controller, error);
    if (c == nullptr || !ValidPort(port, error))
        return false;
    Port& p = c->ports[static_cast<size_t>(port)];
    if (p.present)
        return Fail(error, "port " + std::to_string(port) + " already holds a disk");
    // The port's disk record outlives a pull, so an empty model and serial mean there is nothing
    // to put back.
    if (disk == nullptr && p.disk.model.empty() && p.disk.serial.empty())
        return Fail(error, "no disk was pulled from port " + std::to_string(port));
    // Compared before the record is overwritten below; afterwards any disk would look the same.
    const bool sameDisk = disk == nullptr || (disk->model == p.disk.model && disk->serial == p.disk.serial);
    if (disk != nullptr)
        p.disk = *disk;
    p.present = true;
    // A different disk does not inherit the role of spare from the one that was here.
    if (!sameDisk)
        p.spareOf = -1;
    for (const MemberRef& r : MembersOn(*c, port, false)) {
        Volume& volume = c->volumes[static_cast<size_t>(r.volume)];
        VolumeMember& m = volume.members[static_cast<size_t>(r.member)];
        if (m.present)
            continue;
        // Both branches count missing members, so the member is marked present first; the old
        // state is kept because MemberBack decides from it whether a rebuild is needed.
        const uint8_t before = volume.state;
        m.present = true;
        if (sameDisk) {
            MemberBack(volume, r.member, before);
        } else if (VolumeRedundancy(volume) > 0 && MissingMembers(volume) <= VolumeRedundancy(volume)) {
            // A new disk in a member's port: the volume rebuilds onto it.
            StartRebuildOnto(volume, r.member);
        } else {
            // The volume cannot rebuild, for example a RAID 0, which has no redundancy. The member
            // goes back to missing, and the new disk may then count as free.
            m.present = false;
        }
    }
    RaiseEventBits(*c, kMembershipByte, static_cast<uint8_t>(1u << port));
    SyncHostDrives(scenario, controller);
    return true;
}

// Moves a disk with all it carries to an empty port. Its present members follow it, so the volumes
// keep their state and nothing is rebuilt.
bool MoveDisk(Scenario& scenario, int controller, int from, int to, std::string* error)
{
    Controller* c = FindController(scenario, controller, error);
    if (c == nullptr || !ValidPort(from, error) || !ValidPort(to, error))
        return false;
    Port& source = c->ports[static_cast<size_t>(from)];
    Port& target = c->ports[static_cast<size_t>(to)];
    if (from == to || !source.present)
        return Fail(error, "port " + std::to_string(from) + " holds no disk to move");
    if (target.present)
        return Fail(error, "port " + std::to_string(to) + " already holds a disk");
    // A missing member still names this port as its place, and another disk here would mix two
    // claims on one port, so the move is refused.
    for (const MemberRef& r : MembersOn(*c, to, false)) {
        if (!c->volumes[static_cast<size_t>(r.volume)].members[static_cast<size_t>(r.member)].present)
            return Fail(error, "port " + std::to_string(to) + " waits for a missing member");
    }
    // Only present members travel with the disk. Missing ones keep the old port and go on waiting
    // there.
    for (const MemberRef& r : MembersOn(*c, from, true))
        c->volumes[static_cast<size_t>(r.volume)].members[static_cast<size_t>(r.member)].port =
            static_cast<uint8_t>(to);
    target.present = true;
    target.disk = source.disk;
    target.spareOf = source.spareOf;
    target.extra = source.extra;
    // Comes after the copies, and also wipes the record of the disk, so InsertDisk with a null
    // `disk` finds nothing to put back on the old port.
    source = Port{};
    // The host drive has to follow before SyncHostDrives runs. Otherwise that would drop it as
    // pointing at an empty port and add a new one with a blank partition layout.
    for (HostDrive& drive : scenario.drives) {
        if (drive.kind == HostDriveKind::ControllerDisk && drive.controller == controller && drive.index == from)
            drive.index = to;
    }
    // Both ports report a change: a move from 1 to 3 raises 0x02 | 0x08 = 0x0A.
    RaiseEventBits(*c, kMembershipByte, static_cast<uint8_t>((1u << from) | (1u << to)));
    SyncHostDrives(scenario, controller);
    return true;
}

// Degrades a volume by pulling the disk of one member. A negative `member` picks the last present
// one.
bool DegradeVolume(Scenario& scenario, int controller, int volume, int member, std::string* error)
{
    Controller* c = nullptr;
    Volume* v = FindVolumeOf(scenario, controller, volume, &c, error);
    if (v == nullptr)
        return false;
    if (member < 0) {
        for (int j = static_cast<int>(v->members.size()) - 1; j >= 0 && member < 0; --j) {
            if (v->members[static_cast<size_t>(j)].present)
                member = j;
        }
    }
    if (member < 0 || static_cast<size_t>(member) >= v->members.size()
        || !v->members[static_cast<size_t>(member)].present)
        return Fail(error, "volume " + std::to_string(volume) + " has no present member " + std::to_string(member));
    // The whole disk leaves, so another volume with a segment on it loses a member too.
    return PullDisk(scenario, controller, v->members[static_cast<size_t>(member)].port, error);
}

// Starts the rebuild of a Degraded volume's first missing member. If the member's port is empty, a
// replacement disk goes in there; if it holds a disk, the member moves to the first free disk that
// is large enough.
bool StartRebuild(Scenario& scenario, int controller, int volume, std::string* error)
{
    Controller* c = nullptr;
    Volume* v = FindVolumeOf(scenario, controller, volume, &c, error);
    if (v == nullptr)
        return false;
    if (v->state != kDegraded)
        return Fail(error, "volume " + std::to_string(volume) + " is not Degraded");
    const int missing = FirstMissingMember(*v);
    if (missing < 0)
        return Fail(error, "volume " + std::to_string(volume) + " misses no member");
    VolumeMember& m = v->members[static_cast<size_t>(missing)];
    Port& own = c->ports[m.port];
    if (!own.present) {
        // A replacement disk in the failed member's port.
        Disk disk = own.disk;
        // InsertDisk tells disks apart by model and serial, so the replacement needs a new serial
        // to be treated as a different disk and rebuilt. The first one for a disk without a serial
        // is "SIMR0". Cutting the old serial to 16 characters leaves room for "R" and up to three
        // digits within 20.
        disk.serial = (disk.serial.empty() ? std::string("SIM") : disk.serial.substr(0, 16)) + "R" +
            std::to_string(JsonInt(c->extra, "replacements", 0) % 1000);
        disk.errorBits = 0;
        c->extra["replacements"] = JsonInt(c->extra, "replacements", 0) + 1;
        // The replacement takes over the member's start and size, so its capacity is raised if the
        // recorded one is too small to hold that segment.
        if (disk.capacityUnits < m.start + m.size)
            disk.capacityUnits = m.start + m.size;
        return InsertDisk(scenario, controller, m.port, &disk, error);
    }
    // The member's own port can be chosen as well: a disk there is free as long as it is no spare
    // and its members are all missing.
    for (int p = 0; p < kPortsPerController; ++p) {
        if (!PortIsFree(*c, p))
            continue;
        // Compared with the size alone, since RebuildOntoPort places the member at unit 0.
        if (c->ports[static_cast<size_t>(p)].disk.capacityUnits < m.size)
            continue;
        RebuildOntoPort(*c, *v, missing, p);
        // The chosen disk is no longer free, so the host must stop seeing it as a drive of its
        // own.
        SyncHostDrives(scenario, controller);
        return true;
    }
    return Fail(error, "no free disk to rebuild onto");
}

// Ends a rebuild at once, with the same three steps TickControllerInfo takes when the time is up.
// Volumes and free disks stay the same, so the host's drives need no update.
bool FinishRebuild(Scenario& scenario, int controller, int volume, std::string* error)
{
    Controller* c = nullptr;
    Volume* v = FindVolumeOf(scenario, controller, volume, &c, error);
    if (v == nullptr)
        return false;
    if (!Rebuilding(*v))
        return Fail(error, "volume " + std::to_string(volume) + " is not rebuilding");
    StopRebuild(*v);
    v->state = kNormal;
    RaiseEventBits(*c, kVolumeStateByte, 0x01);
    return true;
}

// Gives the place of a Degraded volume's first missing member to its spare. Called directly or by
// TickControllerInfo once the takeover delay is over.
bool TakeOverSpare(Scenario& scenario, int controller, int volume, std::string* error)
{
    Controller* c = nullptr;
    Volume* v = FindVolumeOf(scenario, controller, volume, &c, error);
    if (v == nullptr)
        return false;
    int spare = -1;
    // The lowest port whose spare is present; a spare that was pulled keeps its role but cannot
    // take over.
    for (int p = 0; p < kPortsPerController && spare < 0; ++p) {
        if (c->ports[static_cast<size_t>(p)].present && c->ports[static_cast<size_t>(p)].spareOf == volume)
            spare = p;
    }
    if (spare < 0)
        return Fail(error, "volume " + std::to_string(volume) + " has no spare");
    const int missing = FirstMissingMember(*v);
    if (v->state != kDegraded || missing < 0)
        return Fail(error, "volume " + std::to_string(volume) + " is not Degraded");
    // No SyncHostDrives is needed after this: the disk was not free while it was a spare, and is
    // not free now as a member, so the host sees no difference.
    c->ports[static_cast<size_t>(spare)].spareOf = -1;
    RebuildOntoPort(*c, *v, missing, spare);
    return true;
}

bool SetDiskErrors(Scenario& scenario, int controller, int port, uint16_t errorBits, std::string* error)
{
    Controller* c = FindController(scenario, controller, error);
    if (c == nullptr || !ValidPort(port, error))
        return false;
    Port& p = c->ports[static_cast<size_t>(port)];
    if (!p.present)
        return Fail(error, "port " + std::to_string(port) + " holds no disk");
    // Only the low 14 bits are kept: 0xFFFF becomes 0x3FFF. The value replaces the old one, so 0
    // clears the errors, which also raises the event bit.
    p.disk.errorBits = static_cast<uint16_t>(errorBits & 0x3FFF);
    RaiseEventBits(*c, kDiskErrorByte, static_cast<uint8_t>(1u << port));
    return true;
}

// Uses add up over several calls, so a drive can be both mounted and swap; "none" clears them all,
// wholeDisk included.
bool SetDriveUse(Scenario& scenario, int drive, const std::string& use, bool wholeDisk, std::string* error)
{
    if (drive < 0 || drive >= kHostDriveSlots || scenario.drives[static_cast<size_t>(drive)].kind == HostDriveKind::Absent)
        return Fail(error, "no host drive " + std::to_string(drive));
    platform::DiskUse& u = scenario.drives[static_cast<size_t>(drive)].systemUse;
    if (use == "none") {
        u = platform::DiskUse{};
        return true;
    }
    if (use == "mounted")
        u.mounted = true;
    else if (use == "raid")
        u.raidMember = true;
    else if (use == "lvm")
        u.lvm = true;
    else if (use == "dm")
        u.deviceMapper = true;
    else if (use == "loop")
        u.loop = true;
    else if (use == "bcache")
        u.otherHolder = true;
    else if (use == "swap")
        u.swap = true;
    else if (use == "busy")
        u.busy = true;
    else
        return Fail(error, "the use is mounted, raid, lvm, dm, loop, bcache, swap, busy or none");
    // Once set, wholeDisk stays until "none". An unknown use has returned by now and changed
    // nothing.
    u.wholeDisk = u.wholeDisk || wholeDisk;
    return true;
}

// Builds a volume on the given ports, in the first empty slot. The volume is put together in a
// local object, and the scenario is first written to when the counter is raised, so a refused
// request leaves it as it was.
bool CreateVolume(Scenario& scenario, int controller, const VolumeSpec& wanted, int* slot, std::string* error)
{
    Controller* c = FindController(scenario, controller, error);
    if (c == nullptr)
        return false;
    if (wanted.ports.empty() || wanted.ports.size() > 5)
        return Fail(error, "a volume takes one to five disks");
    if (wanted.level > 5)
        return Fail(error, "no RAID level " + std::to_string(wanted.level));
    int v = -1;
    for (int i = 0; i < kVolumeSlots && v < 0; ++i) {
        if (c->volumes[static_cast<size_t>(i)].inUse == 0)
            v = i;
    }
    if (v < 0)
        return Fail(error, "every volume slot is in use");
    Volume volume;
    // Starts at the largest value so that the first disk's room replaces it; in the end it is the
    // room on the tightest disk.
    uint32_t size = 0xFFFFFFFFu;
    std::vector<uint8_t> usedPorts;
    for (int port : wanted.ports) {
        if (!ValidPort(port, error))
            return false;
        if (std::find(usedPorts.begin(), usedPorts.end(), port) != usedPorts.end())
            return Fail(error, "port " + std::to_string(port) + " is listed twice");
        usedPorts.push_back(static_cast<uint8_t>(port));
        const Port& p = c->ports[static_cast<size_t>(port)];
        if (!p.present || p.spareOf >= 0)
            return Fail(error, "port " + std::to_string(port) + " holds no disk that can join a volume");
        bool slotAUsed = false;
        // If slot A is taken, the new member goes to slot B and starts right behind it. On a disk
        // of 1000 units with 600 in slot A, that is start 600 with 400 free.
        const uint32_t start = UsedOnSlotA(*c, port, &slotAUsed);
        if (slotAUsed && SlotBUsed(*c, port))
            return Fail(error, "the disk on port " + std::to_string(port) + " carries two volumes already");
        VolumeMember member;
        member.port = static_cast<uint8_t>(port);
        member.slot = slotAUsed ? 1 : 0;
        member.start = start;
        member.present = true;
        // Tests before subtracting, as an unsigned difference would wrap to a huge size when
        // `start` lies at or beyond the end.
        const uint32_t free = p.disk.capacityUnits > start ? p.disk.capacityUnits - start : 0;
        size = std::min(size, free);
        volume.members.push_back(member);
    }
    // A wanted size can only make the members smaller; 0 means as large as the disks allow.
    if (wanted.memberUnits != 0)
        size = std::min(size, wanted.memberUnits);
    if (size == 0 || size == 0xFFFFFFFFu)
        return Fail(error, "no room left on the disks");
    for (VolumeMember& m : volume.members)
        m.size = size;
    // The counter lives in the controller's extras and does not go down when a volume is deleted,
    // so a new volume in the same slot gets another default tag.
    const int counter = JsonInt(c->extra, "volumeCounter", 0) + 1;
    c->extra["volumeCounter"] = counter;
    // A volume of one disk is marked 0x81 and others 1. Code here tests for non-zero, so both
    // count as in use.
    volume.inUse = volume.members.size() == 1 ? 0x81 : 1;
    volume.name = wanted.name.empty() ? "Volume " + std::to_string(v + 1) : wanted.name.substr(0, 40);
    if (wanted.tag.empty()) {
        char tag[24];
        // Serial 0x1234, controller 0 and counter 7 give "SIM000012340000007", 18 characters. The
        // remainder keeps the counter within its five digits.
        std::snprintf(tag, sizeof(tag), "SIM%08X%02d%05d", c->serial, controller, counter % 100000);
        volume.tag = tag;
    } else {
        volume.tag = wanted.tag.substr(0, 20);
    }
    volume.level = wanted.level;
    volume.state = kNormal;
    volume.capacityUnits = VolumeCapacity(wanted.level, volume.members.size(), size);
    // A member that reaches the end of its disk: the disks count their last unit.
    for (const VolumeMember& m : volume.members)
        if (m.start + m.size >= c->ports[m.port].disk.capacityUnits)
            volume.extra["volumeFlag0"] = true;
    // Stored before its number is chosen: from here on its disks are no longer free, so
    // FreeHostPort does not count the numbers they showed and can give one of them to the volume.
    c->volumes[static_cast<size_t>(v)] = volume;
    // A number no other volume and no free disk shows, as the firmware gives one.
    c->volumes[static_cast<size_t>(v)].hostPort = FreeHostPort(*c, v);
    // One bit for each port used: ports 0 and 2 give 0x05.
    uint8_t bits = 0;
    for (uint8_t port : usedPorts)
        bits = static_cast<uint8_t>(bits | (1u << port));
    RaiseEventBits(*c, kMembershipByte, bits);
    SyncHostDrives(scenario, controller);
    if (slot != nullptr)
        *slot = v;
    return true;
}

bool DeleteVolume(Scenario& scenario, int controller, int volume, std::string* error)
{
    Controller* c = nullptr;
    Volume* v = FindVolumeOf(scenario, controller, volume, &c, error);
    if (v == nullptr)
        return false;
    // Collected before the slot is cleared, as the member list is gone afterwards.
    uint8_t bits = 0;
    for (const VolumeMember& m : v->members) {
        if (m.port < kPortsPerController)
            bits = static_cast<uint8_t>(bits | (1u << m.port));
    }
    // Spares are bound to a slot number. Left as they were, they would belong to whatever volume
    // is created in this slot next, and would not count as free.
    for (Port& p : c->ports) {
        if (p.spareOf == volume)
            p.spareOf = -1;
    }
    *v = Volume{};
    RaiseEventBits(*c, kMembershipByte, bits);
    // Disks that carry no other volume are free now and become host drives of their own.
    SyncHostDrives(scenario, controller);
    return true;
}

// Both values are checked before either is stored, so a bad timer does not leave a new priority
// behind.
bool SetVolumeSettings(Scenario& scenario, int controller, int volume, int priority, int standby, std::string* error)
{
    Controller* c = nullptr;
    Volume* v = FindVolumeOf(scenario, controller, volume, &c, error);
    if (v == nullptr)
        return false;
    if (priority < 0 || priority > 5 || standby < 0 || standby > 0xFFFF)
        return Fail(error, "priority 0 to 5, stand-by timer 0 to 65535");
    // Compared before the new values are stored. Setting the same values again succeeds without an
    // event.
    if (v->rebuildPriority != priority || v->standbyTimer != standby)
        RaiseEventBits(*c, kEventSpareNamedByte, kSettingChangedBit);
    v->rebuildPriority = static_cast<uint8_t>(priority);
    v->standbyTimer = static_cast<uint16_t>(standby);
    return true;
}

// Sets one alarm and a reading to match it. The real readings are put aside under "beforeAlarm"
// for ClearAlarms to restore.
bool RaiseAlarm(Scenario& scenario, int controller, Alarm alarm, std::string* error)
{
    Controller* c = FindController(scenario, controller, error);
    if (c == nullptr)
        return false;
    HwMonitor& m = c->monitor;
    if (!m.fitted)
        return Fail(error, "controller " + std::to_string(controller) + " has no hardware monitor");
    if (!m.extra.is_object())
        m.extra = nlohmann::json::object();
    // Saved at the first alarm only. If a voltage alarm follows a fan alarm, the fan already reads
    // 0, and saving again would lose its true speed.
    if (!m.extra.contains("beforeAlarm"))
        m.extra["beforeAlarm"] = {{"temperatureC", m.temperatureC}, {"millivolts33", m.millivolts33},
                                  {"millivolts5", m.millivolts5},   {"millivolts12", m.millivolts12},
                                  {"fanRpm", m.fanRpm}};
    switch (alarm) {
    case Alarm::Fan:
        m.fanAlarm = true;
        m.fanRpm = 0;
        break;
    case Alarm::Voltage:
        m.voltageAlarm = true;
        m.millivolts12 = 10400;
        break;
    case Alarm::Temperature:
        m.temperatureAlarm = true;
        m.temperatureC = 75;
        break;
    }
    return true;
}

bool ClearAlarms(Scenario& scenario, int controller, std::string* error)
{
    Controller* c = FindController(scenario, controller, error);
    if (c == nullptr)
        return false;
    HwMonitor& m = c->monitor;
    m.fanAlarm = false;
    m.voltageAlarm = false;
    m.temperatureAlarm = false;
    if (m.extra.is_object() && m.extra.contains("beforeAlarm")) {
        // Copied out, so the values do not depend on the entry erased below. A reading missing
        // from it keeps its present value.
        const nlohmann::json before = m.extra["beforeAlarm"];
        m.temperatureC = JsonInt(before, "temperatureC", m.temperatureC);
        m.millivolts33 = JsonInt(before, "millivolts33", m.millivolts33);
        m.millivolts5 = JsonInt(before, "millivolts5", m.millivolts5);
        m.millivolts12 = JsonInt(before, "millivolts12", m.millivolts12);
        m.fanRpm = JsonInt(before, "fanRpm", m.fanRpm);
        m.extra.erase("beforeAlarm");
    }
    return true;
}

// Advances rebuilds and spare takeovers to ctx.nowMs. Its clocks are in the runtime JSON, not in
// the scenario: "rebuild" holds start time, start units and last stored units per volume slot, and
// "spare" holds the time a takeover is due. The first tick that sees a rebuild or a Degraded
// volume with a spare only starts the clock; later ticks compare against it.
void TickControllerInfo(TickContext& ctx)
{
    for (size_t ci = 0; ci < ctx.scenario.controllers.size() && ci < ctx.runtime.size(); ++ci) {
        Controller& c = ctx.scenario.controllers[ci];
        bool busy = false;
        for (const Volume& v : c.volumes)
            busy = busy || (v.inUse != 0 && (Rebuilding(v) || v.state == kDegraded));
        nlohmann::json& rt = ctx.runtime[ci];
        // With nothing rebuilding or Degraded, leftover clocks are removed, so that a later
        // rebuild does not start from an old time.
        if (!busy) {
            if (rt.is_object()) {
                rt.erase("rebuild");
                rt.erase("spare");
            }
            continue;
        }
        if (!rt.is_object())
            rt = nlohmann::json::object();
        // At least 1, as it is a divisor below.
        const int64_t rebuildMs = std::max(1, JsonInt(c.extra, "rebuildMs", static_cast<int>(kDefaultRebuildMs)));
        const int takeoverMs = JsonInt(c.extra, "spareTakeoverMs", kDefaultSpareTakeoverMs);
        for (int vi = 0; vi < kVolumeSlots; ++vi) {
            Volume& v = c.volumes[static_cast<size_t>(vi)];
            const std::string key = std::to_string(vi);
            // Rebuild progress: the whole volume (half of a RAID 10) in `rebuildMs`.
            if (v.inUse != 0 && Rebuilding(v) && v.rebuildMember != 15) {
                nlohmann::json& r = rt["rebuild"][key];
                uint32_t total = v.capacityUnits;
                if (v.level == 1 && v.members.size() == 4)
                    total >>= 1;
                // Units that differ from the volume's own mean the progress was set elsewhere, as
                // when StartRebuildOnto resets it to 0. The clock then starts again from the
                // volume's present value.
                if (!r.is_object() || JsonU64(r, "units", 0) != v.rebuiltUnits) {
                    r = {{"startMs", ctx.nowMs}, {"startUnits", v.rebuiltUnits}, {"units", v.rebuiltUnits}};
                    continue;
                }
                const uint64_t elapsed = ctx.nowMs - JsonU64(r, "startMs", ctx.nowMs);
                // Computed from the start each time, so rounding does not add up over many ticks.
                // With 1000 units in 60000 ms, 15000 ms after a start at 0 gives 250.
                const uint64_t units =
                    JsonU64(r, "startUnits", 0) + elapsed * total / static_cast<uint64_t>(rebuildMs);
                if (total == 0 || units >= total) {
                    StopRebuild(v);
                    v.state = kNormal;
                    RaiseEventBits(c, kVolumeStateByte, 0x01);
                    rt["rebuild"].erase(key);
                    ctx.MarkChanged();
                    continue;
                }
                const auto now = static_cast<uint32_t>(units);
                // Progress is stored only when the whole percentage changes: of 1000 units, going
                // from 250 to 255 stays at 25 percent and marks nothing, while 260 is 26 and is
                // stored. Frequent ticks thus do not mark a change each time.
                if (total != 0 && static_cast<uint64_t>(now) * 100 / total != uint64_t{v.rebuiltUnits} * 100 / total) {
                    RaiseEventBits(c, kVolumeStateByte, 0x01);
                    v.rebuiltUnits = now;
                    // Has to match rebuiltUnits, or the next tick would take the difference for an
                    // outside change and restart the clock.
                    r["units"] = now;
                    ctx.MarkChanged();
                }
            } else if (rt.contains("rebuild")) {
                // The rebuild ended or was broken off by other means, so its clock goes.
                rt["rebuild"].erase(key);
            }
            // The spare takes over a Degraded volume after a while.
            bool hasSpare = false;
            for (const Port& p : c.ports)
                hasSpare = hasSpare || (p.present && p.spareOf == vi);
            // A negative takeover delay turns automatic takeover off.
            if (v.inUse != 0 && v.state == kDegraded && hasSpare && takeoverMs >= 0) {
                nlohmann::json& due = rt["spare"][key];
                if (!due.is_number_integer()) {
                    // With a delay of 3000 ms, a volume first seen at 5000 is due at 8000.
                    due = ctx.nowMs + static_cast<uint64_t>(takeoverMs);
                } else if (ctx.nowMs >= due.get<uint64_t>()) {
                    Scenario& s = ctx.scenario;
                    if (TakeOverSpare(s, static_cast<int>(ci), vi, nullptr))
                        ctx.MarkChanged();
                    // Removed whether or not the takeover worked: after a failure the next tick
                    // starts a full new delay.
                    rt["spare"].erase(key);
                }
            } else if (rt.contains("spare")) {
                // The spare was pulled or the volume is no longer Degraded, so the countdown is
                // dropped, not paused.
                rt["spare"].erase(key);
            }
        }
    }
}

// Lists controllers with their ports and volumes, then the host drives, as text. `managerNumbers`
// is matched by controller index; it may be shorter than the list or empty, and controllers beyond
// its end get no remark.
std::string DescribeScenario(const Scenario& scenario, const std::vector<int>& managerNumbers)
{
    // Indexed by the raw state and level values, so the order of the names matters. Values of 6
    // and up are caught where the tables are used.
    static const char* const kStates[] = {"Broken", "Degraded", "Rebuilding", "Normal", "Expansion", "Backup"};
    static const char* const kLevels[] = {"RAID 0", "RAID 1", "LARGE", "RAID 3", "CLONE", "RAID 5"};
    std::ostringstream out;
    for (size_t ci = 0; ci < scenario.controllers.size(); ++ci) {
        const Controller& c = scenario.controllers[ci];
        out << "controller " << ci << ": " << c.product << " " << c.firmwareVersion << ", serial " << c.serial;
        if (ci < managerNumbers.size()) {
            if (managerNumbers[ci] > 0)
                out << ", the manager's controller " << managerNumbers[ci] << " at its start";
            else
                out << ", not found by the manager (no drive of it answers)";
        }
        out << ", id " << c.assignedId << ", event bytes";
        for (uint8_t b : c.eventBytes)
            out << ' ' << static_cast<int>(b);
        out << "\n";
        if (c.monitor.fitted) {
            out << "  monitor: " << c.monitor.temperatureC << " C, " << c.monitor.millivolts33 << "/"
                << c.monitor.millivolts5 << "/" << c.monitor.millivolts12 << " mV, fan " << c.monitor.fanRpm
                << " rpm" << (c.monitor.voltageAlarm ? ", voltage alarm" : "")
                << (c.monitor.fanAlarm ? ", fan alarm" : "") << (c.monitor.temperatureAlarm ? ", temperature alarm" : "")
                << "\n";
        }
        for (int p = 0; p < kPortsPerController; ++p) {
            const Port& port = c.ports[static_cast<size_t>(p)];
            out << "  port " << p << ": ";
            if (!port.present) {
                out << "empty";
                // A pulled disk leaves its record on the port, so an empty port can still name it.
                if (!port.disk.serial.empty())
                    out << " (pulled " << port.disk.model << " " << port.disk.serial << ")";
            } else {
                out << port.disk.model << " " << port.disk.serial << ", " << port.disk.capacityUnits << " units";
                if (port.spareOf >= 0)
                    out << ", spare of volume " << port.spareOf;
                // The stream stays in hexadecimal until told otherwise, hence std::dec, without
                // which later numbers would print in hexadecimal too.
                if (port.disk.errorBits != 0)
                    out << ", errors 0x" << std::hex << port.disk.errorBits << std::dec;
            }
            out << "\n";
        }
        for (int v = 0; v < kVolumeSlots; ++v) {
            const Volume& volume = c.volumes[static_cast<size_t>(v)];
            if (volume.inUse == 0)
                continue;
            out << "  volume " << v << ": \"" << volume.name << "\" "
                << (volume.level < 6 ? kLevels[volume.level] : "level ?") << ", "
                << (volume.state < 6 ? kStates[volume.state] : "state ?") << ", " << volume.capacityUnits
                << " units, members";
            // A missing member in slot B on port 2 prints as "2B(missing)"; slot A has no letter.
            for (const VolumeMember& m : volume.members)
                out << " " << static_cast<int>(m.port) << (m.slot != 0 ? "B" : "") << (m.present ? "" : "(missing)");
            if (Rebuilding(volume) && volume.rebuildMember != 15)
                out << ", rebuilding member " << static_cast<int>(volume.rebuildMember) << " (" << volume.rebuiltUnits
                    << " units done)";
            out << ", priority " << static_cast<int>(volume.rebuildPriority) << ", stand-by " << volume.standbyTimer
                << "\n";
        }
    }
    for (int d = 0; d < kHostDriveSlots; ++d) {
        const HostDrive& drive = scenario.drives[static_cast<size_t>(d)];
        if (drive.kind == HostDriveKind::Absent)
            continue;
        out << "drive " << d << ": ";
        switch (drive.kind) {
        case HostDriveKind::PlainDisk: out << "plain disk " << drive.model; break;
        case HostDriveKind::ControllerVolume: out << "controller " << drive.controller << " volume " << drive.index; break;
        case HostDriveKind::ControllerDisk: out << "controller " << drive.controller << " disk " << drive.index; break;
        case HostDriveKind::Absent: break;
        }
        out << "\n";
    }
    return out.str();
}

}  // namespace sim
