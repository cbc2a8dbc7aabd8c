/*
 * Turns a Scenario into JSON text and back, checking types and ranges on the way in. Loading goes
 * from LoadScenarioFile through ScenarioFromJson to one builder per record (ControllerFrom,
 * DriveFrom and those below them). A bad field throws FieldError, which ScenarioFromJson catches
 * and turns into `false` plus a message, so the caller's scenario is replaced only after the whole
 * document has been accepted. Saving runs the other way through the ToJson overloads. For records
 * that have an `extra`, Extra collects the unknown fields at load and WithExtra puts them back
 * when the record is written, so a field added to a record must be added to its reader, its writer
 * and its Extra list.
 */
#include "sim/scenario_json.h"

#include <cstdio>

#include "sim/file_util.h"

namespace sim {
namespace {

using nlohmann::json;

// Thrown inside this file only, for a field of the wrong type or out of range.
struct FieldError {
    // The path of the field and the reason, joined by Fail, for example
    // "controllers[0].ports[2].spareOf: must be -1 or a volume slot 0 to 4".
    std::string what;
};

// Does not return, so code after a failed check may rely on the check having held. `where` is the
// path that the builders extend at each level of nesting.
[[noreturn]] void Fail(const std::string& where, const std::string& why) { throw FieldError{where + ": " + why}; }

// Copies one field if it is there and leaves `field` alone if it is missing, so the default member
// values in sim/scenario.h are also the defaults of the file format. The type of `field` decides
// which JSON type is accepted and, for integers, which range.
template <typename T>
void Read(const json& j, const char* key, T& field, const std::string& where)
{
    // On a value that is not an object, find gives end() and the field would quietly keep its
    // default. That is why the builders call RequireObject on their input first.
    const auto it = j.find(key);
    // An explicit null counts as a missing field, not as a field of the wrong type.
    if (it == j.end() || it->is_null())
        return;
    // Chosen at compile time. bool has to be taken out before the last branch, which would
    // otherwise demand a number for it.
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean())
            Fail(where + "." + key, "expected true or false");
        field = it->get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string())
            Fail(where + "." + key, "expected a text");
        field = it->get<std::string>();
    } else {
        // A number written with a fraction, even 5.0, is parsed as floating point and refused
        // here.
        if (!it->is_number_integer())
            Fail(where + "." + key, "expected an integer");
        const auto value = it->get<int64_t>();
        // The upper bound is compared as unsigned so that it also works for uint64_t, whose
        // maximum does not fit int64_t. The `value > 0` test keeps negative numbers out of that
        // comparison, where -1 would become a huge number and be refused even for an int. For a
        // uint8_t field, 255 passes, 256 fails on the upper bound and -1 on the lower one.
        if (value < static_cast<int64_t>(std::numeric_limits<T>::min())
            || (value > 0 && static_cast<uint64_t>(value) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
            Fail(where + "." + key, "out of range");
        field = static_cast<T>(value);
    }
}

// Returns a reference into `j`, or to a shared empty list when the field is missing or null, so
// callers can loop without a special case. The result must not outlive `j`. Since the size is
// capped here, callers can use the position as an index into their fixed arrays.
const json& Array(const json& j, const char* key, const std::string& where, size_t maxSize)
{
    // Static because a reference to it is returned; a local would be gone by then.
    static const json kEmpty = json::array();
    const auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return kEmpty;
    if (!it->is_array())
        Fail(where + "." + key, "expected a list");
    if (it->size() > maxSize)
        Fail(where + "." + key, "more than " + std::to_string(maxSize) + " entries");
    return *it;
}

// The counterpart of Array for nested objects: a missing or null one reads as empty, so each Read
// on it keeps its default. As with Array, the reference is tied to the lifetime of `j`.
const json& Object(const json& j, const char* key, const std::string& where)
{
    static const json kEmpty = json::object();
    const auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return kEmpty;
    if (!it->is_object())
        Fail(where + "." + key, "expected an object");
    return *it;
}

// The fields of `j` not in `known`, kept so that a newer file survives a load and save.
json Extra(const json& j, std::initializer_list<const char*> known)
{
    json extra = json::object();
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool isKnown = false;
        for (const char* k : known)
            isKnown = isKnown || it.key() == k;
        // A known key is left out even when its value is null; the record is then saved with the
        // default that Read left in place.
        if (!isKnown)
            extra[it.key()] = it.value();
    }
    return extra;
}

