// What the user confirms is what the controller gets. Every question that comes before a RAID
// configuration runs an event loop, and the monitor's refresh may arrive while it is open: here
// the dialog seam delivers one inside ask() (the state unchanged, a disk added, a volume gone, the
// controller swapped for another at the same place, the selection moved to another controller),
// then answers Yes. With the state unchanged exactly the request built before the question is
// sent (members, sizes, password bytes, controller); otherwise nothing is sent and the user is told.
// The same holds for a state published while the worker still waits for the device.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QWriteLocker>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "ConfigurationAdvPage.h"
#include "ConfigurationPage.h"
#include "RequestBasis.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"
#include "disk_map_records.h"
#include "page_dialogs_recorder.h"
#include "platform/clock.h"
#include "quillon_resources.h"

namespace {

using diskmap_test::AddDisk;
using diskmap_test::AddVolume;

enum class Question { BasicCreate, BasicDeleteAll, AdvancedCreate, AdvancedDelete };
enum class Change { None, DiskAdded, VolumeGone, ControllerSwapped, SelectionMoved };

const char* Name(Question q)
{
    switch (q) {
    case Question::BasicCreate: return "basic create";
    case Question::BasicDeleteAll: return "basic delete all";
    case Question::AdvancedCreate: return "advanced create";
    case Question::AdvancedDelete: return "advanced delete";
    }
    return "?";
}

const char* Name(Change c)
{
    switch (c) {
    case Change::None: return "refresh, nothing changed";
    case Change::DiskAdded: return "a disk added";
    case Change::VolumeGone: return "a volume gone";
    case Change::ControllerSwapped: return "another controller in its place";
    case Change::SelectionMoved: return "the selection moved to controller 2";
    }
    return "?";
}

struct Sent {
    int controller;
    std::vector<RAID_VOLUME> records;
    int mode;
};

bool SameRecords(const std::vector<RAID_VOLUME>& a, const std::vector<RAID_VOLUME>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(RAID_VOLUME)) == 0;
}

