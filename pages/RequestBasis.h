// What a request to a controller was built from, kept across the question that confirms it.
//
// A modal question runs the event loop, so the monitor's refreshes reach the pages while it is
// open: a disk may come or go, a volume may break, another controller may take the selected
// place, a rescan hands every controller a new id. A page therefore builds its whole request
// (members, sizes, password bytes, target controller) before it asks, records here what that
// request is made of, and after Yes sends it only if that still holds for the controller the page
// shows. Otherwise it sends nothing and tells the user so (ControllersChangedText).
//
// A request is made of the physical controller, known by what it is (its serial number and its
// product as it reports them, and the disks and volumes behind it, which tell apart a board
// without a serial number and twins: BoardIdentity; neither the id a scan hands out, nor its
// number, nor the drive it is reached through, which all move when other disks or boards come
// and go), found wherever the current table lists it. A configuration request is made, besides, of the disks and volumes the question
// names (their presence, identity, size, port, membership and password) and of the request itself
// as the user's choices make it of the controller's record (for a create, the free room it
// uses). After Yes the request is built again from the model's record with the same choices and
// must come out the same, byte for byte; what the request is not made of (the state, rebuild and
// settings of a volume, a disk's error bits, a free disk it does not use, another controller)
// may change meanwhile.
//
// The question is not the last moment things may move: the worker that carries the request waits
// for the device-busy flag, and the monitor holds that flag for a whole poll (after a disk or
// board change for a rescan and its pauses), which is just the poll that then publishes a changed
// state. So the worker checks the basis again once it holds the flag (HoldingPlace): the monitor
// stores everything it found into the snapshot before it gives the flag back, and nobody else
// writes the snapshot without the flag.
//
// The snapshot is still only what the monitor's last cycle saw, and the monitor sleeps seconds
// between cycles: a disk swapped, another board behind the drive, or a drive number moved on to
// another disk since then is not in it. So the send itself checks the basis once more against the
// controller's own record, read through the drive it then writes to, just before anything is
// written (SendCheck); a request that fails it is not written at all.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "VXRaidBlock.h"
#include "transport/board_identity.h"
#include "transport/controller_info.h"
#include "transport/krc5x_records.h"

class RequestBasis {
public:
    // The bytes of a request as the user's choices make it of a controller's snapshot block;
    // empty when the block no longer allows that request.
    using Builder = std::function<std::vector<uint8_t>(const CONTROLLER_BLOCK& block)>;

    // A RAID configuration request on `controller`: `request` as built from the page's snapshot
    // copy `shown` (the bytes that will be sent), `rebuild` the choices it was made with, and the
    // disks (bit p for port p) and volumes (bit v for slot v) the question names.
    static RequestBasis OfConfiguration(unsigned char controller, const CONTROLLER_BLOCK& shown,
                                        std::vector<uint8_t> request, Builder rebuild, unsigned namedDisks,
                                        unsigned namedVolumes);
    // A firmware update: the board the page showed for `controller` (the identity of `shownInfo`:
    // marker, serial number, `board`) with the product, version and flash number of `shown`, all
    // from the same copy of the page.
    static RequestBasis OfFirmware(unsigned char controller, const KRC5X_CONTROLLER_INFO& shownInfo,
                                   const CONTROLLER_PROPERTIES& shown, const BoardIdentity& board);
    // A change of a volume's settings (stand-by timer, rebuild priority): the physical controller
    // and the volume in slot `volume` as the page's copy `shown` holds them. The volume is the
    // same while its name, tag, level, capacity and members are; its state, its settings and its
    // rebuild may change meanwhile.
    static RequestBasis OfVolumeSettings(unsigned char controller, const CONTROLLER_BLOCK& shown,
                                         unsigned char volume);

    RequestBasis(const RequestBasis& other) = default;
    RequestBasis& operator=(const RequestBasis& other) = default;
    ~RequestBasis();

    [[nodiscard]] unsigned char controller() const { return m_controller; }

    // Whether the request may still be sent: the model's snapshot (read under snapshotLock) lists
    // its board, told apart from every other, holding what the request is made of (HoldingPlace),
    // and at `selected`, the place the page shows now (the board may have another number by now).
    [[nodiscard]] bool StillHolds(unsigned char selected) const;

    // Where the basis's board is listed in the model's snapshot now (read under snapshotLock):
    // its index, kBoardGone, or kBoardUntold when it cannot be told from another board listed
    // there (FindBoard, UntoldTwin). `untold`, when not null, takes the indexes of those two
    // boards in order, or -1 twice.
    [[nodiscard]] int BoardPlaceNow(int* untold = nullptr) const;

    // How the basis's board is named to the user now: "controller <n> (serial <s>, model <m>)"
    // with the number it has in the model's snapshot now, or `sentAt` (an index) when it is no
    // longer listed there.
    [[nodiscard]] QString BoardNameNow(int sentAt) const;
    // The place BoardNameNow names: the board's index now, or `sentAt`.
    [[nodiscard]] int BoardNumberNow(int sentAt) const;
    // A copy that only names the board (BoardNameNow, RefusalText): no request, no password.
    [[nodiscard]] RequestBasis NamingOnly() const;

