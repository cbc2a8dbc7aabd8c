// A request's basis against the boards listed later, for every kind of request: only the request's
// own board passes, wherever it is listed now, or nothing passes and the refusal says why.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RequestBasis.h"
#include "RequestTexts.h"
#include "quillon_resources.h"

namespace {

struct BoardShown {
    uint32_t serial;
    std::vector<std::string> disks;  // ports 0.. (model "Disk model")
    const char* volume;              // slot 0 over ports 0 and 1, tag "TAG-1"; "" for none
    bool volumeUnnamed = false;      // the volume has neither name nor tag
    const char* model = "Disk model";
    uint32_t capacity = 1000;
};

CONTROLLER_BLOCK Block(const BoardShown& shown)
{
    CONTROLLER_BLOCK block;
    std::memset(static_cast<void*>(&block), 0, sizeof(block));
    KRC5X_CONTROLLER_INFO& info = block.controllerInfo;
    info.marker = kControllerMarker;
    info.serialNumber = shown.serial;
    for (size_t p = 0; p < shown.disks.size() && p < kControllerPorts; ++p) {
        info.disks[p].portState = kPortStateInVolume;
        info.disks[p].capacity = shown.capacity;
        std::snprintf(info.disks[p].model, sizeof(info.disks[p].model), "%s", shown.model);
        std::snprintf(info.disks[p].serial, sizeof(info.disks[p].serial), "%s", shown.disks[p].c_str());
    }
    if (shown.volume[0] != 0) {
        RAID_PORT& v = info.volumes[0];
        v.inUse = kVolumeInUse;
        v.level = 1;
        v.memberCount = 2;
        v.capacity = 1000;
        std::snprintf(v.name, sizeof(v.name), "%s", shown.volume);
        std::snprintf(v.tag, sizeof(v.tag), "%s", "TAG-1");
        if (shown.volumeUnnamed) {
            std::memset(v.name, 0, sizeof(v.name));
            std::memset(v.tag, 0, sizeof(v.tag));
        }
        v.members[0].present = 1;
        v.members[0].port = 0;
        v.members[1].present = 1;
        v.members[1].port = 1;
    }
    std::snprintf(block.properties.product, sizeof(block.properties.product), "%s", "KRC5X-R1 RAID Controller");
    std::snprintf(block.properties.version, sizeof(block.properties.version), "%s", "1.02");
    return block;
}

ControllersNow Listed(const std::vector<BoardShown>& boards)
{
    std::vector<CONTROLLER_BLOCK> blocks;
    for (const BoardShown& shown : boards)
        blocks.push_back(Block(shown));
    return ControllersNow(blocks.data(), static_cast<int>(blocks.size()));
}

enum class Kind { Configuration, Firmware, VolumeSettings, Board };

RequestBasis BasisAlone(Kind kind, unsigned char controller, const CONTROLLER_BLOCK& shown);

// The request as a page makes it: for the board at `controller` of the page's copy `listed`.
RequestBasis BasisOf(Kind kind, unsigned char controller, const ControllersNow& listed)
{
    RequestBasis basis = BasisAlone(kind, controller, listed.block(controller));
    basis.SetListedWith(listed.identities(), listed.count());
    return basis;
}

RequestBasis BasisAlone(Kind kind, unsigned char controller, const CONTROLLER_BLOCK& shown)
{
    switch (kind) {
    case Kind::Configuration: {
        const std::vector<uint8_t> request = {3, 4, 1};
        // The request as the choices make it of a block: the same while both disks are there.
        RequestBasis::Builder rebuild = [request](const CONTROLLER_BLOCK& block) {
            const bool both = block.controllerInfo.disks[0].portState != 0 && block.controllerInfo.disks[1].portState != 0;
            return both ? request : std::vector<uint8_t>();
        };
        return RequestBasis::OfConfiguration(controller, shown, request, rebuild, 0x3, 0x1);
    }
    case Kind::Firmware:
        return RequestBasis::OfFirmware(controller, shown.controllerInfo, shown.properties, IdentityOfBlock(shown));
    case Kind::VolumeSettings:
        return RequestBasis::OfVolumeSettings(controller, shown, 0);
    case Kind::Board:
        return RequestBasis::OfBoard(controller, shown);
    }
    return RequestBasis::OfBoard(controller, shown);
}

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::Configuration:
        return "configuration";
    case Kind::Firmware:
        return "firmware";
    case Kind::VolumeSettings:
        return "volume settings";
    case Kind::Board:
        return "board (identify, restore)";
    }
    return "";
}