class ConfirmedRequest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitQuillonResources();
        g_VXRaidAPI.SetConfiguring(false);
        g_VXRaidAPI.SetDeviceBusy(false);
        face_.fill(Qt::white);
    }
    void TearDown() override
    {
        basic_.reset();
        advanced_.reset();
        Publish(0, nullptr);
        g_VXRaidAPI.SetConfiguring(false);
    }

    // Controller 0: free disks on ports 0 and 1, a RAID 1 "Keep" on ports 2 and 3, port 4 empty.
    // Controller 1: two free disks.
    static CONTROLLER_BLOCK First()
    {
        CONTROLLER_BLOCK b;
        std::memset(static_cast<void*>(&b), 0, sizeof(b));
        b.controllerInfo.marker = kControllerMarker;
        b.controllerInfo.serialNumber = 0x1111;
        std::memcpy(b.controllerInfo.password, "ctrlpass", 8);
        b.properties.capabilities = kCapRaid0Raid1Large | kCapRaid10 | kCapRaid3Raid5 | kCapClone;
        AddDisk(b.controllerInfo, 0, 30000);
        AddDisk(b.controllerInfo, 1, 30000);
        AddDisk(b.controllerInfo, 2, 30000);
        AddDisk(b.controllerInfo, 3, 30000);
        AddVolume(b.controllerInfo, 0, "Keep", 1, 0, {{2, 0, 0, 20000}, {3, 0, 0, 20000}}, 20000);
        return b;
    }
    static CONTROLLER_BLOCK Second()
    {
        CONTROLLER_BLOCK b = First();
        b.controllerInfo.serialNumber = 0x2222;
        std::memset(&b.controllerInfo.volumes[0], 0, sizeof(RAID_PORT));
        for (DISK_INFO& d : b.controllerInfo.disks)
            std::memset(&d, 0, sizeof(d));
        AddDisk(b.controllerInfo, 0, 20000, "Other disk");
        AddDisk(b.controllerInfo, 1, 20000, "Other disk");
        return b;
    }
    static void Publish(int count, const CONTROLLER_BLOCK* blocks)
    {
        QWriteLocker lock(&snapshotLock);
        std::memset(static_cast<void*>(g_VXRaidAPI.controllerBlocks), 0, sizeof(g_VXRaidAPI.controllerBlocks));
        for (int c = 0; c < count; ++c)
            g_VXRaidAPI.controllerBlocks[c] = blocks[c];
        g_VXRaidAPI.nControllerCount = count;
        g_VXRaidAPI.SetControllerPresent(count > 0);
    }
    void PublishBoth(const CONTROLLER_BLOCK& first)
    {
        const CONTROLLER_BLOCK blocks[2] = {first, Second()};
        Publish(2, blocks);
    }

    // What the monitor's refresh brings while the question is open.
    void Deliver(Change change)
    {
        CONTROLLER_BLOCK b = First();
        switch (change) {
        case Change::None:
            break;
        case Change::DiskAdded:
            AddDisk(b.controllerInfo, 4, 30000, "New disk");
            break;
        case Change::VolumeGone:
            std::memset(&b.controllerInfo.volumes[0], 0, sizeof(RAID_PORT));
            for (uint8_t p : {2, 3})
                AddDisk(b.controllerInfo, p, 30000);
            break;
        case Change::ControllerSwapped:
            b.controllerInfo.serialNumber = 0x3333;
            break;
        case Change::SelectionMoved:
            break;
        }
        PublishBoth(b);
        if (change == Change::SelectionMoved) {
            const QByteArray second("\x01\x01\x7f\x7f\x7f\x7f", 6);
            if (basic_)
                basic_->slotUpdateSelectedInfo(second);
            if (advanced_)
                advanced_->slotUpdateSelectedInfo(second);
        }
        if (basic_)
            basic_->slotRefreshGUIData();
        if (advanced_)
            advanced_->slotRefreshGUIData();
    }

    void Record(ConfigureRaidThread& worker)
    {
        worker.setConfigureFunction([this](int c, int n, const RAID_VOLUME* list, int, const RAID_VOLUME*, int mode) {
            std::lock_guard<std::mutex> lock(mutex_);
            sent_.push_back({c, std::vector<RAID_VOLUME>(list, list + n), mode});
            return true;
        });
    }

    // Builds the page of `q`, prepares its request and presses Apply.
    void Run(Question q) { Run(q, First()); }
    // With waitForWorker false the worker may still wait for the device when Run returns.
    void Run(Question q, const CONTROLLER_BLOCK& start, bool waitForWorker = true)
    {
        PublishBoth(start);
        switch (q) {
        case Question::BasicCreate:
        case Question::BasicDeleteAll: {
            basic_ = std::make_unique<ConfigurationPage>(&face_, 0, nullptr);
            Record(basic_->worker());
            ConfigurationPage& p = *basic_;
            if (q == Question::BasicCreate) {
                p.levelRadio(0)->setChecked(true);  // RAID 0 over the free disks 0 and 1
                p.passwordBox()->setChecked(true);
                p.passwordLineEdit()->setText(QStringLiteral("Pa$$w0rd"));
                emit p.passwordLineEdit()->textEdited(p.passwordLineEdit()->text());
            } else {
                p.levelRadio(ConfigurationPage::kDeleteAll)->setChecked(true);
            }
            p.slotConfigureRaid();
            if (waitForWorker)
                p.worker().wait();
            break;
        }
        case Question::AdvancedCreate:
        case Question::AdvancedDelete: {
            advanced_ = std::make_unique<ConfigurationAdvPage>(&face_, 0, nullptr);
            Record(advanced_->worker());
            ConfigurationAdvPage& p = *advanced_;
            if (q == Question::AdvancedCreate) {
                p.levelRadio(0)->setChecked(true);
                p.diskCheckBox(0)->setChecked(true);
                p.diskCheckBox(1)->setChecked(true);
                p.passwordBox()->setChecked(true);
                p.passwordField()->setText(QStringLiteral("Secret12"));
                emit p.passwordField()->textEdited(p.passwordField()->text());
            } else {
                p.deleteRadio()->setChecked(true);
                p.deleteCheckBox(0)->setChecked(true);
            }
            p.slotConfigureRaid();
            if (waitForWorker)
                p.worker().wait();
            break;
        }
        }
        QCoreApplication::processEvents();
    }

    // Nothing sent or shown yet; the next question is answered Yes.
    void NextCase()
    {
        sent_.clear();
        boxes_.boxes.clear();
        boxes_.answers = {QMessageBox::Yes};
    }

    // The request of `q` as it goes out when nothing changes (the pages reset after it).
    Sent SentUnchanged(Question q, const CONTROLLER_BLOCK& start)
    {
        sent_.clear();
        boxes_.answers = {QMessageBox::Yes};
        Run(q, start);
        EXPECT_EQ(sent_.size(), 1u) << Name(q);
        const Sent expected = sent_.empty() ? Sent{-1, {}, 0} : sent_.front();
        basic_.reset();
        advanced_.reset();
        g_VXRaidAPI.SetConfiguring(false);
        return expected;
    }

    // The request went out once, to `controller`, as `expected` went out.
    void ExpectSentAs(const Sent& expected, int controller)
    {
        ASSERT_EQ(sent_.size(), 1u) << (boxes_.boxes.empty() ? std::string() : boxes_.boxes.back().text.toStdString());
        EXPECT_EQ(sent_[0].controller, controller);
        EXPECT_EQ(sent_[0].mode, expected.mode);
        EXPECT_TRUE(SameRecords(sent_[0].records, expected.records));
    }

    // Nothing went out, and the last box told the user why: the controllers changed, or the board
    // the request was made for (First()) is no longer listed.
    void ExpectRefusedAsChanged()
    {
        EXPECT_TRUE(sent_.empty());
        ASSERT_FALSE(boxes_.boxes.empty());
        const QString gone = RequestBoardGoneText(First().controllerInfo.serialNumber, First().properties.product);
        EXPECT_TRUE(boxes_.boxes.back().text == ControllersChangedText() || boxes_.boxes.back().text == gone)
            << boxes_.boxes.back().text.toStdString();
    }

    QPixmap face_{609, 391};
    PageDialogsRecorder boxes_;
    std::unique_ptr<ConfigurationPage> basic_;
    std::unique_ptr<ConfigurationAdvPage> advanced_;
    std::mutex mutex_;
    std::vector<Sent> sent_;
};

