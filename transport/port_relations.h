// Relations between the disk ports and the volume slotBits of one controller record: free capacity
// of a port, which of its two volume slotBits hold a segment, and membership changes between the
// stored and the fresh record. Pure functions over the records (the membership comparison also
// consumes the spare event code of the module state).
//
// Every index taken from a record (port, slot volume, slot member, member count) is checked
// before it selects anything: an index outside the record means "no segment".
#pragma once

#include <cstdint>

#include "transport/krc5x_records.h"

// Free capacity of the port's disk in 32 MB units (0 for a port outside 0 to 4). Every output is
// optional and zeroed first: slot bits (bit 0 slot A, bit 1 slot B hold a segment of a volume
// with more than one member) and, per slot, the segment's size, start, volume and member.
[[nodiscard]] uint32_t GetPortFreeCapacity(const KRC5X_CONTROLLER_INFO* info, uint8_t port, uint8_t* slotBits,
                                           uint32_t sizes[2], uint32_t starts[2], uint8_t volumes[2],
                                           uint8_t members[2]);

// Bit 0 when slot A holds a segment or a spare reference to an existing volume, bit 1 the same
// for slot B.
void GetPortMemberFlags(const KRC5X_CONTROLLER_INFO* info, uint8_t port, uint8_t* flags);

// True when port `freshPort` of `fresh` joined, left or took over a volume compared with port
// `storedPort` of `stored`. Element 0 of codes and volumes describes slot A, element 1 slot B;
// bits 0 and 1 of `slotBits` tell which are set. Codes: 17 spare named, 11 spare took over, 20
// joined, 22 left. Every output is optional.
[[nodiscard]] bool ComparePortMembership(const KRC5X_CONTROLLER_INFO* fresh, uint8_t freshPort,
                                         const KRC5X_CONTROLLER_INFO* stored, uint8_t storedPort, uint8_t volumes[2],
                                         uint8_t* slotBits, uint8_t codes[2]);

// Name (40 bytes) and tag (20 bytes) compared as raw bytes.
[[nodiscard]] bool SameVolumeIdentity(const char* nameA, const char* tagA, const char* nameB, const char* tagB);
