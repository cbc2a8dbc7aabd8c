#include "RequestBasis.h"

#include <algorithm>
#include <cstring>
#include <memory>

RequestBasis::RequestBasis(Kind kind, unsigned char controller) : m_kind(kind), m_controller(controller)
{
    std::memset(static_cast<void*>(&m_print), 0, sizeof(m_print));
}

RequestBasis::~RequestBasis()
{
    // The copies hold the controller's and the volumes' password fields, the request a password.
    WipeBytes(&m_print, sizeof(m_print));
    if (!m_request.empty())
        WipeBytes(m_request.data(), m_request.size());
}

RequestBasis::Fingerprint RequestBasis::Firmware(const KRC5X_CONTROLLER_INFO& info,
                                                 const CONTROLLER_PROPERTIES& properties)
{
    Fingerprint print;
    std::memset(static_cast<void*>(&print), 0, sizeof(print));
    // The board as it reports itself. Its id and the drive it is reached through are left out:
    // a scan hands the id out anew, and the drive numbers move when other disks come and go.
    print.info.marker = info.marker;
    print.info.serialNumber = info.serialNumber;
    print.properties.mode = properties.mode;
    print.properties.chipVersion = properties.chipVersion;
    print.properties.capabilities = properties.capabilities;
    std::memcpy(print.properties.product, properties.product, sizeof(properties.product));
    std::memcpy(print.properties.version, properties.version, sizeof(properties.version));
    return print;
}

namespace {

// What makes a volume the same volume for a request that names it: its presence, name, tag,
// level, size, members (their ports, extents) and, when `withPassword`, its password. What
// changes on its own (state, rebuild, its settings, the carried words, the drive it is shown
// through) is left out.
RAID_PORT VolumeIdentity(const RAID_PORT& volume, bool withPassword)
{
    RAID_PORT same = volume;
    same.volumeFlag0 = 0;
    same.hostPort = 0;
    same.volumeWord2 = 0;
    same.state = 0;
    if (!withPassword)
        std::memset(same.password, 0, sizeof(same.password));
    same.volumeByte92 = 0;
    same.rebuildMember = 0;
    same.rebuiltAmount = 0;
    same.rebuildPriority = 0;
    same.standbyTimer = 0;
    for (VOLUME_MEMBER& m : same.members) {
        m.present = 0;
        m.memberByte1 = 0;
    }
    return same;
}

// What makes a disk the same disk at its port for a request that names it: its presence,
// identity, size and its membership of volumes. Its error bits, the host port it is shown at
// and the carried words are left out.
DISK_INFO DiskIdentity(const DISK_INFO& disk)
{
    DISK_INFO same = disk;
    same.portFlag76 = 0;
    same.hostPort = 0;
    same.portWord78 = 0;
    same.portByte74 = 0;
    same.errorBits = 0;
    return same;
}

}  // namespace

KRC5X_CONTROLLER_INFO RequestBasis::Named(const KRC5X_CONTROLLER_INFO& info) const
{
    KRC5X_CONTROLLER_INFO named;
    std::memset(static_cast<void*>(&named), 0, sizeof(named));
    named.marker = info.marker;
    named.serialNumber = info.serialNumber;
    for (int p = 0; p < kControllerPorts; ++p)
        if ((m_namedDisks & (1u << p)) != 0)
            named.disks[p] = DiskIdentity(info.disks[p]);
    for (int v = 0; v < kControllerVolumes; ++v)
        if ((m_namedVolumes & (1u << v)) != 0)
            named.volumes[v] = VolumeIdentity(info.volumes[v], m_kind != Kind::VolumeSettings);
    return named;
}

bool RequestBasis::SameNamedParts(const KRC5X_CONTROLLER_INFO& info) const
{
    KRC5X_CONTROLLER_INFO named = Named(info);
    const bool same = std::memcmp(&named, &m_print.info, sizeof(named)) == 0;
    WipeBytes(&named, sizeof(named));
    return same;
}

bool RequestBasis::SameBoard(const KRC5X_CONTROLLER_INFO& info, const CONTROLLER_PROPERTIES& properties) const
{
    return info.marker == m_print.info.marker && info.serialNumber == m_print.info.serialNumber &&
           std::memcmp(properties.product, m_print.properties.product, sizeof(properties.product)) == 0;
}

RequestBasis RequestBasis::OfConfiguration(unsigned char controller, const CONTROLLER_BLOCK& shown,
                                           std::vector<uint8_t> request, Builder rebuild, unsigned namedDisks,
                                           unsigned namedVolumes)
{
    RequestBasis basis(Kind::Configuration, controller);
    basis.m_namedDisks = namedDisks & ((1u << kControllerPorts) - 1);
    basis.m_namedVolumes = namedVolumes & ((1u << kControllerVolumes) - 1);
    basis.m_print.info = basis.Named(shown.controllerInfo);
    std::memcpy(basis.m_print.properties.product, shown.properties.product, sizeof(shown.properties.product));
    basis.m_board = RequestBoardAlone(IdentityOfBlock(shown));
    basis.m_request = std::move(request);
    basis.m_rebuild = std::move(rebuild);
    return basis;
}