TEST_F(ConfirmedRequest, IsSentOnlyIfTheStateItCameFromStillHolds)
{
    const Question questions[] = {Question::BasicCreate, Question::BasicDeleteAll, Question::AdvancedCreate,
                                  Question::AdvancedDelete};
    const Change changes[] = {Change::None, Change::DiskAdded, Change::VolumeGone, Change::ControllerSwapped,
                              Change::SelectionMoved};
    for (const Question q : questions) {
        // The request as sent when nothing arrives during the question.
        boxes_.answers = {QMessageBox::Yes};
        Run(q);
        ASSERT_EQ(sent_.size(), 1u) << Name(q);
        const Sent expected = sent_.front();
        basic_.reset();
        advanced_.reset();
        g_VXRaidAPI.SetConfiguring(false);

        for (const Change change : changes) {
            SCOPED_TRACE(std::string(Name(q)) + ", " + Name(change));
            sent_.clear();
            boxes_.boxes.clear();
            boxes_.answers = {QMessageBox::Yes};
            boxes_.whileAsking = [this, change](const PageDialogsRecorder::Box& box) {
                if (box.buttons == (QMessageBox::Yes | QMessageBox::No))
                    Deliver(change);
            };
            Run(q);
            boxes_.whileAsking = nullptr;
            // A disk added to a free port is not what a delete or the advanced page's create on
            // other disks is made of; nor is a volume on other disks what that create is made of.
            // Every other change alters the request, its controller or its target.
            const bool unrelated =
                change == Change::None ||
                (change == Change::DiskAdded && q != Question::BasicCreate) ||
                (change == Change::VolumeGone && q == Question::AdvancedCreate);
            if (unrelated) {
                ASSERT_NO_FATAL_FAILURE(ExpectSentAs(expected, expected.controller));
            } else {
                ASSERT_NO_FATAL_FAILURE(ExpectRefusedAsChanged());
                EXPECT_EQ(boxes_.boxes.back().icon, QMessageBox::Warning);
                EXPECT_FALSE(boxes_.boxes.back().modal);
                EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
            }
            basic_.reset();
            advanced_.reset();
            g_VXRaidAPI.SetConfiguring(false);
        }

        // What was sent is what the question was asked about.
        const RAID_VOLUME& r = expected.records.at(0);
        EXPECT_EQ(expected.controller, 0) << Name(q);
        switch (q) {
        case Question::BasicCreate:
        case Question::AdvancedCreate: {
            ASSERT_EQ(r.nMemberCount, 2) << Name(q);
            EXPECT_EQ(r.nMemberPort[0], 0);
            EXPECT_EQ(r.nMemberPort[1], 1);
            const char* password = q == Question::BasicCreate ? "Pa$$w0rd" : "Secret12";
            EXPECT_EQ(std::memcmp(r.szRaidPassword, password, 8), 0) << Name(q);
            break;
        }
        case Question::BasicDeleteAll:
        case Question::AdvancedDelete:
            ASSERT_EQ(expected.records.size(), 1u);
            EXPECT_EQ(r.nMemberCount, 2);
            EXPECT_EQ(r.nMemberPort[0], 2);
            EXPECT_EQ(r.nMemberPort[1], 3);
            break;
        }
    }
}