    // The sentence a page shows when the request was not sent: the true reason, for boards that
    // nothing sets apart (both named), else ControllersChangedText().
    [[nodiscard]] QString RefusalText() const;

    // Whether the request may still be sent to a controller whose snapshot block is `now`.
    [[nodiscard]] bool HoldsFor(const CONTROLLER_BLOCK& now) const;

    // Whether the request may still be sent to the controller whose own record, as a read from the
    // controller gives it, is `record` with `properties` (the shape of RecordCheck: what a worker
    // that holds the device has the send check through the drive it writes to).
    [[nodiscard]] bool HoldsForRecord(const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties) const;
    // The check a send takes, through whichever drive the record came: the record is the basis's
    // board (IsItsBoard) and holds what the request is made of (HoldsForRecord). It refers to this
    // basis and to `boardAnswered`, which must outlive it and start false: a check that read the
    // basis's board sets it, as BringModelToBoard takes it.
    [[nodiscard]] RecordCheck SendCheck(bool& boardAnswered) const;

    // For the worker that holds the device-busy flag: the index in the model's snapshot (read
    // under snapshotLock) that the request may be sent to now, or -1 when it no longer holds.
    // Every request goes to the board it was made for wherever that board is now listed (FindBoard,
    // told apart from every other board listed), when what it is made of still holds there. Reads
    // nothing but the snapshot, so any thread may call it.
    [[nodiscard]] int HoldingPlace() const;

    // Whether a record read from a controller (with the properties of the same status block) is
    // the board of the basis, whatever else changed on it.
    [[nodiscard]] bool IsItsBoard(const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties) const;

    // For a worker that holds the device-busy flag and whose send check refused the request at
    // `place`: brings the model to what the controller holds, so that the page shows it at once
    // and the next request is judged against it. `boardAnswered`: the record read there was the
    // basis's board (IsItsBoard); it is read again into its block. Otherwise the monitor's next
    // cycle rescans every board.
    static void BringModelToBoard(int place, bool boardAnswered);

private:
    enum class Kind { Configuration, Firmware, VolumeSettings };
    RequestBasis(Kind kind, unsigned char controller);

    // The fields a firmware update depends on, in one comparable record.
    struct Fingerprint {
        KRC5X_CONTROLLER_INFO info;
        CONTROLLER_PROPERTIES properties;
    };
    static Fingerprint Firmware(const KRC5X_CONTROLLER_INFO& info, const CONTROLLER_PROPERTIES& properties);
    // What the request is made of in `info` (the rest zero): the identity of the named disks and
    // volumes, with the controller's marker and serial number.
    KRC5X_CONTROLLER_INFO Named(const KRC5X_CONTROLLER_INFO& info) const;
    // Whether Named(info) is what the basis holds (the copy is wiped after the comparison).
    [[nodiscard]] bool SameNamedParts(const KRC5X_CONTROLLER_INFO& info) const;
    // Whether `info` with `properties` is the physical controller of the basis: its marker, serial
    // number and product.
    [[nodiscard]] bool SameBoard(const KRC5X_CONTROLLER_INFO& info, const CONTROLLER_PROPERTIES& properties) const;

    Kind m_kind;
    unsigned char m_controller;
    // The board as the page showed it: serial number, product and what is behind it.
    BoardIdentity m_board;
    Fingerprint m_print;
    unsigned m_namedDisks = 0;
    unsigned m_namedVolumes = 0;
    std::vector<uint8_t> m_request;
    Builder m_rebuild;
};

// Zeroes `size` bytes so that the compiler keeps the stores (password copies after their use).
void WipeBytes(void* bytes, std::size_t size);

// The controller byte of a selection key that names no board: the board the user had chosen is
// gone, and nothing is chosen until the user chooses a board again.
inline constexpr unsigned char kNoBoard = 127;

// What a page answers a request with, and its table shows, while the board the user had chosen is
// gone.
QString BoardGoneText();
// The same for a page's one-line caption, short enough for the narrowest of them.
QString BoardGoneCaption();

// The one sentence a page shows when it sent nothing because the controllers are no longer what
// its request was made of: they changed since the page was shown, whether before its question,
// while it was open or while the request waited for the device.
QString ControllersChangedText();

// The name of a board in results and refusals: "controller <n> (serial <s>, model <m>)", `place`
// an index, `product` the properties' product text (32 bytes).
QString BoardName(int place, uint32_t serial, const char* product);

// The sentence for two boards that report one serial number and product with nothing else to
// tell them apart (indexes `first` and `second`): nothing is sent to either.
QString UntoldBoardsText(int first, int second, uint32_t serial, const char* product);
// The notice, once the controllers were found, of two such boards: nothing is sent to either.
QString UntoldBoardsNotice(int first, int second, uint32_t serial, const char* product);