// Twins: one serial number and product, their volumes of one name and tag, told apart by their
// disks only.
const BoardShown kTwinA{5, {"A1", "A2"}, "Mirror"};
const BoardShown kTwinB{5, {"B1", "B2"}, "Mirror"};
const BoardShown kOther{9, {"O1", "O2"}, "Data"};
const BoardShown kZero{0, {"Z1", "Z2"}, "Mirror"};
const BoardShown kZeroToo{0, {"Y1", "Y2"}, "Mirror"};
// Twin A with a spare disk on port 2, and twin B once that disk moved to its free port 2.
const BoardShown kTwinASpare{5, {"A1", "A2", "A3"}, "Mirror"};
const BoardShown kTwinBSpare{5, {"B1", "B2", "A3"}, "Mirror"};
// Twins that each report a disk of one model and serial number (a clone, as some SSDs report).
const BoardShown kCloneA{5, {"A1", "CLONE"}, "Mirror"};
const BoardShown kCloneB{5, {"B1", "CLONE"}, "Mirror"};
// Serial 0, disks that report no serial number, a volume of neither name nor tag: nothing but
// its place tells it.
const BoardShown kPlaceOnly{0, {"", ""}, "x", true};
// Another such board: other disks (another model and size) on every port.
const BoardShown kPlaceOnlyOther{0, {"", ""}, "x", true, "Other model", 2000};
// Twins whose disks report no serial number, told apart by their volumes only.
const BoardShown kNamedA{5, {"", ""}, "Alpha"};
const BoardShown kNamedB{5, {"", ""}, "Beta"};
// A twin of A (kTwinA) whose disks report no serial number, its volume named as A's.
const BoardShown kBare{5, {"", ""}, "Mirror"};

enum class Says { Sent, Gone, Untold };

TEST(RequestBasis, OnlyTheRequestsOwnBoardPassesForEveryKind)
{
    struct Case {
        const char* change;
        std::vector<BoardShown> shown;
        unsigned char chosen;
        std::vector<BoardShown> now;
        int place;  // where the request goes, -1: nothing sent
        Says says;
    };
    const Case cases[] = {
        {"nothing changed", {kTwinA, kOther}, 0, {kTwinA, kOther}, 0, Says::Sent},
        {"the chosen board leaves", {kOther, kTwinA}, 1, {kOther}, -1, Says::Gone},
        {"another board leaves", {kOther, kTwinA}, 1, {kTwinA}, 0, Says::Sent},
        {"the chosen twin leaves", {kTwinA, kTwinB}, 0, {kTwinB}, -1, Says::Gone},
        {"the other twin leaves", {kTwinA, kTwinB}, 1, {kTwinB}, 0, Says::Sent},
        {"the twins swap places", {kTwinA, kTwinB}, 0, {kTwinB, kTwinA}, 1, Says::Sent},
        {"a serial-0 pair, renumbered", {kZero, kZeroToo}, 0, {kZeroToo, kZero}, 1, Says::Sent},
        {"a serial-0 pair, the chosen one leaves", {kZero, kZeroToo}, 0, {kZeroToo}, -1, Says::Gone},
        {"replaced by a board of a new serial", {kTwinA}, 0, {{6, {"A1", "A2"}, "Mirror"}}, -1, Says::Gone},
        {"a copy of the board comes", {kTwinA}, 0, {kTwinA, kTwinA}, -1, Says::Untold},
        {"A's spare moved to B's free port", {kTwinASpare, kTwinB}, 0, {kTwinA, kTwinBSpare}, 0, Says::Sent},
        {"A's spare moved to B's free port, asked for B", {kTwinASpare, kTwinB}, 1, {kTwinA, kTwinBSpare}, 1,
         Says::Sent},
        {"the chosen twin leaves after its spare moved to the other", {kTwinASpare, kTwinB}, 0, {kTwinBSpare}, -1,
         Says::Gone},
        {"twins with a cloned disk, the chosen one leaves", {kCloneA, kCloneB}, 0, {kCloneB}, -1, Says::Gone},
        {"twins with a cloned disk, the other leaves", {kCloneA, kCloneB}, 1, {kCloneB}, 0, Says::Sent},
        {"a serial-0 board without disk serials, renumbered", {kPlaceOnly, kOther}, 0, {kOther, kPlaceOnly}, 1,
         Says::Sent},
        {"a second serial-0 board without disk serials comes", {kPlaceOnly}, 0, {kPlaceOnly, kPlaceOnly}, -1,
         Says::Untold},
        {"a serial-0 board without disk serials replaced by another", {kPlaceOnly}, 0, {kPlaceOnlyOther}, -1,
         Says::Gone},
        {"twins told by their volumes swap places", {kNamedA, kNamedB}, 0, {kNamedB, kNamedA}, 1, Says::Sent},
        {"twins told by their volumes, the chosen one leaves", {kNamedA, kNamedB}, 0, {kNamedB}, -1, Says::Gone},
        {"a twin without disk serials, renumbered", {kTwinA, kBare}, 1, {kBare, kTwinA}, 0, Says::Sent},
        {"a twin without disk serials, the one with serials leaves", {kTwinA, kBare}, 0, {kBare}, -1, Says::Gone},
    };
    for (Kind kind : {Kind::Configuration, Kind::Firmware, Kind::VolumeSettings, Kind::Board}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(KindName(kind)) + ": " + c.change);
            const ControllersNow shown = Listed(c.shown);
            const RequestBasis basis = BasisOf(kind, c.chosen, shown);
            ASSERT_EQ(basis.HoldingPlace(shown), c.chosen);
            const ControllersNow now = Listed(c.now);
            EXPECT_EQ(basis.HoldingPlace(now), c.place);
            const CONTROLLER_BLOCK& chosen = shown.block(c.chosen);
            switch (c.says) {
            case Says::Sent:
                EXPECT_EQ(basis.BoardNameNow(now), BoardName(c.place, chosen.controllerInfo.serialNumber,
                                                             chosen.properties.product));
                EXPECT_TRUE(basis.StillHolds(now, static_cast<unsigned char>(c.place)));
                break;
            case Says::Gone:
                EXPECT_EQ(basis.RefusalText(now),
                          RequestBoardGoneText(chosen.controllerInfo.serialNumber, chosen.properties.product));
                // A board that is gone is never named by the number another board has now.
                EXPECT_EQ(basis.BoardNameNow(now),
                          GoneBoardName(chosen.controllerInfo.serialNumber, chosen.properties.product));
                break;
            case Says::Untold:
                EXPECT_EQ(basis.RefusalText(now), UntoldBoardsText(0, 1, chosen.controllerInfo.serialNumber,
                                                                   chosen.properties.product));
                break;
            }
        }
    }
}