// What a request is not made of may change while its question is open: the request goes out as
// it was asked about. What it is made of may not: then nothing is sent. Creates start from free
// disks 0, 1 and 4 with the RAID 1 "Other" (slot 1, rebuilding) on disks 2 and 3; deletes from
// "Keep" (slot 0) on disks 2 and 3, "Other" (slot 1, rebuilding) on disks 0 and 1 and the free
// disk 4. The advanced delete ticks "Keep".
TEST_F(ConfirmedRequest, OnlyAChangeOfWhatTheRequestIsMadeOfRefusesIt)
{
    auto rebuilding = [](KRC5X_CONTROLLER_INFO& info, uint8_t a, uint8_t b) {
        RAID_PORT& other = AddVolume(info, 1, "Other", 1, 1, {{a, 0, 0, 20000}, {b, 0, 0, 20000}}, 20000);
        other.state = kVolumeRebuilding;
        other.rebuildMember = 1;
        other.rebuiltAmount = 4000;
        other.rebuildPriority = 3;
        other.standbyTimer = 10;
    };
    CONTROLLER_BLOCK creates = First();
    std::memset(&creates.controllerInfo.volumes[0], 0, sizeof(RAID_PORT));
    AddDisk(creates.controllerInfo, 4, 30000);
    rebuilding(creates.controllerInfo, 2, 3);
    CONTROLLER_BLOCK deletes = First();
    for (uint8_t p : {0, 1})
        AddDisk(deletes.controllerInfo, p, 30000);
    rebuilding(deletes.controllerInfo, 0, 1);
    AddDisk(deletes.controllerInfo, 4, 30000);
    for (CONTROLLER_BLOCK* b : {&creates, &deletes}) {
        b->controllerInfo.controllerId = 10;
        std::strncpy(b->controllerInfo.devicePath, "\\\\.\\PhysicalDrive2", sizeof(b->controllerInfo.devicePath) - 1);
    }

    using Edit = std::function<void(KRC5X_CONTROLLER_INFO& first, KRC5X_CONTROLLER_INFO& second)>;
    // A member disk of "Other", the volume no request is made of (except DELETE ALL RAID).
    auto otherDisk = [](KRC5X_CONTROLLER_INFO& c) -> DISK_INFO& { return c.disks[c.volumes[1].members[0].port]; };
    // A disk every request is made of: a member of the creates, one of "Keep" for the deletes.
    auto requestDisk = [](KRC5X_CONTROLLER_INFO& c) -> DISK_INFO& {
        return c.disks[c.volumes[0].inUse == kVolumeInUse ? 2 : 0];
    };
    struct Row {
        const char* name;
        Edit edit;
        bool sent[4];  // basic create, basic delete all, advanced create, advanced delete
    };
    const Row rows[] = {
        {"a rescan renumbered both controllers for a disk inserted on the second",
         [](KRC5X_CONTROLLER_INFO& c, KRC5X_CONTROLLER_INFO& second) {
             c.controllerId = 11;
             second.controllerId = 12;
             AddDisk(second, 2, 20000, "Inserted disk");
         },
         {true, true, true, true}},
        {"error bits of a disk in another volume (one DELETE ALL RAID deletes)",
         [&](KRC5X_CONTROLLER_INFO& c, KRC5X_CONTROLLER_INFO&) { otherDisk(c).errorBits = 0x21; },
         {true, true, true, true}},
        {"another volume's rebuild priority and stand-by timer (one DELETE ALL RAID deletes)",
         [](KRC5X_CONTROLLER_INFO& c, KRC5X_CONTROLLER_INFO&) {
             c.volumes[1].rebuildPriority = 5;
             c.volumes[1].standbyTimer = 30;
         },
         {true, true, true, true}},
        {"another volume's rebuild finishing (one DELETE ALL RAID deletes)",
         [](KRC5X_CONTROLLER_INFO& c, KRC5X_CONTROLLER_INFO&) {
             c.volumes[1].state = kVolumeNormal;
             c.volumes[1].rebuildMember = kNoRebuildMember;
             c.volumes[1].rebuiltAmount = 0;
         },
         {true, true, true, true}},
        {"the password of another volume (one DELETE ALL RAID deletes)",
         [](KRC5X_CONTROLLER_INFO& c, KRC5X_CONTROLLER_INFO&) { c.volumes[1].password[0] ^= 0x11; },
         {true, false, true, true}},
        {"a free disk pulled that the request does not use (the basic create does)",
         [](KRC5X_CONTROLLER_INFO& c, KRC5X_CONTROLLER_INFO&) { std::memset(&c.disks[4], 0, sizeof(DISK_INFO)); },
         {false, true, true, true}},
        {"the rebuilt amount of a rebuild going on",
         [](KRC5X_CONTROLLER_INFO& c, KRC5X_CONTROLLER_INFO&) { c.volumes[1].rebuiltAmount = 9000; },
         {true, true, true, true}},
        {"error bits of a disk the request is made of",
         [&](KRC5X_CONTROLLER_INFO& c, KRC5X_CONTROLLER_INFO&) { requestDisk(c).errorBits = 0x21; },
         {true, true, true, true}},
        {"a disk the request is made of swapped for one with another serial number",
         [&](KRC5X_CONTROLLER_INFO& c, KRC5X_CONTROLLER_INFO&) { requestDisk(c).serial[0] ^= 0x01; },
         {false, false, false, false}},
        {"the capacity of a disk the request is made of",
         [&](KRC5X_CONTROLLER_INFO& c, KRC5X_CONTROLLER_INFO&) { requestDisk(c).capacity -= 1000; },
         {false, false, false, false}},
        {"the controller reached through another drive",
         [](KRC5X_CONTROLLER_INFO& c, KRC5X_CONTROLLER_INFO&) { c.devicePath[sizeof("\\\\.\\PhysicalDrive") - 1] = '3'; },
         {true, true, true, true}},
        {"another controller with another serial number at its place",
         [](KRC5X_CONTROLLER_INFO& c, KRC5X_CONTROLLER_INFO&) { c.serialNumber = 0x3333; },
         {false, false, false, false}},
    };
    const Question questions[] = {Question::BasicCreate, Question::BasicDeleteAll, Question::AdvancedCreate,
                                  Question::AdvancedDelete};
    for (int qi = 0; qi < 4; ++qi) {
        const Question q = questions[qi];
        const bool create = q == Question::BasicCreate || q == Question::AdvancedCreate;
        const CONTROLLER_BLOCK& start = create ? creates : deletes;
        const Sent expected = SentUnchanged(q, start);
        ASSERT_FALSE(expected.records.empty()) << Name(q);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(Name(q)) + ": " + row.name);
            NextCase();
            boxes_.whileAsking = [&](const PageDialogsRecorder::Box& box) {
                if (box.buttons != (QMessageBox::Yes | QMessageBox::No))
                    return;
                CONTROLLER_BLOCK blocks[2] = {start, Second()};
                row.edit(blocks[0].controllerInfo, blocks[1].controllerInfo);
                Publish(2, blocks);
                if (basic_)
                    basic_->slotRefreshGUIData();
                if (advanced_)
                    advanced_->slotRefreshGUIData();
            };
            Run(q, start);
            boxes_.whileAsking = nullptr;
            if (row.sent[qi]) {
                ASSERT_NO_FATAL_FAILURE(ExpectSentAs(expected, 0));
            } else {
                ASSERT_NO_FATAL_FAILURE(ExpectRefusedAsChanged());
            }
            basic_.reset();
            advanced_.reset();
            g_VXRaidAPI.SetConfiguring(false);
        }
    }
}

