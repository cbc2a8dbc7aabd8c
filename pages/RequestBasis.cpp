#include "RequestBasis.h"

#include <QCoreApplication>
#include <QReadLocker>

#include <algorithm>
#include <cstring>
#include <memory>

#include "VXRaidAPI.h"

void WipeBytes(void* bytes, std::size_t size)
{
    volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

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

// The identities of the boards the model's snapshot lists (under snapshotLock); their count.
int SnapshotBoards(BoardIdentity now[kMaxControllers])
{
    QReadLocker lock(&snapshotLock);
    const int count = std::clamp(static_cast<int>(g_VXRaidAPI.nControllerCount), 0, kMaxControllers);
    for (int c = 0; c < count; ++c)
        now[c] = IdentityOfBlock(g_VXRaidAPI.controllerBlocks[c]);
    return count;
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

bool RequestBasis::IsItsBoard(const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties) const
{
    if (!SameBoard(record, properties))
        return false;
    // The record stands in for the block of the place the board is listed at: it is the board
    // when the one rule still finds the board there, and not one of its twins.
    BoardIdentity now[kMaxControllers];
    const int count = SnapshotBoards(now);
    const int place = FindBoard(m_board, now, count);
    if (place < 0)
        return false;
    // A record that shows no disk or volume (a read of the status alone) says no more than its
    // serial number and product: the board's block stands for the rest.
    const BoardIdentity read = IdentityOf(record, properties.product);
    if (read.markCount > 0)
        now[place] = read;
    return FindBoard(m_board, now, count) == place;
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
    basis.m_board = IdentityOfBlock(shown);
    basis.m_request = std::move(request);
    basis.m_rebuild = std::move(rebuild);
    return basis;
}

RequestBasis RequestBasis::OfFirmware(unsigned char controller, const KRC5X_CONTROLLER_INFO& shownInfo,
                                      const CONTROLLER_PROPERTIES& shown, const BoardIdentity& board)
{
    RequestBasis basis(Kind::Firmware, controller);
    basis.m_print = Firmware(shownInfo, shown);
    basis.m_board = board;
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
    basis.m_board = IdentityOfBlock(shown);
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

RecordCheck RequestBasis::SendCheck(bool& boardAnswered) const
{
    return [this, &boardAnswered](const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties) {
        // Whichever drive the record came through, it must be the board's, told apart from every
        // other board by the one rule, and hold what the request is made of.
        const bool itsBoard = IsItsBoard(record, properties);
        boardAnswered = boardAnswered || itsBoard;
        return itsBoard && HoldsForRecord(record, properties);
    };
}

bool RequestBasis::StillHolds(unsigned char selected) const
{
    const int place = HoldingPlace();
    return place >= 0 && place == selected;
}

int RequestBasis::BoardPlaceNow(int* untold) const
{
    BoardIdentity now[kMaxControllers];
    const int count = SnapshotBoards(now);
    int place = FindBoard(m_board, now, count);
    int first = place;
    int second = place >= 0 ? UntoldTwin(now, count, place) : -1;
    // Where no board is found for certain: the first two that may be it.
    if (place == kBoardUntold && second < 0) {
        int hits[2] = {-1, -1};
        int n = 0;
        for (int c = 0; c < count && n < 2; ++c)
            if (MayBeSameBoard(m_board, now[c]))
                hits[n++] = c;
        if (n == 2) {
            first = hits[0];
            second = hits[1];
        }
    }
    if (untold != nullptr) {
        untold[0] = second >= 0 ? std::min(first, second) : -1;
        untold[1] = second >= 0 ? std::max(first, second) : -1;
    }
    return second >= 0 ? kBoardUntold : place;
}

int RequestBasis::HoldingPlace() const
{
    // Only the snapshot, under its lock: whether a controller is present at all is the GUI
    // thread's own state, and the snapshot's count says it for every thread.
    const int listed = BoardPlaceNow();
    if (listed < 0)
        return -1;
    auto now = std::make_unique<CONTROLLER_BLOCK>();
    {
        QReadLocker lock(&snapshotLock);
        if (listed >= std::clamp(static_cast<int>(g_VXRaidAPI.nControllerCount), 0, kMaxControllers))
            return -1;
        *now = g_VXRaidAPI.controllerBlocks[listed];
    }
    // The board is known by what it is, wherever it is listed now; when nothing sets it apart
    // from another, it is not known which of the two the user meant.
    const int place = HoldsFor(*now) ? listed : -1;
    WipeBytes(now.get(), sizeof(CONTROLLER_BLOCK));
    return place;
}

int RequestBasis::BoardNumberNow(int sentAt) const
{
    const int place = BoardPlaceNow();
    return place >= 0 ? place : sentAt;
}

QString RequestBasis::BoardNameNow(int sentAt) const
{
    return BoardName(BoardNumberNow(sentAt), m_board.serial, m_print.properties.product);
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

QString RequestBasis::RefusalText() const
{
    int untold[2] = {-1, -1};
    (void)BoardPlaceNow(untold);
    if (untold[0] < 0)
        return ControllersChangedText();
    return UntoldBoardsText(untold[0], untold[1], m_board.serial, m_print.properties.product);
}

void RequestBasis::BringModelToBoard(int place, bool boardAnswered)
{
    // The worker holds the device-busy flag: it may read the board and store into the snapshot.
    // A board that answered as itself is read again into its block, so that the page shows what
    // the request was refused for and the next one is judged against it. Anything else (no
    // answer, another board behind the drive) is the rescan's to sort out, with its events.
    if (boardAnswered && place >= 0 && place < kMaxControllers && g_VXRaidAPI.RefreshController(place))
        return;
    (void)g_VXRaidAPI.SetForceRescan(1);
}

QString BoardName(int place, uint32_t serial, const char* product)
{
    const QString model = QString::fromLatin1(product, static_cast<int>(strnlen(product, 32))).trimmed();
    return QStringLiteral("controller %1 (serial %2, model %3)").arg(place + 1).arg(serial).arg(model);
}

namespace {

// `text` (a translatable sentence of context RequestBasis) with the boards' numbers, serial
// number and model.
QString WithUntoldBoards(const char* text, int first, int second, uint32_t serial, const char* product)
{
    const QString model = QString::fromLatin1(product, static_cast<int>(strnlen(product, 32))).trimmed();
    return QCoreApplication::translate("RequestBasis", text)
        .arg(QString::number(first + 1), QString::number(second + 1), QString::number(serial), model);
}

}  // namespace

QString UntoldBoardsText(int first, int second, uint32_t serial, const char* product)
{
    return WithUntoldBoards(QT_TRANSLATE_NOOP("RequestBasis",
                                              "Controllers %1 and %2 both report serial number %3 and model %4, "
                                              "and nothing else tells them apart, so nothing was sent to either "
                                              "of them."),
                            first, second, serial, product);
}

QString UntoldBoardsNotice(int first, int second, uint32_t serial, const char* product)
{
    return WithUntoldBoards(QT_TRANSLATE_NOOP("RequestBasis",
                                              "Controllers %1 and %2 both report serial number %3 and model %4, "
                                              "and nothing else tells them apart: no request is sent to either "
                                              "of them."),
                            first, second, serial, product);
}

QString BoardGoneText()
{
    return QCoreApplication::translate("RequestBasis",
                                       "The controller that was chosen is no longer present, so nothing is sent: "
                                       "please choose a controller.");
}

QString BoardGoneCaption() { return QCoreApplication::translate("RequestBasis", "No controller chosen"); }

QString ControllersChangedText()
{
    return QCoreApplication::translate("RequestBasis",
                                       "The controllers changed since this page was shown, so nothing was sent: "
                                       "please check your choice and apply it again.");
}
