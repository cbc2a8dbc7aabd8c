// What a request to a controller was built from, kept across the question that confirms it.
//
// A modal question runs the event loop, so the monitor's refreshes reach the pages while it is
// open: a disk may come or go, a volume may break, another controller may take the selected
// place, a rescan hands every controller a new id. A page therefore builds its whole request
// (members, sizes, password bytes, target controller) before it asks, records here what that
// request is made of, and after Yes sends it only if that still holds for the controller the page
// shows. Otherwise it sends nothing and tells the user why (RefusalText).
//
// A request is made of the physical controller, known by what it is (its serial number and its
// product as it reports them, and the disks and volumes behind it, which tell apart a board
// without a serial number and twins: BoardIdentity; neither the id a scan hands out, nor its
// number, nor the drive it is reached through, which all move when other disks or boards come
// and go), found wherever the current table lists it by the one comparison of every request
// (FindRequestBoard). A configuration request is made, besides, of the disks and volumes the question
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
// state. So the worker checks the basis again once it holds the flag (HoldingPlace, against a
// copy of the snapshot taken then): the monitor stores everything it found into the snapshot
// before it gives the flag back, and nobody else writes the snapshot without the flag.
//
// The snapshot is still only what the monitor's last cycle saw, and the monitor sleeps seconds
// between cycles: a disk swapped, another board behind the drive, or a drive number moved on to
// another disk since then is not in it. So the send itself checks the basis once more against the
// controller's own record, read through the drive it then writes to, just before anything is
// written (SendCheck); a request that fails it is not written at all. That check compares values
// only (the basis and the copy of the controllers the worker took): the transport that runs it
// reads nothing of the model or the pages.
//
// Every check here is made against a ControllersNow copy handed in: nothing in this library reads
// the model, a page or a widget.
#pragma once

#include <QString>

#include <array>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ControllersNow.h"
#include "RequestBoard.h"
#include "RequestTexts.h"
#include "model/VXRaidBlock.h"
#include "transport/board_identity.h"
#include "transport/controller_info.h"
#include "transport/krc5x_records.h"