// During the question another board comes before the page's board, so the board has another
// number when Yes is answered: the request goes to it there. A board that reports the same serial
// number and product (a twin) is told apart by its disks; one that shows just what the page's
// board shows cannot be, and nothing goes to either, for that reason.
TEST_F(ConfirmedRequest, ABoardThatOnlyChangedItsNumberGetsTheRequest)
{
    CONTROLLER_BLOCK other = Second();
    CONTROLLER_BLOCK twin = Second();
    twin.controllerInfo.serialNumber = First().controllerInfo.serialNumber;
    const CONTROLLER_BLOCK same = First();
    struct Row {
        const char* name;
        const CONTROLLER_BLOCK* before;  // listed before the page's board during the question
        int sentTo;                      // -1: refused as boards nothing sets apart
    };
    const Row rows[] = {
        {"another board listed before it", &other, 1},
        {"a twin with other disks listed before it", &twin, 1},
        {"a twin that shows the same listed before it", &same, -1},
    };
    const Question questions[] = {Question::BasicCreate, Question::BasicDeleteAll, Question::AdvancedCreate,
                                  Question::AdvancedDelete};
    for (const Question q : questions) {
        const Sent expected = SentUnchanged(q, First());
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(Name(q)) + ": " + row.name);
            NextCase();
            boxes_.whileAsking = [&](const PageDialogsRecorder::Box& box) {
                if (box.buttons != (QMessageBox::Yes | QMessageBox::No))
                    return;
                const CONTROLLER_BLOCK blocks[2] = {*row.before, First()};
                Publish(2, blocks);
                if (basic_)
                    basic_->slotRefreshGUIData();
                if (advanced_)
                    advanced_->slotRefreshGUIData();
            };
            Run(q, First());
            boxes_.whileAsking = nullptr;
            if (row.sentTo >= 0) {
                ASSERT_NO_FATAL_FAILURE(ExpectSentAs(expected, row.sentTo));
            } else {
                EXPECT_TRUE(sent_.empty());
                ASSERT_FALSE(boxes_.boxes.empty());
                EXPECT_EQ(boxes_.boxes.back().text,
                          UntoldBoardsText(0, 1, First().controllerInfo.serialNumber, First().properties.product));
            }
            basic_.reset();
            advanced_.reset();
            g_VXRaidAPI.SetConfiguring(false);
        }
    }
}

// The question is answered while the monitor holds the device for a poll or a rescan, and that
// poll publishes a changed state before it gives the device back: the worker, once it holds the
// device, checks the request against that state. The request goes out unchanged to the board it
// was made for, at the index that board has now, or nothing goes out and the user is told; the
// page offers its choices again either way. Creates plan RAID 0 over the free disks 0 and 1,
// deletes take "Keep" on disks 2 and 3.
TEST_F(ConfirmedRequest, IsCheckedAgainOnceTheWorkerHoldsTheDevice)
{
    platform::ScopedVirtualTime time;
    // A board of the same layout as the first, with another serial number and its volume named
    // "Payroll".
    auto twin = [] {
        CONTROLLER_BLOCK b = First();
        b.controllerInfo.serialNumber = 0x4444;
        std::memset(b.controllerInfo.volumes[0].name, 0, sizeof(b.controllerInfo.volumes[0].name));
        std::memcpy(b.controllerInfo.volumes[0].name, "Payroll", 7);
        return b;
    };
    struct Row {
        const char* name;
        std::function<std::vector<CONTROLLER_BLOCK>(const CONTROLLER_BLOCK& start)> published;
        int sentTo;  // -1: refused
    };
    const Row rows[] = {
        {"the rescan found the boards in the other order, the other of the same layout",
         [&](const CONTROLLER_BLOCK& start) { return std::vector<CONTROLLER_BLOCK>{twin(), start}; }, 1},
        {"the board gone, one of the same layout in its place",
         [&](const CONTROLLER_BLOCK&) { return std::vector<CONTROLLER_BLOCK>{twin()}; }, -1},
        {"a disk of the request replaced by one of 5000 units",
         [](const CONTROLLER_BLOCK& start) {
             CONTROLLER_BLOCK b = start;
             AddDisk(b.controllerInfo, 0, 5000, "Small disk");
             AddDisk(b.controllerInfo, 2, 5000, "Small disk");
             return std::vector<CONTROLLER_BLOCK>{b, Second()};
         },
         -1},
        {"a disk inserted on the other board",
         [](const CONTROLLER_BLOCK& start) {
             CONTROLLER_BLOCK other = Second();
             AddDisk(other.controllerInfo, 3, 20000, "Inserted disk");
             return std::vector<CONTROLLER_BLOCK>{start, other};
         },
         0},
    };
    for (const Question q : {Question::BasicCreate, Question::BasicDeleteAll, Question::AdvancedCreate,
                             Question::AdvancedDelete}) {
        const Sent expected = SentUnchanged(q, First());
        ASSERT_FALSE(expected.records.empty()) << Name(q);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(Name(q)) + ": " + row.name);
            NextCase();
            ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());  // the monitor's poll is in flight
            Run(q, First(), false);
            ConfigureRaidThread& worker = basic_ ? basic_->worker() : advanced_->worker();
            std::unique_ptr<QSignalSpy> withdrawnSpy;
            std::unique_ptr<QSignalSpy> notSentSpy;
            if (basic_) {
                withdrawnSpy = std::make_unique<QSignalSpy>(basic_.get(), &ConfigurationPage::configurationWithdrawn);
                notSentSpy = std::make_unique<QSignalSpy>(basic_.get(), &ConfigurationPage::configurationNotSent);
            } else {
                withdrawnSpy =
                    std::make_unique<QSignalSpy>(advanced_.get(), &ConfigurationAdvPage::configurationWithdrawn);
                notSentSpy = std::make_unique<QSignalSpy>(advanced_.get(), &ConfigurationAdvPage::configurationNotSent);
            }
            QSignalSpy& withdrawn = *withdrawnSpy;
            QSignalSpy& notSent = *notSentSpy;
            EXPECT_TRUE(worker.isRunning());
            EXPECT_TRUE(sent_.empty());
            // What the poll found, published before it gives the device back.
            const std::vector<CONTROLLER_BLOCK> found = row.published(First());
            Publish(static_cast<int>(found.size()), found.data());
            g_VXRaidAPI.SetDeviceBusy(false);
            ASSERT_TRUE(worker.wait(30000));
            QCoreApplication::processEvents();
            if (row.sentTo >= 0) {
                ASSERT_NO_FATAL_FAILURE(ExpectSentAs(expected, row.sentTo));
                EXPECT_EQ(withdrawn.count(), 0);
            } else {
                ASSERT_NO_FATAL_FAILURE(ExpectRefusedAsChanged());
                EXPECT_EQ(boxes_.boxes.back().icon, QMessageBox::Warning);
                EXPECT_FALSE(boxes_.boxes.back().modal);
                EXPECT_EQ(withdrawn.count(), 1);
                EXPECT_EQ(notSent.count(), 0);
                EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
                EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
                // The page offers its choices again, from the state now published.
                bool offered = false;
                for (int level = 0; level < 8; ++level) {
                    QRadioButton* r = basic_ ? basic_->levelRadio(level)
                                             : (level < 7 ? advanced_->levelRadio(level) : nullptr);
                    offered = offered || (r != nullptr && r->isEnabled());
                }
                if (advanced_)
                    offered = offered || advanced_->deleteCheckBox(0)->isEnabled();
                EXPECT_TRUE(offered);
            }
            basic_.reset();
            advanced_.reset();
            g_VXRaidAPI.SetConfiguring(false);
        }
    }
}