// The send check compares the record the controller itself answers with (through the drive the
// request is written to) against the basis and the boards the worker found: the other twin behind
// that drive is refused though the copy still lists the chosen one; so is the other twin once the
// board's spare moved to its free port since the copy (it shows one of the board's disks, and all
// of its own, which the copy lists as another board's), while the board's own record without the
// spare passes.
TEST(RequestBasis, TheSendCheckRefusesAnotherBoardBehindTheDrive)
{
    struct Case {
        const char* what;
        std::vector<BoardShown> listed;  // the worker's copy; the request is for its board 0
        std::vector<BoardShown> read;    // what the drives answer now: 0 the board's, then others'
        std::vector<BoardShown> shown = {};  // the page's copy when the request was built (empty: `listed`)
    };
    const BoardShown noSerials{5, {"", ""}, ""};
    const Case cases[] = {
        {"the other twin", {kTwinA, kTwinB}, {kTwinA, kTwinB}},
        {"the other twin, holding the board's spare", {kTwinASpare, kTwinB}, {kTwinA, kTwinBSpare}},
        {"the other twin, both told by their volumes only", {kNamedA, kNamedB}, {kNamedA, kNamedB}},
        {"the twin without disk serials, for the one with them", {kTwinA, kBare}, {kTwinA, kBare, noSerials}},
        {"the twin with disk serials, for the one without", {kBare, kTwinA}, {kBare, kTwinA}},
        {"an unlisted twin without disk serials behind the drive", {kTwinA}, {kTwinA, noSerials, kBare}},
        {"an unlisted twin told by its volume behind the drive", {kNamedA}, {kNamedA, kNamedB, noSerials}},
        {"a twin that came after the request was built, holding the board's spare",
         {kTwinA, kTwinB}, {kTwinA, kTwinBSpare}, {kTwinASpare}},
        {"another serial-0 board without disk serials behind the drive", {kPlaceOnly}, {kPlaceOnly, kPlaceOnlyOther}},
    };
    for (Kind kind : {Kind::Configuration, Kind::Firmware, Kind::VolumeSettings, Kind::Board}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(KindName(kind)) + ": " + c.what);
            const ControllersNow listed = Listed(c.listed);
            const ControllersNow read = Listed(c.read);
            const RequestBasis basis = BasisOf(kind, 0, c.shown.empty() ? listed : Listed(c.shown));
            ASSERT_EQ(basis.HoldingPlace(listed), 0);
            bool answered = false;
            const RecordCheck check = basis.SendCheck(listed, answered);
            for (int r = 1; r < read.count(); ++r)
                EXPECT_FALSE(check(read.block(r).controllerInfo, read.block(r).properties)) << r;
            EXPECT_FALSE(answered);
            EXPECT_TRUE(check(read.block(0).controllerInfo, read.block(0).properties));
            EXPECT_TRUE(answered);
        }
        // A read of the status alone (no disk, no volume) tells no twin from the other.
        const ControllersNow listed = Listed({kTwinA, kTwinB});
        KRC5X_CONTROLLER_INFO status{};
        status.marker = kControllerMarker;
        status.serialNumber = 5;
        bool statusAnswered = false;
        const RecordCheck statusCheck = BasisOf(kind, 0, listed).SendCheck(listed, statusAnswered);
        EXPECT_FALSE(statusCheck(status, listed.block(0).properties));
        EXPECT_FALSE(statusAnswered);
    }
}

