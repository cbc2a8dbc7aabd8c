// Disks the running system holds. A mounted file system, an md array, LVM, a loop device or swap
// on a disk keeps its own structures in the disk's sectors, and the kernel its copy of them in
// memory: a knock or request written there corrupts them. So before the first write over a disk's
// mailbox sector the keeper asks here: a disk nothing holds (its handle holds it exclusively) may
// be written; a held disk only when the mailbox sector lies in the unused gap that both a valid
// partition table and the kernel's own partitions of the disk leave (outside every partition, the
// MBR, the EBRs, the GPT header and its entry array but for the array's last sector while every
// entry in it is unused), where no kernel structure lives. Any other
// held disk is left alone and named once: on standard error and to the report hook. So is a disk
// that another program holds open for writing where the mailbox sector lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/drive.h"
#include "transport/codec.h"

// The CRC-32 of GPT headers and entry arrays (reflected, polynomial 0xEDB88320, inverted).
[[nodiscard]] uint32_t GptCrc32(const uint8_t* data, size_t size);

// True when `lba` lies outside every partition and every sector of the partition table of a
// valid table: an MBR (boot signature, sane entries, one partition at least; every entry with a
// size counts, whatever its type, and the logical partitions of an extended one wherever its
// chain of EBRs puts them) or a protective MBR with a GPT whose header and entry array check out
// (CRCs, sizes, the header's own LBA); the last sector of a GPT entry array counts as outside
// when no entry in it is used (a zero type). Every LBA is read at 64 bits.
[[nodiscard]] bool LbaInPartitionGap(const protocol::SectorReader& read, uint64_t lba);
// True when `lba` lies outside every partition the kernel keeps of the disk.
[[nodiscard]] bool OutsideKernelPartitions(const platform::DiskUse& use, uint64_t lba);

// A disk left alone because the running system holds it.
struct LeftAloneDisk {
    int drive = -1;
    std::string device;  // the name the running system gives the disk (/dev/sda); empty without one
    std::string model;
    std::string serial;
    std::string reason;  // "mounted", "RAID member / LVM", ... (platform::DiskUse::Describe)
    platform::DiskUse use;  // the kinds of use `reason` names
    std::string text;    // the whole message
};
// Called once per disk and reason (per module state) besides standard error; nullptr removes it.
using LeftAloneReport = std::function<void(const LeftAloneDisk& disk)>;
void SetLeftAloneReport(LeftAloneReport report);

// What the kernel's look for the disks' other writers cannot see (platform::DiskUse::writersUnseen:
// this process is not root, or runs in a PID or user namespace of its own), with what to do: told
// once per start, at the first question before a write that meets it, on standard error and to
// this hook; nullptr removes it.
using UnseenWritersReport = std::function<void(const std::string& text)>;
void SetUnseenWritersReport(UnseenWritersReport report);

// For MailboxKeeper::Keep, before it keeps anything: whether the mailbox sector at `offset` of
// `handle` may be written over. False: nothing may be written to the disk (it is named once).
[[nodiscard]] bool MayWriteMailboxSector(platform::Drive* handle, int64_t offset);
// The same with what the system holds the disk for asked already (once per operation on the
// disk): a disk that another program holds open for writing where the sector lies (the whole
// disk, or a partition over it) is left alone too, and named once with the program and its
// process id; a program that holds it open only for reading does not stop it.
[[nodiscard]] bool MayWriteMailboxSector(platform::Drive* handle, int64_t offset, const platform::DiskUse& use);

// After a write-back that found another program's data in the mailbox sector at `offset` (the
// compare-and-restore left it there): nothing more is written to the disk for as long as the
// program runs, rescans and monitoring included, whatever the kernel shows of it later (a program
// that opens, writes and closes each time is seen by no look). Told once, on standard error and
// to the report hook; MayWriteMailboxSector refuses the disk from then on.
void LeaveWrittenDiskAlone(platform::Drive* handle, int64_t offset);
// Whether the disk of `handle` is one LeaveWrittenDiskAlone left alone (asked before the kernel is,
// so such a disk costs no look at it).
[[nodiscard]] bool LeftAloneForTheRun(platform::Drive* handle);

// The disks left alone now: those whose last question before a write (MayWriteMailboxSector, a
// disk left alone for the run) was refused, each with why (`text`: the drive named, and why); a
// disk asked again and found writable is not among them. Read by the drive number a controller's
// mailbox entry names, this says why a controller cannot be reached.
[[nodiscard]] std::vector<LeftAloneDisk> DisksLeftAloneNow();
// The one of drive `drive` among them: true when it is left alone now.
[[nodiscard]] bool DiskLeftAloneNow(int drive, LeftAloneDisk* disk = nullptr);
// Forgets them all (a full scan, which asks every disk again).
void ForgetDisksLeftAlone();

// After an operation's write-back: the programs that hold the disk open for writing over the
// sector at `offset` now (`after`) but did not before its first write (`before`) are told once,
// on standard error and to the report hook.
void TellWritersThatCame(platform::Drive* handle, int64_t offset, const platform::DiskUse& before,
                         const platform::DiskUse& after);
// The end of a full scan: the disks of its operations are asked again (one look for them all,
// after the scan's last write-back) and each writer that came after an operation's first
// question is told as above.
void TellPendingWriterChecks();