// A refresh that restarts the selection and clears the password box during the question does not
// change what goes out: the plan was fixed before it.
TEST_F(ConfirmedRequest, ARefreshDuringTheQuestionKeepsThePasswordTheUserTyped)
{
    boxes_.answers = {QMessageBox::Yes};
    boxes_.whileAsking = [this](const PageDialogsRecorder::Box&) {
        Deliver(Change::None);
        EXPECT_TRUE(basic_->passwordLineEdit()->text().isEmpty());  // the refresh cleared it
    };
    Run(Question::BasicCreate);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(std::memcmp(sent_[0].records[0].szRaidPassword, "Pa$$w0rd", 8), 0);
}

// The basic page's DELETE ALL RAID leaves out a volume none of whose disks is present, and its
// question says so by name; the advanced page refuses a delete that would leave out a ticked
// volume, naming it, and sends nothing.
TEST_F(ConfirmedRequest, ADeleteNeverLeavesOutAVolumeUnsaid)
{
    CONTROLLER_BLOCK b = First();
    RAID_PORT& lost = AddVolume(b.controllerInfo, 1, "Lost", 0, 1, {{4, 0, 0, 1000}, {4, 1, 1000, 1000}}, 2000);
    lost.members[0].present = 0;
    lost.members[1].present = 0;
    std::memset(&b.controllerInfo.disks[4], 0, sizeof(DISK_INFO));  // its disk is gone

    struct Case {
        const char* name;
        bool advanced;
        std::vector<int> ticked;  // advanced page only
        int sentRecords;          // -1: nothing sent
        const char* text;         // the question's or the refusal's text contains it
    };
    const Case cases[] = {
        {"basic, one volume gone", false, {}, 1,
         "Selecting <DELETE ALL RAID(s)> will result in the volumes named below being deleted and their data will "
         "be lost.\n\nTo be deleted: \"Keep\"\nNot deleted, since none of their disks is present: \"Lost\"\n\nDo "
         "you want to continue it?"},
        {"advanced, the lost volume ticked with another", true, {0, 1}, -1,
         "None of the disks of \"Lost\" is present, so it cannot be deleted."},
        {"advanced, only the lost volume", true, {1}, -1, "The selected RAID has no disk left to remove it from."},
        {"advanced, only a volume with its disks", true, {0}, 1, "Deleteing RAID will result"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent_.clear();
        boxes_.boxes.clear();
        boxes_.answers = {QMessageBox::Yes};
        PublishBoth(b);
        if (c.advanced) {
            advanced_ = std::make_unique<ConfigurationAdvPage>(&face_, 0, nullptr);
            Record(advanced_->worker());
            advanced_->deleteRadio()->setChecked(true);
            for (int v : c.ticked)
                advanced_->deleteCheckBox(v)->setChecked(true);
            advanced_->slotConfigureRaid();
            advanced_->worker().wait();
        } else {
            basic_ = std::make_unique<ConfigurationPage>(&face_, 0, nullptr);
            Record(basic_->worker());
            basic_->levelRadio(ConfigurationPage::kDeleteAll)->setChecked(true);
            basic_->slotConfigureRaid();
            basic_->worker().wait();
        }
        ASSERT_FALSE(boxes_.boxes.empty());
        bool named = false;
        for (const auto& box : boxes_.boxes)
            named = named || box.text.contains(QString::fromUtf8(c.text));
        EXPECT_TRUE(named) << boxes_.boxes.back().text.toStdString();
        // No question promises that every volume goes.
        for (const auto& box : boxes_.boxes)
            EXPECT_FALSE(box.text.contains(QStringLiteral("all previous volumes"))) << box.text.toStdString();
        if (c.sentRecords < 0) {
            EXPECT_TRUE(sent_.empty());
        } else {
            ASSERT_EQ(sent_.size(), 1u);
            EXPECT_EQ(static_cast<int>(sent_[0].records.size()), c.sentRecords);
        }
        basic_.reset();
        advanced_.reset();
        g_VXRaidAPI.SetConfiguring(false);
    }
}

// A request that never reached the controller unlocks either page at once.
TEST_F(ConfirmedRequest, ARequestThatWasNotSentUnlocksBothPages)
{
    for (const Question q : {Question::BasicCreate, Question::AdvancedCreate}) {
        SCOPED_TRACE(Name(q));
        PublishBoth(First());
        boxes_.answers = {QMessageBox::Yes};
        if (q == Question::BasicCreate) {
            basic_ = std::make_unique<ConfigurationPage>(&face_, 0, nullptr);
            basic_->worker().setConfigureFunction(
                [](int, int, const RAID_VOLUME*, int, const RAID_VOLUME*, int) { return false; });
            basic_->levelRadio(0)->setChecked(true);
            basic_->slotConfigureRaid();
            basic_->worker().wait();
        } else {
            advanced_ = std::make_unique<ConfigurationAdvPage>(&face_, 0, nullptr);
            advanced_->worker().setConfigureFunction(
                [](int, int, const RAID_VOLUME*, int, const RAID_VOLUME*, int) { return false; });
            advanced_->levelRadio(0)->setChecked(true);
            advanced_->diskCheckBox(0)->setChecked(true);
            advanced_->diskCheckBox(1)->setChecked(true);
            advanced_->slotConfigureRaid();
            advanced_->worker().wait();
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
        bool levelEnabled = false;
        for (int level = 0; level < 7; ++level) {
            QRadioButton* r = q == Question::BasicCreate ? basic_->levelRadio(level) : advanced_->levelRadio(level);
            levelEnabled = levelEnabled || r->isEnabled();
        }
        EXPECT_TRUE(levelEnabled);
        if (advanced_) {
            advanced_->levelRadio(0)->setChecked(true);
            EXPECT_TRUE(advanced_->diskCheckBox(0)->isEnabled());
        }
        basic_.reset();
        advanced_.reset();
    }
}

// Each create and delete question names the board it goes to, by its number now, its serial
// number and its model, under the text it always had (under the volumes a delete deletes), in
// English and in Japanese.
TEST_F(ConfirmedRequest, TheQuestionsNameTheirBoard)
{
    const CONTROLLER_BLOCK first = First();
    const QString model = QString::fromLatin1(first.properties.product).trimmed();
    struct Case {
        Question question;
        const char* language;  // nullptr: English
        const char* start;     // what the question begins with in English
    };
    const Case cases[] = {
        {Question::BasicCreate, nullptr, "Specifying a"},
        {Question::AdvancedCreate, nullptr, "Specifying a"},
        {Question::BasicDeleteAll, nullptr, "Selecting <DELETE ALL RAID(s)>"},
        {Question::AdvancedDelete, nullptr, "Deleteing RAID"},
        {Question::AdvancedDelete, "ja", nullptr},
        {Question::BasicDeleteAll, "ja", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.question)) + ", " + (c.language != nullptr ? c.language : "en"));
        QTranslator translator;
        if (c.language != nullptr) {
            ASSERT_TRUE(translator.load(QStringLiteral(":/translations/VXRaidMgr_%1.qm").arg(QLatin1String(c.language))));
            QCoreApplication::installTranslator(&translator);
        }
        const QString onBoard = c.language != nullptr
                                    ? QStringLiteral("対象: コントローラ 1（シリアル番号 %1、モデル %2）。")
                                          .arg(first.controllerInfo.serialNumber)
                                          .arg(model)
                                    : QStringLiteral("On controller 1 (serial %1, model %2).")
                                          .arg(first.controllerInfo.serialNumber)
                                          .arg(model);
        EXPECT_EQ(OnBoardLine(BoardName(0, first.controllerInfo.serialNumber, first.properties.product)), onBoard);
        NextCase();
        Run(c.question);
        if (c.language != nullptr)
            QCoreApplication::removeTranslator(&translator);
        ASSERT_FALSE(boxes_.boxes.empty());
        const QString question = boxes_.boxes.front().text;
        if (c.start != nullptr) {
            EXPECT_TRUE(question.startsWith(QLatin1String(c.start))) << question.toStdString();
        }
        EXPECT_TRUE(question.endsWith(QLatin1Char('\n') + onBoard)) << question.toStdString();
        if (c.question == Question::AdvancedCreate) {
            EXPECT_TRUE(question.contains(QStringLiteral("\n\nThe new volume: "))) << question.toStdString();
        }
        if (c.question == Question::AdvancedDelete || c.question == Question::BasicDeleteAll) {
            EXPECT_TRUE(question.contains(c.language != nullptr ? QStringLiteral("コントローラ 1 の削除対象: ")
                                                                : QStringLiteral("To be deleted on Controller 1: ")))
                << question.toStdString();
        }
        EXPECT_EQ(sent_.size(), 1u);
        basic_.reset();
        advanced_.reset();
        g_VXRaidAPI.SetConfiguring(false);
    }
}