// Merges the kept fields with the known ones. The known fields are written last and win, so a
// stale entry in `extra` cannot hide a current value of the same name.
json WithExtra(const json& extra, json j)
{
    // Anything but an object counts as empty here, since the string-keyed assignments below would
    // throw on a list or a number.
    json out = extra.is_object() ? extra : json::object();
    for (auto it = j.begin(); it != j.end(); ++it)
        out[it.key()] = it.value();
    return out;
}

// Two digits for each byte, high half first: 0x1f becomes "1f". Eight bytes give the 16 digits
// that ReadHex8 asks for.
std::string Hex(const uint8_t* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// Reads the text form that Hex writes. A missing, null or empty text leaves `field` unchanged.
void ReadHex8(const json& j, const char* key, std::array<uint8_t, 8>& field, const std::string& where)
{
    std::string text;
    Read(j, key, text, where);
    if (text.empty())
        return;
    // Checked before the loop, which looks at offsets up to 14 and counts on two characters being
    // there.
    if (text.size() != 16)
        Fail(where + "." + key, "expected 16 hexadecimal digits");
    for (size_t i = 0; i < 8; ++i) {
        unsigned value = 0;
        // The width of 2 stops each conversion after one byte's digits. For i = 3 it starts at
        // offset 6 and takes characters 6 and 7.
        if (std::sscanf(text.c_str() + 2 * i, "%2x", &value) != 1)
            Fail(where + "." + key, "expected 16 hexadecimal digits");
        field[i] = static_cast<uint8_t>(value);
    }
}

// These names are part of the file format and must match the ones DriveFrom compares with.
// DriveFrom also uses this function to get the name of the default kind.
const char* PartitionName(PartitionKind kind)
{
    switch (kind) {
    case PartitionKind::Blank: return "blank";
    case PartitionKind::Mbr: return "mbr";
    case PartitionKind::Gpt: return "gpt";
    case PartitionKind::Apple: return "apple";
    }
    // Reached only by a value outside the enumeration; the switch covers each named kind.
    return "blank";
}

// The names must stay in step with the comparisons at the top of DriveFrom, or a saved drive will
// not load again.
const char* DriveKindName(HostDriveKind kind)
{
    switch (kind) {
    case HostDriveKind::Absent: return "absent";
    case HostDriveKind::PlainDisk: return "plain";
    case HostDriveKind::ControllerVolume: return "volume";
    case HostDriveKind::ControllerDisk: return "disk";
    }
    return "absent";
}

// ---- to JSON --------------------------------------------------------------------------------

json ToJson(const Disk& d)
{
    json smart = json::array();
    // The braces build an object, not a list, because the library treats a list of pairs that each
    // begin with a string as keys and values. The other writers below rely on the same rule.
    for (const SmartAttribute& a : d.smart)
        smart.push_back({{"id", a.id}, {"flags", a.flags}, {"current", a.current}, {"worst", a.worst},
                         {"threshold", a.threshold}, {"raw", a.raw}});
    return WithExtra(d.extra, {{"model", d.model}, {"serial", d.serial}, {"firmware", d.firmware},
                               {"capacityUnits", d.capacityUnits}, {"errorBits", d.errorBits}, {"smart", smart}});
}

json ToJson(const Volume& v)
{
    json members = json::array();
    for (const VolumeMember& m : v.members)
        members.push_back({{"port", m.port}, {"slot", m.slot}, {"start", m.start}, {"size", m.size},
                           {"present", m.present}});
    return WithExtra(v.extra, {{"inUse", v.inUse}, {"name", v.name}, {"tag", v.tag}, {"level", v.level},
                               {"state", v.state}, {"capacityUnits", v.capacityUnits}, {"members", members},
                               {"rebuildMember", v.rebuildMember}, {"rebuiltUnits", v.rebuiltUnits},
                               {"rebuildPriority", v.rebuildPriority}, {"standbyTimer", v.standbyTimer},
                               {"password", Hex(v.password.data(), 8)}, {"hostPort", v.hostPort}});
}

json ToJson(const Controller& c)
{
    // Ports and volumes are written in full, empty ones included, because ControllerFrom takes the
    // position in the list as the port or slot number. Leaving out an empty entry would shift
    // those after it.
    json ports = json::array();
    for (const Port& p : c.ports)
        ports.push_back(WithExtra(p.extra, {{"present", p.present}, {"hostPort", p.hostPort},
                                            {"spareOf", p.spareOf}, {"disk", ToJson(p.disk)}}));
    json volumes = json::array();
    for (const Volume& v : c.volumes)
        volumes.push_back(ToJson(v));
    const HwMonitor& m = c.monitor;
    json monitor = WithExtra(m.extra, {{"fitted", m.fitted}, {"temperatureC", m.temperatureC},
                                       {"millivolts33", m.millivolts33}, {"millivolts5", m.millivolts5},
                                       {"millivolts12", m.millivolts12}, {"fanRpm", m.fanRpm},
                                       {"voltageAlarm", m.voltageAlarm}, {"fanAlarm", m.fanAlarm},
                                       {"temperatureAlarm", m.temperatureAlarm}});
    json events = json::array();
    for (uint8_t b : c.eventBytes)
        events.push_back(b);
    return WithExtra(c.extra, {{"assignedId", c.assignedId}, {"chipVersion", c.chipVersion},
                               {"modeBits", c.modeBits}, {"controllerWord", c.controllerWord},
                               {"featureWord", c.featureWord}, {"product", c.product},
                               {"firmwareVersion", c.firmwareVersion}, {"serial", c.serial},
                               {"password", Hex(c.password.data(), 8)}, {"controllerValue", c.controllerValue},
                               {"monitor", monitor}, {"eventBytes", events}, {"ports", ports},
                               {"volumes", volumes}});
}

// FaultsFrom finds the enumerator by comparing with these names, so the spelling is kept in this
// one place. A new enumerator also needs an entry in the loop there, or its name is refused at
// load.
const char* OpenErrorName(platform::OpenError error)
{
    switch (error) {
    case platform::OpenError::None: return "none";
    case platform::OpenError::NoSuchDrive: return "noSuchDrive";
    case platform::OpenError::AccessDenied: return "accessDenied";
    case platform::OpenError::UnsupportedDrive: return "unsupportedDrive";
    case platform::OpenError::IoError: return "ioError";
    case platform::OpenError::InUse: return "inUse";
    }
    return "ioError";
}

json ToJson(const DriveFaults& f)
{
    return {{"doesNotOpen", f.doesNotOpen}, {"openError", OpenErrorName(f.openError)}, {"failReads", f.failReads},
            {"failWrites", f.failWrites}, {"faultOffset", f.faultOffset}, {"noAnswer", f.noAnswer},
            {"answerAfterReads", f.answerAfterReads}, {"wrongTag", f.wrongTag}, {"status", f.status},
            {"statusClass", f.statusClass}, {"statusSub", f.statusSub}, {"idNotConfirmed", f.idNotConfirmed},
            {"identifyFails", f.identifyFails}, {"descriptorFails", f.descriptorFails},
            {"loseChannel", f.loseChannel}};
}

// Starts from default faults and overrides the fields given. The caller has already checked that
// `j` is an object.
DriveFaults FaultsFrom(const json& j, const std::string& where)
{
    DriveFaults f;
    Read(j, "doesNotOpen", f.doesNotOpen, where);
    // Seeded with the name of the default, so a missing field goes through the same lookup and
    // comes out unchanged.
    std::string openError = OpenErrorName(f.openError);
    Read(j, "openError", openError, where);
    bool known = false;
    for (platform::OpenError e : {platform::OpenError::None, platform::OpenError::NoSuchDrive,
                                  platform::OpenError::AccessDenied, platform::OpenError::UnsupportedDrive,
                                  platform::OpenError::IoError, platform::OpenError::InUse}) {
        if (openError == OpenErrorName(e)) {
            f.openError = e;
            known = true;
        }
    }
    if (!known)
        Fail(where + ".openError", "expected none, noSuchDrive, accessDenied, unsupportedDrive, ioError or inUse");
    Read(j, "failReads", f.failReads, where);
    Read(j, "failWrites", f.failWrites, where);
    Read(j, "faultOffset", f.faultOffset, where);
    Read(j, "noAnswer", f.noAnswer, where);
    Read(j, "answerAfterReads", f.answerAfterReads, where);
    Read(j, "wrongTag", f.wrongTag, where);
    Read(j, "status", f.status, where);
    Read(j, "statusClass", f.statusClass, where);
    Read(j, "statusSub", f.statusSub, where);
    Read(j, "idNotConfirmed", f.idNotConfirmed, where);
    Read(j, "identifyFails", f.identifyFails, where);
    Read(j, "descriptorFails", f.descriptorFails, where);
    Read(j, "loseChannel", f.loseChannel, where);
    // -1 means all operations and is allowed for failReads and failWrites. answerAfterReads is a
    // number of reads to wait, so there it is refused.
    if (f.failReads < -1 || f.failWrites < -1 || f.answerAfterReads < 0)
        Fail(where, "counters are -1 (always), 0 (never) or a positive count");
    return f;
}

// The flags of a disk's use by the running system, under their JSON names.
struct UseFlag {
    const char* name;
    bool platform::DiskUse::*flag;
};
// Both ToJson and DriveFrom walk this table through the member pointers, so one new row makes a
// flag both saved and loaded.
constexpr UseFlag kUseFlags[] = {
    {"mounted", &platform::DiskUse::mounted},     {"raidMember", &platform::DiskUse::raidMember},
    {"lvm", &platform::DiskUse::lvm},             {"deviceMapper", &platform::DiskUse::deviceMapper},
    {"loop", &platform::DiskUse::loop},           {"otherHolder", &platform::DiskUse::otherHolder},
    {"swap", &platform::DiskUse::swap},           {"busy", &platform::DiskUse::busy},
    {"wholeDisk", &platform::DiskUse::wholeDisk},
};

// `slot` is written out because ScenarioToJson skips absent drives, so the place in the list does
// not tell the slot.
json ToJson(const HostDrive& h, int slot)
{
    json descriptor = {{"vendor", h.descriptor.vendor}, {"product", h.descriptor.product},
                       {"revision", h.descriptor.revision}, {"serial", h.descriptor.serial}};
    json out = WithExtra(h.extra, {{"slot", slot}, {"kind", DriveKindName(h.kind)}, {"controller", h.controller},
                               {"index", h.index}, {"sectors", h.sectors}, {"model", h.model},
                               {"serial", h.serial}, {"firmware", h.firmware},
                               {"identifySupported", h.identifySupported}, {"descriptor", descriptor},
                               {"partition", {{"kind", PartitionName(h.partition.kind)},
                                              {"firstLba", h.partition.firstLba}}}});
    // Written only when set, so that "no faults given" stays distinct from "all faults at their
    // defaults" after a reload. The name must stay in DriveFrom's Extra list: otherwise an old
    // copy in `extra` would come back here once `faults` is reset.
    if (h.faults)
        out["faults"] = ToJson(*h.faults);
    // Left out when the system has no claim on the disk, which reloads as the default. Otherwise
    // the whole table is written, false flags too.
    if (h.systemUse.Held() || h.systemUse.wholeDisk) {
        json use = json::object();
        for (const UseFlag& f : kUseFlags)
            use[f.name] = h.systemUse.*f.flag;
        out["systemUse"] = use;
    }
    return out;
}

// ---- from JSON ------------------------------------------------------------------------------

void RequireObject(const json& j, const std::string& where)
{
    if (!j.is_object())
        Fail(where, "expected an object");
}

// An empty object is valid and gives a default disk. ControllerFrom relies on this for a port
// without a "disk" field.
Disk DiskFrom(const json& j, const std::string& where)
{
    RequireObject(j, where);
    Disk d;
    Read(j, "model", d.model, where);
    Read(j, "serial", d.serial, where);
    Read(j, "firmware", d.firmware, where);
    Read(j, "capacityUnits", d.capacityUnits, where);
    Read(j, "errorBits", d.errorBits, where);
    const json& smart = Array(j, "smart", where, 30);
    for (size_t i = 0; i < smart.size(); ++i) {
        const std::string at = where + ".smart[" + std::to_string(i) + "]";
        RequireObject(smart[i], at);
        SmartAttribute a;
        Read(smart[i], "id", a.id, at);
        Read(smart[i], "flags", a.flags, at);
        Read(smart[i], "current", a.current, at);
        Read(smart[i], "worst", a.worst, at);
        Read(smart[i], "threshold", a.threshold, at);
        Read(smart[i], "raw", a.raw, at);
        // `raw` is stored in 64 bits but has only six bytes on the wire, so 0xFFFFFFFFFFFF is the
        // largest value accepted.
        if (a.raw > 0xFFFFFFFFFFFFull)
            Fail(at + ".raw", "more than six bytes");
        d.smart.push_back(a);
    }
    d.extra = Extra(j, {"model", "serial", "firmware", "capacityUnits", "errorBits", "smart"});
    return d;
}

Volume VolumeFrom(const json& j, const std::string& where)
{
    RequireObject(j, where);
    Volume v;
    Read(j, "inUse", v.inUse, where);
    Read(j, "name", v.name, where);
    Read(j, "tag", v.tag, where);
    Read(j, "level", v.level, where);
    Read(j, "state", v.state, where);
    Read(j, "capacityUnits", v.capacityUnits, where);
    const json& members = Array(j, "members", where, kPortsPerController);
    for (size_t i = 0; i < members.size(); ++i) {
        const std::string at = where + ".members[" + std::to_string(i) + "]";
        RequireObject(members[i], at);
        VolumeMember m;
        Read(members[i], "port", m.port, at);
        Read(members[i], "slot", m.slot, at);
        Read(members[i], "start", m.start, at);
        Read(members[i], "size", m.size, at);
        Read(members[i], "present", m.present, at);
        // Read only holds the port to the range of uint8_t; this narrows it to a real port number,
        // 0 to 4.
        if (m.port >= kPortsPerController)
            Fail(at + ".port", "must be 0 to 4");
        if (m.slot > 1)
            Fail(at + ".slot", "must be 0 (slot A) or 1 (slot B)");
        v.members.push_back(m);
    }
    Read(j, "rebuildMember", v.rebuildMember, where);
    Read(j, "rebuiltUnits", v.rebuiltUnits, where);
    Read(j, "rebuildPriority", v.rebuildPriority, where);
    Read(j, "standbyTimer", v.standbyTimer, where);
    ReadHex8(j, "password", v.password, where);
    Read(j, "hostPort", v.hostPort, where);
    v.extra = Extra(j, {"inUse", "name", "tag", "level", "state", "capacityUnits", "members", "rebuildMember",
                        "rebuiltUnits", "rebuildPriority", "standbyTimer", "password", "hostPort"});
    return v;
}

// Builds a controller in two stages: first each part by itself, then the rule that ties ports and
// volumes together, which can be checked only when both lists are loaded.
Controller ControllerFrom(const json& j, const std::string& where)
{
    RequireObject(j, where);
    Controller c;
    Read(j, "assignedId", c.assignedId, where);
    Read(j, "chipVersion", c.chipVersion, where);
    Read(j, "modeBits", c.modeBits, where);
    Read(j, "controllerWord", c.controllerWord, where);
    Read(j, "featureWord", c.featureWord, where);
    Read(j, "product", c.product, where);
    Read(j, "firmwareVersion", c.firmwareVersion, where);
    Read(j, "serial", c.serial, where);
    ReadHex8(j, "password", c.password, where);
    Read(j, "controllerValue", c.controllerValue, where);
    const json& m = Object(j, "monitor", where);
    const std::string mw = where + ".monitor";
    Read(m, "fitted", c.monitor.fitted, mw);
    Read(m, "temperatureC", c.monitor.temperatureC, mw);
    Read(m, "millivolts33", c.monitor.millivolts33, mw);
    Read(m, "millivolts5", c.monitor.millivolts5, mw);
    Read(m, "millivolts12", c.monitor.millivolts12, mw);
    Read(m, "fanRpm", c.monitor.fanRpm, mw);
    Read(m, "voltageAlarm", c.monitor.voltageAlarm, mw);
    Read(m, "fanAlarm", c.monitor.fanAlarm, mw);
    Read(m, "temperatureAlarm", c.monitor.temperatureAlarm, mw);
    c.monitor.extra = Extra(m, {"fitted", "temperatureC", "millivolts33", "millivolts5", "millivolts12", "fanRpm",
                                "voltageAlarm", "fanAlarm", "temperatureAlarm"});
    const json& events = Array(j, "eventBytes", where, 10);
    for (size_t i = 0; i < events.size(); ++i) {
        // The type test comes first so that a text or a fraction gets this message with its index
        // instead of an exception from the conversion.
        if (!events[i].is_number_integer() || events[i].get<int64_t>() < 0 || events[i].get<int64_t>() > 255)
            Fail(where + ".eventBytes[" + std::to_string(i) + "]", "expected a byte");
        // A list shorter than ten leaves the remaining bytes at zero.
        c.eventBytes[i] = events[i].get<uint8_t>();
    }
    const json& ports = Array(j, "ports", where, kPortsPerController);
    for (size_t i = 0; i < ports.size(); ++i) {
        const std::string at = where + ".ports[" + std::to_string(i) + "]";
        RequireObject(ports[i], at);
        // Filled in place by position. Ports beyond the end of a short list stay at their
        // defaults, not present and no spare.
        Port& p = c.ports[i];
        Read(ports[i], "present", p.present, at);
        Read(ports[i], "hostPort", p.hostPort, at);
        Read(ports[i], "spareOf", p.spareOf, at);
        if (p.spareOf < -1 || p.spareOf >= kVolumeSlots)
            Fail(at + ".spareOf", "must be -1 or a volume slot 0 to 4");
        p.disk = DiskFrom(Object(ports[i], "disk", at), at + ".disk");
        p.extra = Extra(ports[i], {"present", "hostPort", "spareOf", "disk"});
    }
    const json& volumes = Array(j, "volumes", where, kVolumeSlots);
    for (size_t i = 0; i < volumes.size(); ++i)
        c.volumes[i] = VolumeFrom(volumes[i], where + ".volumes[" + std::to_string(i) + "]");
    // A spare is a whole disk waiting for its volume: no volume can have a member on it.
    for (size_t p = 0; p < kPortsPerController; ++p) {
        // Only ports marked as spares are checked, against all volume slots and not just the one
        // they stand by for. With spareOf 0 on port 4, a present member on port 4 in any volume in
        // use is refused.
        if (c.ports[p].spareOf < 0)
            continue;
        for (size_t v = 0; v < kVolumeSlots; ++v) {
            const Volume& volume = c.volumes[v];
            // Members recorded in an empty slot do not count, and neither do members marked as not
            // present in the test below.
            if (volume.inUse == 0)
                continue;
            for (const VolumeMember& member : volume.members)
                if (member.present && member.port == p)
                    Fail(where + ".ports[" + std::to_string(p) + "]",
                         "the disk is a spare of volume slot " + std::to_string(c.ports[p].spareOf)
                             + " and a member of volume slot " + std::to_string(v) + "; a controller cannot hold both");
        }
    }
    c.extra = Extra(j, {"assignedId", "chipVersion", "modeBits", "controllerWord", "featureWord", "product",
                        "firmwareVersion", "serial", "password", "controllerValue", "monitor", "eventBytes",
                        "ports", "volumes"});
    return c;
}

// `controllers` is the number of controllers already loaded; it bounds the controller index, so
// the controllers must be read before the drives.
HostDrive DriveFrom(const json& j, const std::string& where, size_t controllers)
{
    HostDrive h;
    std::string kind = "absent";
    Read(j, "kind", kind, where);
    if (kind == "absent")
        h.kind = HostDriveKind::Absent;
    else if (kind == "plain")
        h.kind = HostDriveKind::PlainDisk;
    else if (kind == "volume")
        h.kind = HostDriveKind::ControllerVolume;
    else if (kind == "disk")
        h.kind = HostDriveKind::ControllerDisk;
    else
        Fail(where + ".kind", "expected absent, plain, volume or disk");
    Read(j, "controller", h.controller, where);
    Read(j, "index", h.index, where);
    // Only the two controller kinds refer to a controller, so a plain or absent drive may keep -1
    // in both fields. With two controllers loaded, 0 and 1 are valid.
    if (h.kind == HostDriveKind::ControllerVolume || h.kind == HostDriveKind::ControllerDisk) {
        if (h.controller < 0 || static_cast<size_t>(h.controller) >= controllers)
            Fail(where + ".controller", "no such controller");
        // One bound serves both meanings of `index`, since a controller has five volume slots and
        // five ports.
        if (h.index < 0 || h.index > 4)
            Fail(where + ".index", "must be 0 to 4");
    }
    Read(j, "sectors", h.sectors, where);
    Read(j, "model", h.model, where);
    Read(j, "serial", h.serial, where);
    Read(j, "firmware", h.firmware, where);
    Read(j, "identifySupported", h.identifySupported, where);
    const json& d = Object(j, "descriptor", where);
    Read(d, "vendor", h.descriptor.vendor, where + ".descriptor");
    Read(d, "product", h.descriptor.product, where + ".descriptor");
    Read(d, "revision", h.descriptor.revision, where + ".descriptor");
    Read(d, "serial", h.descriptor.serial, where + ".descriptor");
    const json& p = Object(j, "partition", where);
    // Starts as the name of the default kind, so a partition object without "kind" ends up at Mbr
    // through the chain below.
    std::string partition = PartitionName(h.partition.kind);
    Read(p, "kind", partition, where + ".partition");
    if (partition == "blank")
        h.partition.kind = PartitionKind::Blank;
    else if (partition == "mbr")
        h.partition.kind = PartitionKind::Mbr;
    else if (partition == "gpt")
        h.partition.kind = PartitionKind::Gpt;
    else if (partition == "apple")
        h.partition.kind = PartitionKind::Apple;
    else
        Fail(where + ".partition.kind", "expected blank, mbr, gpt or apple");
    Read(p, "firstLba", h.partition.firstLba, where + ".partition");
    const auto faults = j.find("faults");
    // A missing or null entry leaves `faults` unset, while an empty object sets it to default
    // faults.
    if (faults != j.end() && !faults->is_null()) {
        RequireObject(*faults, where + ".faults");
        h.faults = FaultsFrom(*faults, where + ".faults");
    }
    const auto use = j.find("systemUse");
    if (use != j.end() && !use->is_null()) {
        RequireObject(*use, where + ".systemUse");
        for (const UseFlag& f : kUseFlags)
            Read(*use, f.name, h.systemUse.*f.flag, where + ".systemUse");
    }
    // "slot" is read by ScenarioFromJson and not here, but it is listed so that it does not end up
    // in `extra`.
    h.extra = Extra(j, {"slot", "kind", "controller", "index", "sectors", "model", "serial", "firmware",
                        "identifySupported", "descriptor", "partition", "faults", "systemUse"});
    return h;
}

}  // namespace