RequestBasis RequestBasis::OfFirmware(unsigned char controller, const KRC5X_CONTROLLER_INFO& shownInfo,
                                      const CONTROLLER_PROPERTIES& shown, const BoardIdentity& board)
{
    RequestBasis basis(Kind::Firmware, controller);
    basis.m_print = Firmware(shownInfo, shown);
    basis.m_board = RequestBoardAlone(board);
    return basis;
}

RequestBasis RequestBasis::OfVolumeSettings(unsigned char controller, const CONTROLLER_BLOCK& shown,
                                            unsigned char volume)
{
    RequestBasis basis(Kind::VolumeSettings, controller);
    if (volume < kControllerVolumes)
        basis.m_namedVolumes = 1u << volume;
    basis.m_print.info = basis.Named(shown.controllerInfo);
    std::memcpy(basis.m_print.properties.product, shown.properties.product, sizeof(shown.properties.product));
    basis.m_board = RequestBoardAlone(IdentityOfBlock(shown));
    return basis;
}

RequestBasis RequestBasis::OfBoard(unsigned char controller, const CONTROLLER_BLOCK& shown)
{
    RequestBasis basis(Kind::Board, controller);
    basis.m_print.info = basis.Named(shown.controllerInfo);
    std::memcpy(basis.m_print.properties.product, shown.properties.product, sizeof(shown.properties.product));
    basis.m_board = RequestBoardAlone(IdentityOfBlock(shown));
    return basis;
}

bool RequestBasis::HoldsFor(const CONTROLLER_BLOCK& now) const
{
    if (m_kind == Kind::Firmware) {
        Fingerprint print = Firmware(now.controllerInfo, now.properties);
        const bool same = std::memcmp(&print, &m_print, sizeof(print)) == 0;
        WipeBytes(&print, sizeof(print));
        return same;
    }
    if (!SameBoard(now.controllerInfo, now.properties))
        return false;
    if (m_kind == Kind::Board)
        return true;
    if (m_kind == Kind::VolumeSettings) {
        if (m_namedVolumes == 0)
            return false;
        for (int v = 0; v < kControllerVolumes; ++v)
            if ((m_namedVolumes & (1u << v)) != 0 && now.controllerInfo.volumes[v].inUse == kVolumeEmpty)
                return false;
        return SameNamedParts(now.controllerInfo);
    }
    if (m_request.empty() || !m_rebuild || !SameNamedParts(now.controllerInfo))
        return false;
    std::vector<uint8_t> rebuilt = m_rebuild(now);
    const bool same = rebuilt == m_request;
    if (!rebuilt.empty())
        WipeBytes(rebuilt.data(), rebuilt.size());
    return same;
}

bool RequestBasis::HoldsForRecord(const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties) const
{
    auto now = std::make_unique<CONTROLLER_BLOCK>();
    std::memset(static_cast<void*>(now.get()), 0, sizeof(CONTROLLER_BLOCK));
    now->controllerInfo = record;
    now->properties = properties;
    const bool holds = HoldsFor(*now);
    WipeBytes(now.get(), sizeof(CONTROLLER_BLOCK));
    return holds;
}

bool RequestBasis::IsItsBoard(const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties,
                              const std::vector<BoardIdentity>& now) const
{
    if (!SameBoard(record, properties))
        return false;
    // The record stands in for the board listed at the place the one rule finds the board at.
    const int count = static_cast<int>(now.size());
    const int place = FindRequestBoard(m_board, now.data(), count);
    return IsRequestBoardRecord(m_board, IdentityOf(record, properties.product), now.data(), count, place);
}

RecordCheck RequestBasis::SendCheck(const ControllersNow& now, BoardAnswer& answer) const
{
    // Values only: the basis and the boards as the worker found them once it held the device.
    std::vector<BoardIdentity> boards(now.identities(), now.identities() + now.count());
    return [basis = *this, boards, &answer](const KRC5X_CONTROLLER_INFO& record,
                                            const CONTROLLER_PROPERTIES& properties) {
        // Whichever drive the record came through, it must be the board's, told apart from every
        // other board by the one rule, and hold what the request is made of.
        const bool itsBoard = basis.IsItsBoard(record, properties, boards);
        if (!itsBoard && basis.SameBoard(record, properties) &&
            RecordTellsNothing(basis.m_board, IdentityOf(record, properties.product), boards.data(),
                               static_cast<int>(boards.size())))
            answer.untelling = true;
        if (itsBoard) {
            answer.answered = true;
            std::memcpy(answer.through.data(), record.devicePath, std::min(sizeof(record.devicePath), answer.through.size()));
            answer.through.back() = 0;
        }
        return itsBoard && basis.HoldsForRecord(record, properties);
    };
}

