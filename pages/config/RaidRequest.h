// The request records of a RAID configuration as both configuration pages build them: the create
// record that leaves a page, the delete records with their RAID_DELETEINFO, and the 8-byte form of
// a RAID password. Plain functions over the page's own snapshot copy; nothing here touches a device.
//
// Everything read from a controller record is outside input: member counts are cut to the five
// entries of a record, ports above 4 and member kinds other than 0 and 1 are skipped, and no disk
// list ever grows past its five entries.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "RequestBasis.h"
#include "VXRaidBlock.h"
#include "transport/krc5x_records.h"

inline constexpr int kRaidPasswordBytes = 8;

// The 8-byte form of a typed RAID password: its characters' codes, zero-padded, no terminator when
// all eight are used. False, with `out` zeroed, for more than eight characters or a character
// outside g_szPasswordCharset.
bool RaidPasswordBytes(const QString& text, uint8_t out[kRaidPasswordBytes]);

// Whether a typed password (8-byte form) opens protected volumes: it equals their common password
// field or the controller's password field as the controller record stores it.
bool RaidPasswordAccepted(const uint8_t typed[kRaidPasswordBytes], const uint8_t volumes[kRaidPasswordBytes],
                          const uint8_t controller[kRaidPasswordBytes]);

// Whether typed text opens protected volumes: its 8-byte form is RaidPasswordAccepted. The
// 8-byte copy is wiped before the return.
bool RaidPasswordOpens(const QString& text, const uint8_t volumes[kRaidPasswordBytes],
                       const uint8_t controller[kRaidPasswordBytes]);

// Whether a planned volume can be sent: a level 0 to 6, two to five members, a size above 0,
// every member with a size above 0, a port 0 to 4 and a slot 0 or 1.
bool IsSendableCreate(const RAID_VOLUME& plan);

// The create record that leaves a page: a copy of the plan with level 6 (RAID 10) sent as 1 and
// the password (8-byte form, or nullptr for none) in szRaidPassword. False, `out` zeroed, for a
// plan that IsSendableCreate refuses. The plan itself is not changed.
bool BuildCreateRequest(const RAID_VOLUME& plan, const uint8_t* password, RAID_VOLUME* out);

// Volumes in use that a delete request leaves out because none of their disks could be listed,
// as slot numbers in the order they were asked for.
struct SkippedVolumes {
    int count = 0;
    uint8_t volumeSlots[kRequestVolumes] = {};
};

// The delete records of the listed volume slots, in the order given: for each volume its present
// members on disks in port state 2, then the disks whose spare region names the volume (slot A
// before slot B), at most five disks; a volume with no disk listed is left out, and reported in
// `skipped` when that is not null (a page must never leave out a volume unsaid). Fills `records`
// (five places, zeroed first) and `deleteInfo` (zeroed first; its nRaidCount stays 0) and returns
// the number of delete records, which is the count a page passes on. Slots above 4, repeated
// slots and slots not in use are skipped without a report: they name no volume.
int BuildDeleteRequest(const KRC5X_CONTROLLER_INFO& info, const uint8_t* volumeSlots, int slotCount,
                       RAID_VOLUME records[kRequestVolumes], RAID_DELETEINFO* deleteInfo,
                       SkippedVolumes* skipped = nullptr);

// The names of the given volume slots as the RAID tables show them, quoted and joined by ", ".
QString VolumeNames(const KRC5X_CONTROLLER_INFO& info, const uint8_t* volumeSlots, int count);

// What the user chose for a configuration request: the request is made of these choices and the
// controller's record, and is built again from them after the question. Wiped when it goes (it
// may hold a password).
struct RequestChoices {
    int type = 0;                    // CONFIGURE_TYPE, 1 to 4
    int level = -1;                  // create: the level chosen, 0 to 6
    int memberCount = 0;             // advanced create: the members' ports and sizes, member order
    uint8_t memberPorts[kRequestMembers] = {};
    uint32_t memberSizes[kRequestMembers] = {};
    int volumeCount = 0;             // advanced delete: the ticked volume slots, in order
    uint8_t volumeSlots[kRequestVolumes] = {};
    bool password = false;           // create: the new volume's password; delete: the one typed
    uint8_t passwordBytes[kRaidPasswordBytes] = {};  // for protected volumes

    RequestChoices() = default;
    RequestChoices(const RequestChoices&) = default;
    RequestChoices& operator=(const RequestChoices&) = default;
    ~RequestChoices();
};

// A request as a page hands it over: its records and, for a delete, its description. Wiped when
// it goes.
struct BuiltRequest {
    int count = 0;
    RAID_VOLUME records[kRequestVolumes] = {};
    RAID_DELETEINFO deleteInfo = {};

    BuiltRequest() = default;
    BuiltRequest(const BuiltRequest&) = default;
    BuiltRequest& operator=(const BuiltRequest&) = default;
    ~BuiltRequest();
};

// The request `choices` make of `block`, as the page that took them sends it: false (and `out`
// empty) when the block does not allow it (a plan that cannot be sent, a member disk no longer
// free or too small, a typed password that does not open the volumes, a ticked volume without a
// disk to take the delete, nothing to delete).
bool BuildRequest(const RequestChoices& choices, const CONTROLLER_BLOCK& block, BuiltRequest* out);

// The bytes of a request: its records, and for a delete its description.
std::vector<uint8_t> RequestBytes(const BuiltRequest& request, int type);

// What a confirmed request on `controller` is made of: the request the page built of its
// snapshot copy `shown` with `choices`, the disks and volumes its question names (a create: its
// member disks and the volumes on them; a delete: its volumes and their listed disks).
RequestBasis BasisOfRequest(unsigned char controller, const CONTROLLER_BLOCK& shown, const RequestChoices& choices,
                            const BuiltRequest& request);