// Produces the top-level object with its version, controllers and non-absent drives, merged over
// the fields kept from loading.
nlohmann::json ScenarioToJson(const Scenario& scenario)
{
    json controllers = json::array();
    for (const Controller& c : scenario.controllers)
        controllers.push_back(ToJson(c));
    json drives = json::array();
    for (int d = 0; d < kHostDriveSlots; ++d) {
        // With drives in slots 0, 1 and 3 the list has three entries, each naming its slot. A slot
        // that is not listed loads as Absent.
        if (scenario.drives[static_cast<size_t>(d)].kind != HostDriveKind::Absent)
            drives.push_back(ToJson(scenario.drives[static_cast<size_t>(d)], d));
    }
    return WithExtra(scenario.extra, {{"version", 1}, {"controllers", controllers}, {"drives", drives}});
}

// Returns false with a message in `error`, if given, when the document is refused; `out` is then
// untouched. Only the first problem found is reported, because the first Fail ends the load.
bool ScenarioFromJson(const nlohmann::json& j, Scenario& out, std::string* error)
{
    try {
        RequireObject(j, "scenario");
        // Built in a local and moved to `out` at the very end, so a failure halfway leaves no
        // half-loaded scenario behind.
        Scenario scenario;
        const json& controllers = Array(j, "controllers", "scenario", kMaxControllers);
        for (size_t i = 0; i < controllers.size(); ++i)
            scenario.controllers.push_back(ControllerFrom(controllers[i], "controllers[" + std::to_string(i) + "]"));
        const json& drives = Array(j, "drives", "scenario", kHostDriveSlots);
        std::array<bool, kHostDriveSlots> seen{};
        for (size_t i = 0; i < drives.size(); ++i) {
            const std::string at = "drives[" + std::to_string(i) + "]";
            RequireObject(drives[i], at);
            int slot = -1;
            // `slot` starts at -1, so a drive without the field fails the range check below and
            // does not land in slot 0.
            Read(drives[i], "slot", slot, at);
            if (slot < 0 || slot >= kHostDriveSlots)
                Fail(at + ".slot", "must be 0 to 15");
            // Without this, a second entry for the same slot would silently replace the first.
            if (seen[static_cast<size_t>(slot)])
                Fail(at + ".slot", "slot " + std::to_string(slot) + " given twice");
            seen[static_cast<size_t>(slot)] = true;
            scenario.drives[static_cast<size_t>(slot)] = DriveFrom(drives[i], at, scenario.controllers.size());
        }
        scenario.extra = Extra(j, {"version", "controllers", "drives"});
        out = std::move(scenario);
        return true;
    } catch (const FieldError& e) {
        if (error != nullptr)
            *error = e.what;
    } catch (const json::exception& e) {
        // Errors thrown by the JSON library itself are reported in the same way as field errors.
        if (error != nullptr)
            *error = e.what();
    }
    return false;
}

bool LoadScenarioFile(const std::string& path, Scenario& out, std::string* error)
{
    std::string text;
    if (!ReadWholeFile(path, text, error))
        return false;
    // The last argument turns exceptions off: bad syntax gives a discarded value, which is tested
    // next.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        if (error != nullptr)
            *error = path + ": not valid JSON";
        return false;
    }
    // A local text, so that the reason can be put after the path and is collected even when the
    // caller passes no `error`.
    std::string why;
    if (!ScenarioFromJson(j, out, &why)) {
        if (error != nullptr)
            *error = path + ": " + why;
        return false;
    }
    return true;
}

std::string ScenarioFileText(const Scenario& scenario)
{
    // Indented by two spaces and ended with a newline. Texts in the scenario must be valid UTF-8,
    // because dump throws on anything else.
    return ScenarioToJson(scenario).dump(2) + "\n";
}

bool SaveScenarioFile(const std::string& path, const Scenario& scenario, std::string* error)
{
    return WriteFileAtomically(path, ScenarioFileText(scenario), error);
}

}  // namespace sim
