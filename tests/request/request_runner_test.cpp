// The one runner of a checked request over a stand-in device: every way a run can end gives one
// outcome, the device goes back on every path, and nothing is sent but through the check.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "RequestRunner.h"

namespace {

CONTROLLER_BLOCK RunnerBlock(uint32_t serial, const std::vector<std::string>& disks)
{
    CONTROLLER_BLOCK block;
    std::memset(static_cast<void*>(&block), 0, sizeof(block));
    KRC5X_CONTROLLER_INFO& info = block.controllerInfo;
    info.marker = kControllerMarker;
    info.serialNumber = serial;
    for (size_t p = 0; p < disks.size() && p < kControllerPorts; ++p) {
        info.disks[p].portState = kPortStateFree;
        info.disks[p].capacity = 1000;
        std::snprintf(info.disks[p].model, sizeof(info.disks[p].model), "%s", "Disk model");
        std::snprintf(info.disks[p].serial, sizeof(info.disks[p].serial), "%s", disks[p].c_str());
    }
    std::snprintf(block.properties.product, sizeof(block.properties.product), "%s", "KRC5X-R1 RAID Controller");
    return block;
}

// The device as the model would be: a wait of `busySteps` steps, each asking the stop first.
class StandInDevice : public RequestDevice {
public:
    std::vector<CONTROLLER_BLOCK> listed;
    int busySteps = 0;
    int holds = 0;
    int releases = 0;
    std::vector<int> broughtTo;
    std::vector<QString> notWatched;  // by place: the refusal while that controller is not watched