// Two Applies while the device is held (the monitor's poll): the first waits for the device, and
// the second, on either page, is refused with the "configuring" warning, before its question or
// after it, and starts no second progress window; once the first has ended and its end is taken,
// an Apply goes out again. One progress window, one request, one verdict.
TEST_F(ConfirmedRequest, ASecondApplyWhileOneWaitsForTheDeviceIsRefused)
{
    struct Case {
        const char* name;
        bool firstBasic;          // the page of the first Apply
        bool duringTheQuestion;   // the first starts while the second's question is open
    };
    const Case cases[] = {
        {"basic first, then advanced", true, false},
        {"advanced first, then basic", false, false},
        {"the first starts during the second's question", true, true},
    };
    const QString configuring = VXRaidTr(g_szConfigMessage[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NextCase();
        PublishBoth(First());
        basic_ = std::make_unique<ConfigurationPage>(&face_, 0, nullptr);
        advanced_ = std::make_unique<ConfigurationAdvPage>(&face_, 0, nullptr);
        Record(basic_->worker());
        Record(advanced_->worker());
        QSignalSpy basicShown(basic_.get(), &ConfigurationPage::showProgressMessage);
        QSignalSpy advancedShown(advanced_.get(), &ConfigurationAdvPage::showProgressMessage);
        basic_->levelRadio(0)->setChecked(true);
        advanced_->levelRadio(0)->setChecked(true);
        advanced_->diskCheckBox(0)->setChecked(true);
        advanced_->diskCheckBox(1)->setChecked(true);
        const auto applyBasic = [this] { basic_->slotConfigureRaid(); };
        const auto applyAdvanced = [this] { advanced_->slotConfigureRaid(); };
        const std::function<void()> first = c.firstBasic ? std::function<void()>(applyBasic) : applyAdvanced;
        const std::function<void()> second = c.firstBasic ? std::function<void()>(applyAdvanced) : applyBasic;
        ConfigureRaidThread& firstWorker = c.firstBasic ? basic_->worker() : advanced_->worker();
        ConfigureRaidThread& secondWorker = c.firstBasic ? advanced_->worker() : basic_->worker();

        ASSERT_TRUE(g_VXRaidAPI.TakeDeviceBusy());
        boxes_.answers = {QMessageBox::Yes, QMessageBox::Yes};
        if (c.duringTheQuestion) {
            // The second page asks; while its question is open the first page's Apply goes out.
            bool started = false;
            boxes_.whileAsking = [&](const PageDialogsRecorder::Box& box) {
                if (!started && box.buttons == (QMessageBox::Yes | QMessageBox::No)) {
                    started = true;
                    first();
                }
            };
            second();
            boxes_.whileAsking = nullptr;
        } else {
            first();
            second();
        }
        EXPECT_TRUE(firstWorker.isRunning());
        EXPECT_FALSE(secondWorker.isRunning());
        EXPECT_EQ(basicShown.count() + advancedShown.count(), 1);
        ASSERT_FALSE(boxes_.boxes.empty());
        EXPECT_EQ(boxes_.boxes.back().text, configuring);

        g_VXRaidAPI.SetDeviceBusy(false);
        ASSERT_TRUE(firstWorker.wait(30000));
        QCoreApplication::processEvents();
        ASSERT_EQ(sent_.size(), 1u);
        // The verdict came (the configuring flag goes with it): the next Apply goes out.
        g_VXRaidAPI.SetConfiguring(false);
        EXPECT_FALSE(ConfigureRaidThread::AnyRequestPending());
        basic_.reset();
        advanced_.reset();
    }
}

// A request that the controller refuses stays pending until its page has taken the refusal: an
// Apply in between would have its progress window withdrawn by the other's refusal.
TEST_F(ConfirmedRequest, ARefusedRequestIsPendingUntilItsPageTookTheRefusal)
{
    NextCase();
    PublishBoth(First());
    basic_ = std::make_unique<ConfigurationPage>(&face_, 0, nullptr);
    advanced_ = std::make_unique<ConfigurationAdvPage>(&face_, 0, nullptr);
    Record(advanced_->worker());
    basic_->levelRadio(0)->setChecked(true);
    // The controller answers as another board by the time the device is held.
    ASSERT_TRUE(g_VXRaidAPI.TakeDeviceBusy());
    boxes_.answers = {QMessageBox::Yes};
    basic_->slotConfigureRaid();
    ASSERT_TRUE(basic_->worker().isRunning());
    CONTROLLER_BLOCK swapped = First();
    swapped.controllerInfo.serialNumber = 0x3333;
    PublishBoth(swapped);
    g_VXRaidAPI.SetDeviceBusy(false);
    ASSERT_TRUE(basic_->worker().wait(30000));
    EXPECT_TRUE(ConfigureRaidThread::AnyRequestPending());
    advanced_->levelRadio(0)->setChecked(true);
    advanced_->diskCheckBox(0)->setChecked(true);
    advanced_->diskCheckBox(1)->setChecked(true);
    boxes_.answers = {QMessageBox::Yes};
    advanced_->slotConfigureRaid();
    EXPECT_FALSE(advanced_->worker().isRunning());
    EXPECT_EQ(boxes_.boxes.back().text, VXRaidTr(g_szConfigMessage[0]));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ConfigureRaidThread::AnyRequestPending());
    EXPECT_TRUE(sent_.empty());
}

}  // namespace