// A board that nothing but its place tells: its record must show what the copy lists for it (the
// ports, the disks' models and sizes); two of them listed are twins, refused with what to do.
TEST(RequestBasis, ABoardToldByItsPlaceOnlyIsReachedWhileItIsTheOnlyOne)
{
    const ControllersNow alone = Listed({kOther, kPlaceOnly});
    for (Kind kind : {Kind::Configuration, Kind::Firmware, Kind::VolumeSettings, Kind::Board}) {
        SCOPED_TRACE(KindName(kind));
        const RequestBasis basis = BasisOf(kind, 1, alone);
        EXPECT_EQ(basis.HoldingPlace(alone), 1);
        bool answered = false;
        const RecordCheck check = basis.SendCheck(alone, answered);
        EXPECT_TRUE(check(alone.block(1).controllerInfo, alone.block(1).properties));
        CONTROLLER_BLOCK other = alone.block(1);
        other.controllerInfo.disks[1].capacity += 1;
        EXPECT_FALSE(check(other.controllerInfo, other.properties));

        const ControllersNow twins = Listed({kPlaceOnly, kPlaceOnly});
        const RequestBasis twin = BasisOf(kind, 0, twins);
        EXPECT_EQ(twin.HoldingPlace(twins), -1);
        const CONTROLLER_BLOCK& shown = twins.block(0);
        EXPECT_EQ(twin.RefusalText(twins), UntoldBoardsText(0, 1, 0, shown.properties.product));
    }
}

// Twins that looked alike when the request was made and differ now: the request cannot say which
// it was for, and the refusal says that rather than that nothing tells them apart.
TEST(RequestBasis, TwinsThatNowDifferAreNotToldAsAlike)
{
    const BoardShown bare{5, {}, ""};
    const ControllersNow shown = Listed({bare, bare});
    const RequestBasis basis = BasisOf(Kind::Firmware, 0, shown);
    EXPECT_EQ(basis.RefusalText(shown), UntoldBoardsText(0, 1, 5, shown.block(0).properties.product));
    const ControllersNow now = Listed({{5, {"N1"}, ""}, {5, {"M1"}, ""}});
    EXPECT_EQ(basis.HoldingPlace(now), -1);
    EXPECT_EQ(basis.RefusalText(now), BoardNotKnownText(0, 1, 5, shown.block(0).properties.product));
    EXPECT_TRUE(UntoldBoardsText(0, 1, 5, "P").contains(QStringLiteral("disconnect one of them")));
}

// The names of a board the boxes and results give are in the user's language like the sentences
// around them, with its number, serial number and model as they are.
TEST(RequestBasis, BoardNamesFollowTheLanguage)
{
    InitQuillonResources();
    const QString english = BoardName(1, 77, "KRC5X-R1");
    const QString englishGone = GoneBoardName(77, "KRC5X-R1");
    for (const char* language : {"ja", "zh_CN", "zh_TW"}) {
        SCOPED_TRACE(language);
        QTranslator translator;
        ASSERT_TRUE(translator.load(QStringLiteral(":/translations/VXRaidMgr_%1.qm").arg(QLatin1String(language))));
        QCoreApplication::installTranslator(&translator);
        for (const QString& name : {BoardName(1, 77, "KRC5X-R1"), GoneBoardName(77, "KRC5X-R1")}) {
            EXPECT_NE(name, english);
            EXPECT_NE(name, englishGone);
            EXPECT_FALSE(name.contains(QLatin1String("controller"))) << name.toStdString();
            EXPECT_TRUE(name.contains(QLatin1String("77")) && name.contains(QLatin1String("KRC5X-R1")))
                << name.toStdString();
        }
        EXPECT_TRUE(BoardName(1, 77, "KRC5X-R1").contains(QLatin1Char('2')));
        QCoreApplication::removeTranslator(&translator);
    }
    EXPECT_EQ(BoardName(1, 77, "KRC5X-R1"), QStringLiteral("controller 2 (serial 77, model KRC5X-R1)"));
}

}  // namespace