    bool Hold(const Stop& stop) override
    {
        for (int step = 0; step < busySteps; ++step)
            if (stop && stop())
                return false;
        ++holds;
        return true;
    }
    void Release() override { ++releases; }
    ControllersNow CopyControllersNow() override
    {
        return ControllersNow(listed.data(), static_cast<int>(listed.size()));
    }
    void BringModelToBoard(int place, const BoardAnswer&) override { broughtTo.push_back(place); }
    QString NotWatchedRefusal(int place) override
    {
        return place >= 0 && place < static_cast<int>(notWatched.size()) ? notWatched[place] : QString();
    }
};

TEST(RequestRunner, EveryEndGivesOneOutcomeAndTheDeviceBack)
{
    const CONTROLLER_BLOCK a = RunnerBlock(77, {"A-1", "A-2"});
    const CONTROLLER_BLOCK b = RunnerBlock(88, {"B-1"});
    const CONTROLLER_BLOCK twin = RunnerBlock(77, {"A-1", "A-2"});
    // The board answers with another product (another firmware on it since).
    CONTROLLER_BLOCK aChanged = a;
    std::snprintf(aChanged.properties.product, sizeof(aChanged.properties.product), "%s", "KRC5X-R2");
    const RequestBasis basis = RequestBasis::OfBoard(0, a);

    enum class Record { None, Listed, Changed, OtherBoard };
    struct Case {
        const char* name;
        std::vector<CONTROLLER_BLOCK> listed;
        bool withBasis;
        int busySteps;
        bool stopInWait;
        bool stopOnceHeld;
        Record record;    // what the send's check is handed
        bool sendResult;  // what the send answers when its check passed
        RequestOutcome::Kind kind;
        bool stopped;
        bool untold;
        int sentAt;  // the place handed to the send, -1 none
        bool brought;
        std::string refusal;
        const char* board;  // null: named as the board rule names twins
    };
    const std::string gone = RequestBoardGoneText(77, a.properties.product).toStdString();
    const std::string changed = ControllersChangedText().toStdString();
    const std::string twins = UntoldBoardsText(0, 1, 77, a.properties.product).toStdString();
    const char* atTwo = "controller 2 (serial 77, model KRC5X-R1 RAID Controller)";
    const Case cases[] = {
        {"the wait is stopped", {b, a}, true, 3, true, false, Record::None, true, RequestOutcome::Kind::Failed, true,
         false, -1, false, "", atTwo},
        {"a stop asked once held", {b, a}, true, 0, false, true, Record::None, true, RequestOutcome::Kind::Failed,
         true, false, -1, false, "", atTwo},
        {"no basis", {a}, false, 0, false, false, Record::None, true, RequestOutcome::Kind::Refused, false, false, -1,
         false, changed, ""},
        {"the board is gone", {b}, true, 0, false, false, Record::None, true, RequestOutcome::Kind::Refused, false,
         false, -1, false, gone, "the controller of serial 77, model KRC5X-R1 RAID Controller, no longer present"},
        {"twins nothing tells apart", {a, twin}, true, 0, false, false, Record::None, true,
         RequestOutcome::Kind::Refused, false, true, -1, false, twins, nullptr},
        {"the controller's record is another board", {b, a}, true, 0, false, false, Record::OtherBoard, true,
         RequestOutcome::Kind::Refused, false, false, 1, true, changed, atTwo},
        {"the controller's record changed", {b, a}, true, 0, false, false, Record::Changed, true,
         RequestOutcome::Kind::Refused, false, false, 1, true, changed, atTwo},
        {"no record through any drive", {b, a}, true, 0, false, false, Record::None, false,
         RequestOutcome::Kind::Refused, false, false, 1, true, changed, atTwo},
        {"checked, the send fails", {b, a}, true, 0, false, false, Record::Listed, false, RequestOutcome::Kind::Failed,
         false, false, 1, false, "", atTwo},
        {"checked and sent, at the place the board has now", {b, a}, true, 2, false, false, Record::Listed, true,
         RequestOutcome::Kind::Sent, false, false, 1, false, "", atTwo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInDevice device;
        device.listed = c.listed;
        device.busySteps = c.busySteps;
        int heldCalls = 0;
        int sends = 0;
        int sentAt = -1;
        bool wrote = false;
        RequestRun run;
        run.stop = [&] { return c.stopInWait || (c.stopOnceHeld && heldCalls > 0); };
        run.held = [&] { ++heldCalls; };
        run.send = [&](int place, const RecordCheck& check) {
            ++sends;
            sentAt = place;
            // A send reads the board's record through its drive and writes only when it passes.
            if (c.record == Record::None)
                return SendVerdict::Refused;
            const CONTROLLER_BLOCK& read = c.record == Record::Listed    ? a
                                           : c.record == Record::Changed ? aChanged
                                                                          : b;
            if (!check(read.controllerInfo, read.properties))
                return SendVerdict::Refused;
            wrote = true;
            return c.sendResult ? SendVerdict::Sent : SendVerdict::Failed;
        };
        const RequestOutcome outcome = RunRequest(device, c.withBasis ? &basis : nullptr, run);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.stopped, c.stopped);
        EXPECT_EQ(outcome.untold, c.untold);
        EXPECT_EQ(outcome.refusal.toStdString(), c.refusal);
        if (c.board != nullptr) {
            EXPECT_EQ(outcome.board.toStdString(), c.board);
        }
        EXPECT_EQ(sentAt, c.sentAt);
        EXPECT_EQ(sends, c.sentAt >= 0 ? 1 : 0);
        EXPECT_EQ(outcome.place, c.sentAt);
        // Written only through a passing check, and told as sent only then.
        EXPECT_EQ(wrote, c.record == Record::Listed);
        EXPECT_EQ(device.broughtTo, c.brought ? std::vector<int>{c.sentAt} : std::vector<int>{});
        // The device goes back exactly as often as it was held.
        EXPECT_EQ(device.releases, device.holds);
        EXPECT_EQ(device.holds, c.withBasis && !c.stopInWait ? 1 : 0);
    }
}

// A send that reads the board through a drive that no longer leads to it, then through one that
// does: the sender's verdict is taken at its word, and only a refusal brings the model to the board.
TEST(RequestRunner, TheSendersVerdictIsTakenAtItsWord)
{
    const CONTROLLER_BLOCK a = RunnerBlock(77, {"A-1", "A-2"});
    const CONTROLLER_BLOCK b = RunnerBlock(88, {"B-1"});
    const RequestBasis basis = RequestBasis::OfBoard(0, a);
    StandInDevice device;
    device.listed = {a, b};
    RequestRun run;
    run.send = [&](int, const RecordCheck& check) {
        EXPECT_FALSE(check(b.controllerInfo, b.properties));
        return check(a.controllerInfo, a.properties) ? SendVerdict::Sent : SendVerdict::Refused;
    };
    const RequestOutcome sent = RunRequest(device, &basis, run);
    EXPECT_TRUE(sent.sent());
    EXPECT_TRUE(device.broughtTo.empty());

    // A sender that tells its verdict is taken at its word: a failure before any record was read
    // (an image it cannot send) is not a refusal, a refusal after a passing check is.
    run.send = [](int, const RecordCheck&) { return SendVerdict::Failed; };
    const RequestOutcome failed = RunRequest(device, &basis, run);
    EXPECT_EQ(failed.kind, RequestOutcome::Kind::Failed);
    EXPECT_TRUE(device.broughtTo.empty());
    run.send = [&](int, const RecordCheck& check) {
        (void)check(a.controllerInfo, a.properties);
        return SendVerdict::Refused;
    };
    EXPECT_TRUE(RunRequest(device, &basis, run).refused());
    EXPECT_EQ(device.broughtTo, std::vector<int>{0});
    EXPECT_EQ(device.releases, device.holds);
}

// A request to a controller that is not watched is refused before its send, with the device's
// sentence that names it and why; another controller not watched changes nothing.
TEST(RequestRunner, ABoardNotWatchedIsRefusedBeforeItsSend)
{
    const CONTROLLER_BLOCK a = RunnerBlock(77, {"A-1", "A-2"});
    const CONTROLLER_BLOCK b = RunnerBlock(88, {"B-1"});
    const RequestBasis basis = RequestBasis::OfBoard(0, a);
    const QString why = QStringLiteral("Nothing was sent to controller 2: drive 1 is left alone.");
    struct Case {
        const char* name;
        std::vector<QString> notWatched;
        RequestOutcome::Kind kind;
        QString refusal;
        int sends;
    };
    const Case cases[] = {
        {"its board", {QString(), why}, RequestOutcome::Kind::Refused, why, 0},
        {"another board", {why, QString()}, RequestOutcome::Kind::Sent, QString(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInDevice device;
        device.listed = {b, a};
        device.notWatched = c.notWatched;
        int sends = 0;
        RequestRun run;
        run.send = [&](int, const RecordCheck& check) {
            ++sends;
            return check(a.controllerInfo, a.properties) ? SendVerdict::Sent : SendVerdict::Refused;
        };
        const RequestOutcome outcome = RunRequest(device, &basis, run);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.refusal, c.refusal);
        EXPECT_EQ(sends, c.sends);
        EXPECT_FALSE(outcome.untold);
        EXPECT_TRUE(device.broughtTo.empty()) << "the model keeps what the monitor last read";
        EXPECT_EQ(outcome.board.toStdString(), "controller 2 (serial 77, model KRC5X-R1 RAID Controller)");
        EXPECT_EQ(device.releases, device.holds);
    }
}

// A record read at the send that tells the request's board from no other (its twin's disks report
// the same serial number and product; the record's port table shows no disk serial) is refused
// naming the board and why; one that shows the twin's own disks keeps the plain refusal.
TEST(RequestRunner, ARecordThatTellsNothingIsRefusedNamingItsBoard)
{
    const CONTROLLER_BLOCK a = RunnerBlock(77, {"A-1", "A-2"});
    const CONTROLLER_BLOCK b = RunnerBlock(77, {"B-1", "B-2"});
    CONTROLLER_BLOCK blank = a;
    for (auto& disk : blank.controllerInfo.disks)
        std::memset(disk.serial, 0, sizeof(disk.serial));
    const struct {
        const char* name;
        const CONTROLLER_BLOCK* read;
        bool telling;
    } cases[] = {
        {"no disk serial", &blank, true},
        {"the twin's disks", &b, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RequestBasis basis = RequestBasis::OfBoard(0, a);
        const CONTROLLER_BLOCK listed[] = {a, b};
        basis.SetListedWith(listed, 2);
        StandInDevice device;
        device.listed = {a, b};
        RequestRun run;
        run.send = [&](int, const RecordCheck& check) {
            return check(c.read->controllerInfo, c.read->properties) ? SendVerdict::Sent : SendVerdict::Refused;
        };
        const RequestOutcome outcome = RunRequest(device, &basis, run);
        EXPECT_TRUE(outcome.refused());
        EXPECT_EQ(outcome.refusal, c.telling ? UntellingRecordText(0, 77, a.properties.product)
                                             : ControllersChangedText());
        EXPECT_EQ(outcome.refusal.contains(BoardName(0, 77, a.properties.product)), c.telling);
    }
}

}  // namespace