// Whether the request's board answered at the send as itself (a record read through one of its
// drives was the board's, whether or not it still held what the request is made of), and the
// drive that record was read through (the path the record names; empty when it named none).
struct BoardAnswer {
    bool answered = false;
    std::array<char, 128> through{};
    // A record with the board's serial number and product was read that showed nothing telling
    // it from another board (and nothing of another listed board's own): a port table without
    // serial numbers among twins, a layout that is not the board's.
    bool untelling = false;
};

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
    // A request that is made of the board alone (locate LEDs and their restore, the buzzer): the
    // board of `shown`, whatever else changes on it.
    static RequestBasis OfBoard(unsigned char controller, const CONTROLLER_BLOCK& shown);

    // The boards the page listed with the request's board when it built the request (its copy,
    // the request's board at controller() among them): those that may be it are told from it for
    // good, even once they leave (RequestBoard's rivals). Every page that lists more than one
    // board hands them over before it asks.
    void SetListedWith(const BoardIdentity* listed, int count);
    void SetListedWith(const CONTROLLER_BLOCK* blocks, int count);

    RequestBasis(const RequestBasis& other) = default;
    RequestBasis& operator=(const RequestBasis& other) = default;
    ~RequestBasis();

    [[nodiscard]] unsigned char controller() const { return m_controller; }
    [[nodiscard]] uint32_t serial() const { return m_board.board.serial; }
    // The product text the board reported (32 bytes, not terminated).
    [[nodiscard]] const char* product() const { return m_print.properties.product; }

    // Whether the request may still be sent: `now` lists its board, told apart from every other,
    // holding what the request is made of (HoldingPlace), and at `selected`, the place the page
    // shows now (the board may have another number by now).
    [[nodiscard]] bool StillHolds(const ControllersNow& now, unsigned char selected) const;

    // Where the basis's board is listed in `now`: its index, kBoardGone, or kBoardUntold when it
    // cannot be told from another board listed there (FindRequestBoard).
    [[nodiscard]] int BoardPlaceNow(const ControllersNow& now) const;

    // How the basis's board is named to the user now: "controller <n> (serial <s>, model <m>)"
    // with the number it has in `now` (found there by its serial number and what is behind it,
    // whatever product a flash gave it), or GoneBoardName when it is not listed there.
    [[nodiscard]] QString BoardNameNow(const ControllersNow& now) const;
    // The place BoardNameNow names: the board's index now, or `sentAt` when it is not listed.
    [[nodiscard]] int BoardNumberNow(const ControllersNow& now, int sentAt) const;
    // A copy that only names the board (BoardNameNow, RefusalText): no request, no password.
    [[nodiscard]] RequestBasis NamingOnly() const;

    // The sentence a page shows when the request was not sent, with the true reason: the board
    // is no longer listed (RequestBoardGoneText), it cannot be told from another (UntoldBoardsText,
    // both named, or BoardNotKnownText when the two now differ), else ControllersChangedText().
    [[nodiscard]] QString RefusalText(const ControllersNow& now) const;
    // The same for a request its send refused, `answer` as the send's check left it: when the
    // board is listed and no record read was the board's but one showed nothing that tells it
    // from another board, UntellingRecordText naming it.
    [[nodiscard]] QString RefusalText(const ControllersNow& now, const BoardAnswer& answer) const;

    // Whether the request may still be sent to a controller whose snapshot block is `now`.
    [[nodiscard]] bool HoldsFor(const CONTROLLER_BLOCK& now) const;

    // Whether the request may still be sent to the controller whose own record, as a read from the
    // controller gives it, is `record` with `properties` (the shape of RecordCheck: what a worker
    // that holds the device has the send check through the drive it writes to).
    [[nodiscard]] bool HoldsForRecord(const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties) const;
    // The check a send takes, through whichever drive the record came: the record is the basis's
    // board among the boards of `now` (IsItsBoard) and holds what the request is made of
    // (HoldsForRecord). It holds copies of the basis and of `now`'s identities, and refers to
    // `boardAnswered`, which must outlive it and start false: a check that read the basis's board
    // sets it.
    [[nodiscard]] RecordCheck SendCheck(const ControllersNow& now, bool& boardAnswered) const;
    // The same, telling also the drive the board answered through (`answer` must outlive it).
    [[nodiscard]] RecordCheck SendCheck(const ControllersNow& now, BoardAnswer& answer) const;

    // For the worker that holds the device-busy flag, with `now` copied then: the index that the
    // request may be sent to now, or -1 when it no longer holds. Every request goes to the board
    // it was made for wherever that board is listed (FindRequestBoard), when what it is made of
    // still holds there.
    [[nodiscard]] int HoldingPlace(const ControllersNow& now) const;

    // The check of the poll's acknowledgement of the events of the board listed at `place` of the
    // `count` boards of `listed` (the acknowledgement clears the events of whichever board the
    // drive leads to): the record read through the drive passes when it is that board by the rule
    // of every request (IsRequestBoardRecord), or, having changed as the events announce, is not
    // another board by it (IsAnotherListedBoard: no other listed board's own disks or volumes, and
    // something that tells it from a twin listed beside it). A place outside the list: no check.
    [[nodiscard]] static RecordCheck AcknowledgeCheck(const BoardIdentity* listed, int count, int place);

private:
    enum class Kind { Configuration, Firmware, VolumeSettings, Board };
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
    // Whether a record read from a controller (with the properties of the same status block) is
    // the board of the basis among the boards `now` lists, whatever else changed on it.
    [[nodiscard]] bool IsItsBoard(const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties,
                                  const std::vector<BoardIdentity>& now) const;

    Kind m_kind;
    unsigned char m_controller;
    // The board as the page showed it (serial number, product and what is behind it), with the
    // boards listed beside it that may be it.
    RequestBoard m_board;
    Fingerprint m_print;
    unsigned m_namedDisks = 0;
    unsigned m_namedVolumes = 0;
    std::vector<uint8_t> m_request;
    Builder m_rebuild;
};