RecordCheck RequestBasis::SendCheck(const ControllersNow& now, bool& boardAnswered) const
{
    auto answer = std::make_shared<BoardAnswer>();
    return [check = SendCheck(now, *answer), answer, &boardAnswered](const KRC5X_CONTROLLER_INFO& record,
                                                                     const CONTROLLER_PROPERTIES& properties) {
        const bool holds = check(record, properties);
        boardAnswered = boardAnswered || answer->answered;
        return holds;
    };
}

bool RequestBasis::StillHolds(const ControllersNow& now, unsigned char selected) const
{
    const int place = HoldingPlace(now);
    return place >= 0 && place == selected;
}

int RequestBasis::BoardPlaceNow(const ControllersNow& now) const
{
    return FindRequestBoard(m_board, now.identities(), now.count());
}

int RequestBasis::HoldingPlace(const ControllersNow& now) const
{
    const int place = BoardPlaceNow(now);
    if (place < 0 || place >= now.count())
        return -1;
    return HoldsFor(now.block(place)) ? place : -1;
}

int RequestBasis::BoardNumberNow(const ControllersNow& now, int sentAt) const
{
    // Named by its serial number and what is behind it: a flash may have given it another product.
    RequestBoard board = m_board;
    board.board.product = 0;
    const int place = FindRequestBoard(board, now.identities(), now.count());
    return place >= 0 ? place : sentAt;
}

QString RequestBasis::BoardNameNow(const ControllersNow& now) const
{
    const int place = BoardNumberNow(now, -1);
    return place >= 0 ? BoardName(place, m_board.board.serial, m_print.properties.product)
                      : GoneBoardName(m_board.board.serial, m_print.properties.product);
}

void RequestBasis::SetListedWith(const BoardIdentity* listed, int count)
{
    count = std::clamp(listed == nullptr ? 0 : count, 0, kMaxControllers);
    if (m_controller >= count)
        return;
    // The copy lists the request's board at its place; the rest that may be it are its rivals.
    std::vector<BoardIdentity> boards(listed, listed + count);
    boards[m_controller] = m_board.board;
    m_board = RequestBoardAmong(boards.data(), count, m_controller);
}

void RequestBasis::SetListedWith(const CONTROLLER_BLOCK* blocks, int count)
{
    BoardIdentity listed[kMaxControllers];
    SetListedWith(listed, IdentitiesOfBlocks(blocks, count, listed));
}

RequestBasis RequestBasis::NamingOnly() const
{
    RequestBasis naming(m_kind, m_controller);
    naming.m_board = m_board;
    naming.m_print.info.marker = m_print.info.marker;
    naming.m_print.info.serialNumber = m_print.info.serialNumber;
    std::memcpy(naming.m_print.properties.product, m_print.properties.product, sizeof(m_print.properties.product));
    return naming;
}

QString RequestBasis::RefusalText(const ControllersNow& now) const
{
    const int place = BoardPlaceNow(now);
    if (place == kBoardGone)
        return RequestBoardGoneText(m_board.board.serial, m_print.properties.product);
    if (place == kBoardUntold) {
        int pair[2] = {-1, -1};
        if (!UntoldCandidates(m_board, now.identities(), now.count(), pair))
            return ControllersChangedText();
        // Whether the two themselves differ now: then only the request does not tell which.
        if (UntoldTwin(now.identities(), now.count(), pair[0]) == pair[1])
            return UntoldBoardsText(pair[0], pair[1], m_board.board.serial, m_print.properties.product);
        return BoardNotKnownText(pair[0], pair[1], m_board.board.serial, m_print.properties.product);
    }
    return ControllersChangedText();
}

QString RequestBasis::RefusalText(const ControllersNow& now, const BoardAnswer& answer) const
{
    const int place = BoardPlaceNow(now);
    if (place >= 0 && !answer.answered && answer.untelling)
        return UntellingRecordText(place, m_board.board.serial, m_print.properties.product);
    return RefusalText(now);
}

RecordCheck RequestBasis::AcknowledgeCheck(const BoardIdentity* listed, int count, int place)
{
    count = std::clamp(listed == nullptr ? 0 : count, 0, kMaxControllers);
    if (place < 0 || place >= count)
        return {};
    std::vector<BoardIdentity> boards(listed, listed + count);
    return [boards, place](const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties) {
        return record.marker == kControllerMarker &&
               !IsAnotherListedBoard(IdentityOf(record, properties.product), boards.data(),
                                     static_cast<int>(boards.size()), place);
    };
}
