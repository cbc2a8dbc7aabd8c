// The firmware page: its texts, the enable rule, the checks of the image file before anything
// is flashed, and whole flashes through the page against the emulator, faults included.
#include "firmware_fixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "RequestBasis.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTranslator>
#include <QWriteLocker>

#include <atomic>

#include <sys/stat.h>

#include "FirmwareImageFile.h"
#include "FirmwarePage.h"
#include "caption_fit.h"
#include "quillon_resources.h"

namespace {

struct VersionCase {
    uint8_t b0, b1, b76, b77;
    const char* text;
};

TEST(FirmwarePageTexts, VersionTextIsHexWithoutLeadingZeros)
{
    const VersionCase cases[] = {{0x23, 0x10, 0x05, 0x01, "V1.023 [1/5]"},
                                 {0x05, 0x21, 0x00, 0x00, "V2.15 [0/0]"},
                                 {0x00, 0x00, 0x00, 0x00, "V0.00 [0/0]"},
                                 {0xFF, 0xAB, 0x10, 0xFE, "Va.bff [fe/10]"}};
    for (const VersionCase& c : cases) {
        CONTROLLER_PROPERTIES p{};
        auto* bytes = reinterpret_cast<uint8_t*>(&p);
        bytes[0] = c.b0;
        bytes[1] = c.b1;
        bytes[76] = c.b76;
        bytes[77] = c.b77;
        EXPECT_EQ(FirmwarePage::VersionText(p), QString::fromLatin1(c.text));
    }
}

TEST(FirmwarePageTexts, EveryResultCodeHasItsMessage)
{
    const QString again = QStringLiteral("\nPlease update the firmware again!\nPlease don't restart the system unless "
                                         "you update the firmware successfully!");
    struct Case {
        int code;
        QMessageBox::Icon icon;
        QString text;
    };
    const QString unknown = QStringLiteral("Unknown error! Fail to update the firmware!");
    const Case cases[] = {
        {-6, QMessageBox::Warning, ControllersChangedText()},
        {-5, QMessageBox::Warning,
         QStringLiteral("The program is ending: the firmware update was not started. The firmware is unchanged.")},
        {-4, QMessageBox::Warning, QStringLiteral("Fail to read the firmware file!")},
        {-3, QMessageBox::Warning, QStringLiteral("Fail to open the firmware file!")},
        {-2, QMessageBox::Warning, QStringLiteral("Incorrect vendor id! Fail to update the firmware!") + again},
        {-1, QMessageBox::Warning, QStringLiteral("Incorrect chip id! Fail to update the firmware!") + again},
        {0, QMessageBox::Information,
         QStringLiteral("Update the firmware successfully! Please shutdown the system and then restart it to take "
                        "effect!")},
        {1, QMessageBox::Warning, QStringLiteral("Incorrect header id! Fail to update the firmware!") + again},
        {2, QMessageBox::Warning, QStringLiteral("Incorrect product id! Fail to update the firmware!") + again},
        {3, QMessageBox::Warning, QStringLiteral("Incorrect chip version! Fail to update the firmware!") + again},
        {4, QMessageBox::Warning, QStringLiteral("Incorrect binary format! Fail to update the firmware!") + again},
        {5, QMessageBox::Warning, QStringLiteral("Incorrect product name! Fail to update the firmware!") + again},
        {6, QMessageBox::Warning, QStringLiteral("Incorrect manufacturer name! Fail to update the firmware!") + again},
        {7, QMessageBox::Warning, QStringLiteral("Incorrect file checksum! Fail to update the firmware!") + again},
        {8, QMessageBox::Warning, QStringLiteral("Incorrect interface! Fail to update the firmware!") + again},
        {9, QMessageBox::Warning, QStringLiteral("Incorrect commands! Fail to update the firmware!") + again},
        {10, QMessageBox::Warning, QStringLiteral("Fail to erase the flash!") + again},
        {11, QMessageBox::Warning, QStringLiteral("Fail to read the flash!") + again},
        {12, QMessageBox::Warning, QStringLiteral("Fail to write the flash!") + again},
        {13, QMessageBox::Warning, QStringLiteral("Incorrect RAID IC type! Fail to update the flash!") + again},
        {14, QMessageBox::Warning, QStringLiteral("Fail to verify the flash!") + again},
        {15, QMessageBox::Warning, unknown},
        {16, QMessageBox::Warning, unknown},
        {-100, QMessageBox::Warning, unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        EXPECT_EQ(FirmwarePage::ResultText(c.code, &icon), c.text);
        EXPECT_EQ(icon, c.icon);
    }
}

class FirmwarePageTest : public FirmwarePagesTest {
protected:
    void SetUp() override
    {
        FirmwarePagesTest::SetUp();
        background_ = QPixmap(609, 391);
        background_.fill(Qt::gray);
    }

    static void SetFlashNumber(int controller, uint8_t number)
    {
        QWriteLocker lock(&snapshotLock);
        g_VXRaidAPI.controllerBlocks[controller].properties.mode = number;
    }

    static bool InputsEnabled(const FirmwarePage& page)
    {
        const bool b = page.browseButton()->isEnabled();
        EXPECT_EQ(page.updateButton()->isEnabled(), b);
        EXPECT_EQ(page.pathEdit()->isEnabled(), b);
        return b;
    }

    static QByteArray Key(uint8_t controller)
    {
        return QByteArray("\x01\x00\x7f\x7f\x7f\x7f", 6).replace(1, 1, QByteArray(1, static_cast<char>(controller)));
    }

    // Presses Update with `path` and waits for the end of the update (the result box is answered
    // at once by the recorder).
    void Flash(FirmwarePage& page, const QString& path, QSignalSpy& updates)
    {
        page.pathEdit()->setText(path);
        page.updateButton()->click();
        ASSERT_EQ(updates.count(), 1);
        ASSERT_TRUE(updates.count() == 2 || updates.wait(30000));
        ASSERT_EQ(updates.count(), 2);
        page.poller().wait();
        page.worker().wait();
    }

    // Presses Update with `path` while the device is held, makes `change` and the monitor's rescan
    // (which finds `*found` controllers), lets the device go and waits for the end of the update.
    void FlashAcrossARescan(FirmwarePage& page, const QString& path, const sim::Change& change, int* found)
    {
        QSignalSpy updates(&page, &FirmwarePage::FirmwareUpdateSignal);
        dialogs_.boxes.clear();
        ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());
        page.pathEdit()->setText(path);
        page.updateButton()->click();
        ASSERT_EQ(updates.count(), 1);
        std::string error;
        ASSERT_TRUE(sim::ApplyChange(*emulator_, change, &error)) << error;
        *found = sendtime::MonitorRescan();
        g_VXRaidAPI.SetDeviceBusy(false);
        ASSERT_TRUE(updates.count() == 2 || updates.wait(30000));
        page.poller().wait();
        page.worker().wait();
    }

    void SetBankBytes(int controller, uint32_t bytes)
    {
        emulator_->ModifyScenario([&](sim::Scenario& s) {
            sim::FlashSettings settings = sim::GetFlashSettings(s.controllers[controller]);
            settings.bankBytes = bytes;
            sim::SetFlashSettings(s.controllers[controller], settings);
        });
    }

    QPixmap background_;
};

TEST_F(FirmwarePageTest, ShowsTheControllersFirmwareAndNothingWithoutAController)
{
    StartEmulator();
    {
        FirmwarePage page(&background_, 0, nullptr);
        EXPECT_EQ(page.captionLabel()->text(), QStringLiteral("Controller 1: Firmware Information"));
        ASSERT_EQ(page.firmwareTable()->rowCount(), 4);
        const CONTROLLER_BLOCK block = ModelBlock(0);
        QString product;
        CVXRaidAPI::FirmwareTextToString(block.properties.product, product, 32);
        EXPECT_EQ(page.firmwareTable()->item(0, 2)->text(), product);
        EXPECT_EQ(page.firmwareTable()->item(1, 2)->text(), FirmwarePage::VersionText(block.properties));
        EXPECT_EQ(page.firmwareTable()->item(3, 0)->text(), QStringLiteral("4."));
        EXPECT_EQ(page.firmwareTable()->item(3, 2)->text(), QStringLiteral("1"));
        EXPECT_EQ(page.firmwareTable()->item(2, 1)->flags(), Qt::ItemIsEnabled);
        EXPECT_TRUE(InputsEnabled(page));
        EXPECT_FALSE(page.progressBar()->isVisibleTo(&page));
        EXPECT_EQ(page.browseButton()->geometry(), QRect(469, 214, 100, 25));
        EXPECT_EQ(page.progressBar()->geometry(), QRect(25, 300, 539, 30));

        // Another controller through the selection; a key naming no controller is ignored.
        page.slotUpdateSelectedInfo(Key(1));
        EXPECT_EQ(page.controllerIndex(), 1);
        EXPECT_EQ(page.captionLabel()->text(), QStringLiteral("Controller 2: Firmware Information"));
        page.slotUpdateSelectedInfo(Key(9));
        page.slotUpdateSelectedInfo(QByteArray(1, '\x01'));
        EXPECT_EQ(page.controllerIndex(), 1);
    }
    g_VXRaidAPI.SetControllerPresent(false);
    FirmwarePage page(&background_, 0, nullptr);
    EXPECT_EQ(page.captionLabel()->text(), QStringLiteral("No Firmware Information"));
    EXPECT_EQ(page.firmwareTable()->rowCount(), 0);
    EXPECT_FALSE(InputsEnabled(page));
}

// Inputs: enabled only with a controller present, a flash number other than 0 and no update
// running; an update that runs leaves them disabled through refreshes and selection changes.
TEST_F(FirmwarePageTest, EnableRuleMatrix)
{
    StartEmulator();
    struct Case {
        bool present;
        uint8_t flash;
        bool updating;
        bool expected;
    };
    const Case cases[] = {{true, 1, false, true},  {true, 2, false, true},   {true, 0, false, false},
                          {false, 1, false, false}, {true, 1, true, false},  {true, 0, true, false},
                          {false, 2, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.present << " " << int(c.flash) << " " << c.updating);
        SetFlashNumber(0, c.flash);
        SetFlashNumber(1, c.flash);
        g_VXRaidAPI.SetControllerPresent(c.present);
        FirmwarePage page(&background_, 0, nullptr);
        EXPECT_EQ(InputsEnabled(page), c.present && c.flash != 0) << "construction";
        if (c.updating) {
            // As an update that runs has left them.
            g_VXRaidAPI.SetFirmwareUpdating(true);
            page.browseButton()->setEnabled(false);
            page.updateButton()->setEnabled(false);
            page.pathEdit()->setEnabled(false);
        }
        page.slotRefreshGUIData();
        EXPECT_EQ(InputsEnabled(page), c.expected) << "refresh";
        page.slotUpdateSelectedInfo(Key(1));
        EXPECT_EQ(InputsEnabled(page), c.expected) << "selection";
        g_VXRaidAPI.SetFirmwareUpdating(false);
    }
}

// The update ends while the page shows a controller whose flash number is 0: its inputs stay
// disabled (Update must never write two banks on such a controller).
TEST_F(FirmwarePageTest, FinishWhileAFlashZeroControllerIsSelectedKeepsTheInputsDisabled)
{
    StartEmulator();
    SetFlashNumber(1, 0);
    FirmwarePage page(&background_, 0, nullptr);
    const QString path = WriteFile(QStringLiteral("fw.bin"), ImageFor(0, 1000));
    QSignalSpy updates(&page, &FirmwarePage::FirmwareUpdateSignal);
    QSignalSpy finished(&page.worker(), &FirmwareThread::Finished);
    dialogs_.answerOpenAtOnce = false;
    page.pathEdit()->setText(path);
    page.updateButton()->click();
    ASSERT_EQ(updates.count(), 1);
    EXPECT_TRUE(updates.at(0).at(0).toBool());
    page.slotUpdateSelectedInfo(Key(1));
    EXPECT_EQ(page.captionLabel()->text(), QStringLiteral("Controller 2: Firmware Information"));
    EXPECT_FALSE(InputsEnabled(page));
    // The result arrives; while its box is open the update still counts as running. The spy is
    // filled on the worker's thread: it is read once the worker has ended.
    ASSERT_TRUE(page.worker().wait(30000));
    ASSERT_EQ(finished.count(), 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs_.pending.size(), 1u);
    EXPECT_TRUE(g_VXRaidAPI.IsFirmwareUpdating());
    EXPECT_TRUE(page.progressBar()->isVisibleTo(&page));
    dialogs_.answerPending(QMessageBox::Ok);
    EXPECT_FALSE(g_VXRaidAPI.IsFirmwareUpdating());
    EXPECT_FALSE(page.progressBar()->isVisibleTo(&page));
    EXPECT_FALSE(InputsEnabled(page));
    ASSERT_EQ(updates.count(), 2);
    EXPECT_FALSE(updates.at(1).at(0).toBool());
    // The flash went to the controller it started on.
    EXPECT_EQ(finished.at(0).at(0).value<RequestOutcome>().result, kFirmwareOk);
    EXPECT_EQ(Erases(0), 1u);
    EXPECT_EQ(Erases(1), 0u);
}

// What the page refuses before anything is flashed: each gets its message, nothing is erased,
// no update starts.
TEST_F(FirmwarePageTest, RefusesFilesThatCannotBeImagesBeforeAnythingIsFlashed)
{
    StartEmulator();
    const QString fifo = dir_.filePath(QStringLiteral("pipe.bin"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        QMessageBox::Icon icon;
        QString startsWith;
    };
    const std::vector<Case> cases = {
        {QString(), QMessageBox::Warning, QStringLiteral("No firmware file is selected.")},
        {dir_.filePath(QStringLiteral("missing.bin")), QMessageBox::Critical,
         QStringLiteral("Fail to open the firmware file!")},
        {fifo, QMessageBox::Critical, QStringLiteral("Fail to open the firmware file!")},
        {dir_.path(), QMessageBox::Critical, QStringLiteral("Fail to open the firmware file!")},
        {WriteFile(QStringLiteral("empty.bin"), {}), QMessageBox::Warning,
         QStringLiteral("The firmware file is too short")},
        {WriteFile(QStringLiteral("short.bin"), ImageFor(0, kFirmwareMinImageBytes - 1)), QMessageBox::Warning,
         QStringLiteral("The firmware file is too short")},
        {LargeFile(QStringLiteral("big.bin"), firmwarefile::kMaxImageBytes + 1), QMessageBox::Warning,
         QStringLiteral("The firmware file was not read: it holds 16777217 bytes, and the program reads a firmware "
                        "image into memory only up to 16777216 bytes (16 MiB).\n")},
    };
    FirmwarePage page(&background_, 0, nullptr);
    QSignalSpy updates(&page, &FirmwarePage::FirmwareUpdateSignal);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        dialogs_.boxes.clear();
        page.pathEdit()->setText(c.path);
        page.slotUpdate();
        ASSERT_EQ(dialogs_.boxes.size(), 1u);
        EXPECT_EQ(dialogs_.boxes.back().icon, c.icon);
        EXPECT_EQ(dialogs_.boxes.back().title, QStringLiteral("Firmware Update"));
        EXPECT_TRUE(dialogs_.boxes.back().text.startsWith(c.startsWith)) << dialogs_.boxes.back().text.toStdString();
        EXPECT_FALSE(g_VXRaidAPI.IsFirmwareUpdating());
        EXPECT_FALSE(page.worker().isRunning());
    }
    EXPECT_EQ(updates.count(), 0);
    EXPECT_EQ(Erases(0), 0u);
}

// The program knows no flash size: a file is refused for its size only below the shortest image
// or above what the update holds in memory, and the controller tells when its flash is too small.
TEST(FirmwareImageSize, OnlyTheShortestImageAndTheMemoryBoundLimitIt)
{
    static_assert(firmwarefile::kMaxImageBytes == 16 * 1024 * 1024);
    static_assert(firmwarefile::kAddressableBytes == INT32_MAX);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        int64_t size;
        firmwarefile::Status status;
    };
    const Case cases[] = {
        {0, firmwarefile::Status::TooShort},
        {kFirmwareMinImageBytes - 1, firmwarefile::Status::TooShort},
        {kFirmwareMinImageBytes, firmwarefile::Status::Ok},
        {256 * 1024 + 1, firmwarefile::Status::Ok},
        {firmwarefile::kMaxImageBytes, firmwarefile::Status::Ok},
        {firmwarefile::kMaxImageBytes + 1, firmwarefile::Status::TooLarge},
        {int64_t{1} << 32, firmwarefile::Status::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QString path = dir.filePath(QStringLiteral("f.bin"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(file.resize(c.size));
        file.close();
        firmwarefile::ImageFile image;
        ASSERT_EQ(image.Open(path), firmwarefile::Status::Ok);
        EXPECT_EQ(image.Size(), c.size);
        EXPECT_EQ(image.CheckSize(), c.status);
    }
}

TEST_F(FirmwarePageTest, AnImageLargerThan256KiBIsFlashedWhenTheControllersFlashHoldsIt)
{
    StartEmulator();
    const std::vector<uint8_t> image = ImageFor(0, 256 * 1024 + 256);
    const QString path = WriteFile(QStringLiteral("large.bin"), image);
    struct Case {
        uint32_t bankBytes;
        int code;
    };
    // A flash of 1 MiB takes it whole; the emulator's 256 KiB bank refuses the page past its end,
    // which the controller reports as a failed write.
    const Case cases[] = {{1024 * 1024, kFirmwareOk}, {256 * 1024, kFirmwareProgramFailed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bankBytes);
        SetBankBytes(0, c.bankBytes);
        FirmwarePage page(&background_, 0, nullptr);
        QSignalSpy updates(&page, &FirmwarePage::FirmwareUpdateSignal);
        QSignalSpy finished(&page.worker(), &FirmwareThread::Finished);
        dialogs_.boxes.clear();
        Flash(page, path, updates);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).value<RequestOutcome>().result, c.code);
        ASSERT_FALSE(dialogs_.boxes.empty());
        EXPECT_EQ(dialogs_.boxes.back().text, FirmwarePage::ResultBoxText(c.code, page.worker().BoardNameNow()));
    }
}

TEST_F(FirmwarePageTest, ProductMismatchAsksWithNoAsTheDefaultAndNoChangesNothing)
{
    StartEmulator();
    std::vector<uint8_t> image = ImageFor(0, 300);
    image[kFirmwareProductOffset + 31] ^= 0x01;  // only the last byte differs
    const QString path = WriteFile(QStringLiteral("other.bin"), image);
    FirmwarePage page(&background_, 0, nullptr);
    QSignalSpy updates(&page, &FirmwarePage::FirmwareUpdateSignal);
    page.pathEdit()->setText(path);
    page.slotUpdate();
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_TRUE(dialogs_.boxes.back().modal);
    EXPECT_EQ(dialogs_.boxes.back().buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(dialogs_.boxes.back().defaultButton, QMessageBox::No);
    EXPECT_TRUE(dialogs_.boxes.back().text.startsWith(QStringLiteral("The product name in the specified firmware")));
    // The question names the board it is about, by its number, serial number and model.
    CONTROLLER_BLOCK board;
    {
        QReadLocker lock(&snapshotLock);
        board = g_VXRaidAPI.controllerBlocks[0];
    }
    EXPECT_TRUE(dialogs_.boxes.back().text.endsWith(
        QStringLiteral("\n\n") + OnBoardLine(BoardName(0, board.controllerInfo.serialNumber, board.properties.product))))
        << dialogs_.boxes.back().text.toStdString();
    EXPECT_EQ(updates.count(), 0);
    EXPECT_FALSE(g_VXRaidAPI.IsFirmwareUpdating());
    EXPECT_FALSE(page.progressBar()->isVisibleTo(&page));
    EXPECT_TRUE(InputsEnabled(page));

    // Yes flashes it all the same (the controller's own checks pass for this image).
    dialogs_.answers = {QMessageBox::Yes};
    Flash(page, path, updates);
    EXPECT_EQ(dialogs_.boxes.back().text, FirmwarePage::ResultBoxText(kFirmwareOk, page.worker().BoardNameNow()));
}

// The product question runs an event loop: a controller event while it is open may change the
// selected controller or what the page knows of it. The image the user accepted goes only to the
// controller it was compared with, unchanged; otherwise nothing is flashed and the user is told.
TEST_F(FirmwarePageTest, TheMismatchAnswerAppliesOnlyToTheControllerItWasAskedFor)
{
    StartEmulator();
    std::vector<uint8_t> image = ImageFor(0, 300);
    image[kFirmwareProductOffset + 31] ^= 0x01;
    const QString path = WriteFile(QStringLiteral("other.bin"), image);
    const CONTROLLER_BLOCK original = ModelBlock(0);
    struct Case {
        const char* what;
        std::function<void(FirmwarePage&)> change;
        bool flashed;
        bool boardGone;  // no board listed is the board the question was asked for
    };
    auto modify = [](const std::function<void(CONTROLLER_BLOCK&)>& edit) {
        QWriteLocker lock(&snapshotLock);
        edit(g_VXRaidAPI.controllerBlocks[0]);
    };
    const Case cases[] = {
        {"a refresh, nothing changed", [](FirmwarePage& page) { page.slotRefreshGUIData(); }, true, false},
        {"another controller in its place",
         [&](FirmwarePage& page) {
             modify([](CONTROLLER_BLOCK& b) { b.controllerInfo.serialNumber ^= 0x5a5a; });
             page.slotRefreshGUIData();
         },
         false, true},
        {"its firmware version changed",
         [&](FirmwarePage& page) {
             modify([](CONTROLLER_BLOCK& b) { b.properties.version[0] ^= 0x01; });
             page.slotRefreshGUIData();
         },
         false, false},
        {"the selection moved to controller 2", [](FirmwarePage& page) { page.slotUpdateSelectedInfo(Key(1)); },
         false, false},
        {"the controller is gone",
         [&](FirmwarePage& page) {
             {
                 QWriteLocker lock(&snapshotLock);
                 g_VXRaidAPI.nControllerCount = 0;
             }
             page.slotRefreshGUIData();
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QWriteLocker lock(&snapshotLock);
            g_VXRaidAPI.controllerBlocks[0] = original;
            g_VXRaidAPI.nControllerCount = 2;
        }
        const size_t erasesBefore[2] = {Erases(0), Erases(1)};
        FirmwarePage page(&background_, 0, nullptr);
        QSignalSpy updates(&page, &FirmwarePage::FirmwareUpdateSignal);
        dialogs_.boxes.clear();
        dialogs_.answers = {QMessageBox::Yes};
        dialogs_.whileAsking = [&](const PageDialogsRecorder::Box&) { c.change(page); };
        page.pathEdit()->setText(path);
        page.updateButton()->click();
        dialogs_.whileAsking = nullptr;
        if (c.flashed) {
            ASSERT_EQ(updates.count(), 1);
            ASSERT_TRUE(updates.count() == 2 || updates.wait(30000));
            page.poller().wait();
            page.worker().wait();
            EXPECT_GT(Erases(0), erasesBefore[0]);
            EXPECT_EQ(dialogs_.boxes.back().text, FirmwarePage::ResultBoxText(kFirmwareOk, page.worker().BoardNameNow()));
        } else {
            EXPECT_EQ(updates.count(), 0);
            EXPECT_FALSE(page.worker().isRunning());
            EXPECT_EQ(Erases(0), erasesBefore[0]);
            ASSERT_EQ(dialogs_.boxes.size(), 2u);
            // The refusal tells the true reason.
            EXPECT_EQ(dialogs_.boxes.back().text,
                      c.boardGone ? RequestBoardGoneText(original.controllerInfo.serialNumber, original.properties.product)
                                  : ControllersChangedText());
            EXPECT_FALSE(g_VXRaidAPI.IsFirmwareUpdating());
        }
        EXPECT_EQ(Erases(1), erasesBefore[1]);
    }
}

// Update pressed while a poll holds the device, and the poll publishes another state before it
// gives the device back: once the worker holds the device it flashes only the board the update
// was confirmed for, at the index it was confirmed for.
TEST_F(FirmwarePageTest, TheFlashGoesOnlyToTheBoardItWasConfirmedForOnceTheDeviceIsHeld)
{
    StartEmulator();
    const QString path = WriteFile(QStringLiteral("same.bin"), ImageFor(0, 300));
    const CONTROLLER_BLOCK original[2] = {ModelBlock(0), ModelBlock(1)};
    struct Case {
        const char* what;
        std::function<void(CONTROLLER_BLOCK* blocks)> poll;
        bool flashed;
    };
    const Case cases[] = {
        {"the boards found in the other order", [](CONTROLLER_BLOCK* b) { std::swap(b[0], b[1]); }, false},
        {"its firmware version changed", [](CONTROLLER_BLOCK* b) { b[0].properties.version[0] ^= 0x01; }, false},
        {"a disk's error bits and the other board's disks changed",
         [](CONTROLLER_BLOCK* b) {
             b[0].controllerInfo.disks[0].errorBits = 0x21;
             std::memset(&b[1].controllerInfo.disks[4], 0, sizeof(DISK_INFO));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetModelBlocks(original);
        const size_t erasesBefore[2] = {Erases(0), Erases(1)};
        FirmwarePage page(&background_, 0, nullptr);
        QSignalSpy updates(&page, &FirmwarePage::FirmwareUpdateSignal);
        dialogs_.boxes.clear();
        ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());  // the monitor's poll is in flight
        page.pathEdit()->setText(path);
        page.updateButton()->click();
        ASSERT_EQ(updates.count(), 1);
        EXPECT_TRUE(page.worker().isRunning());
        EditModelBlocks(c.poll);
        g_VXRaidAPI.SetDeviceBusy(false);
        ASSERT_TRUE(updates.count() == 2 || updates.wait(30000));
        page.poller().wait();
        page.worker().wait();
        ASSERT_FALSE(dialogs_.boxes.empty());
        if (c.flashed) {
            EXPECT_GT(Erases(0), erasesBefore[0]);
            EXPECT_EQ(dialogs_.boxes.back().text, FirmwarePage::ResultBoxText(kFirmwareOk, page.worker().BoardNameNow()));
        } else {
            EXPECT_EQ(Erases(0), erasesBefore[0]);
            EXPECT_EQ(dialogs_.boxes.back().text, ControllersChangedText());
            EXPECT_EQ(dialogs_.boxes.back().icon, QMessageBox::Warning);
            // The page shows its board as the poll left it, at the place the poll lists it.
            const CONTROLLER_BLOCK now = ModelBlock(page.controllerIndex());
            EXPECT_EQ(std::memcmp(&page.properties(), &now.properties, sizeof(CONTROLLER_PROPERTIES)), 0);
        }
        EXPECT_EQ(Erases(1), erasesBefore[1]);
        EXPECT_FALSE(g_VXRaidAPI.IsFirmwareUpdating());
        EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
        EXPECT_TRUE(InputsEnabled(page));
    }
}

// Update pressed while the device is held; meanwhile the world changes after the monitor's last
// cycle (with the rescan a poll would make, or without any): the board itself, as it answers
// through the drive the image is written to, decides. A change to it flashes nothing; a change
// elsewhere, a rescan included that hands every controller a new id, flashes it unchanged.
TEST_F(FirmwarePageTest, TheFlashIsCheckedAgainstTheBoardItselfWhenItIsSent)
{
    for (const sendtime::Row& c : sendtime::BoardTable(0, 1)) {
        SCOPED_TRACE(c.change.name);
        ResetTransportState();
        StartEmulator();
        const QString path = WriteFile(QStringLiteral("same.bin"), ImageFor(0, 300));
        const CONTROLLER_BLOCK chosen = ModelBlock(0);
        const uint16_t idBefore = chosen.controllerInfo.controllerId;
        FirmwarePage page(&background_, 0, nullptr);
        QSignalSpy updates(&page, &FirmwarePage::FirmwareUpdateSignal);
        dialogs_.boxes.clear();
        ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());
        page.pathEdit()->setText(path);
        page.updateButton()->click();
        ASSERT_EQ(updates.count(), 1);
        ChangeAndRelease(c.change);
        if (c.change.rescan) {
            EXPECT_NE(ModelBlock(0).controllerInfo.controllerId, idBefore) << "a scan hands out new ids";
        }
        ASSERT_TRUE(updates.count() == 2 || updates.wait(30000));
        page.poller().wait();
        page.worker().wait();
        ASSERT_FALSE(dialogs_.boxes.empty());
        const sim::Scenario after = emulator_->GetScenario();
        EXPECT_EQ(sim::FlashEraseLog(after.controllers[1]).size(), 0u);
        if (c.sent) {
            EXPECT_GT(sim::FlashEraseLog(after.controllers[0]).size(), 0u);
            EXPECT_EQ(dialogs_.boxes.back().text, FirmwarePage::ResultBoxText(kFirmwareOk, page.worker().BoardNameNow()));
        } else {
            EXPECT_EQ(sim::FlashEraseLog(after.controllers[0]).size(), 0u);
            EXPECT_EQ(dialogs_.boxes.back().text,
                      c.change.boardGone
                          ? RequestBoardGoneText(chosen.controllerInfo.serialNumber, chosen.properties.product)
                          : ControllersChangedText());
        }
        EXPECT_FALSE(g_VXRaidAPI.IsFirmwareUpdating());
        EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
    }
}

// The update is confirmed for the second controller; before it is sent the first is unplugged
// and the monitor's rescan lists the second board first: the image follows its board there.
TEST_F(FirmwarePageTest, TheFlashFollowsItsBoardToTheIndexItHasAfterARescan)
{
    StartEmulator();
    const QString path = WriteFile(QStringLiteral("second.bin"), ImageFor(1, 300));
    const uint32_t serial = emulator_->GetScenario().controllers[1].serial;
    FirmwarePage page(&background_, 1, nullptr);
    int found = 0;
    ASSERT_NO_FATAL_FAILURE(FlashAcrossARescan(page, path, sendtime::BoardUnplugged(0), &found));
    ASSERT_EQ(found, 1);
    ASSERT_EQ(uint32_t{ModelBlock(0).controllerInfo.serialNumber}, serial);
    const sim::Scenario after = emulator_->GetScenario();
    EXPECT_GT(sim::FlashEraseLog(after.controllers[1]).size(), 0u);
    EXPECT_EQ(sim::FlashEraseLog(after.controllers[0]).size(), 0u);
    ASSERT_FALSE(dialogs_.boxes.empty());
    EXPECT_EQ(dialogs_.boxes.back().text, FirmwarePage::ResultBoxText(kFirmwareOk, page.worker().BoardNameNow()));
}

// A third board of the second one's model with a serial number and disks of its own, whose drives
// come in before every other drive (so every drive number moves).
sim::Change BoardComesFirst()
{
    return [](sim::Scenario& s, std::string*) {
        sim::Controller board = s.controllers[1];
        board.serial = 0x00FACADE;
        for (size_t p = 0; p < board.ports.size(); ++p)
            board.ports[p].disk.serial = "CV1K7C00000" + std::to_string(p + 1);
        for (sim::Volume& v : board.volumes)
            v.tag = "KRC20261203101010C01";
        s.controllers.push_back(board);
        sim::SyncHostDrives(s, 2);
        std::stable_partition(s.drives.begin(), s.drives.end(),
                              [](const sim::HostDrive& d) { return d.kind != sim::HostDriveKind::Absent && d.controller == 2; });
        return true;
    };
}

// The update is confirmed for the second controller; before it is sent another board leaves or
// comes: the result line names the flashed board by the number it has when the result is told,
// with its serial number and model, the page shows it there, and the next update goes to it; no
// other board is flashed. Twins (one serial number and product) are told apart by their disks and
// volumes.
TEST_F(FirmwarePageTest, TheResultNamesTheFlashedBoardByTheNumberItHasNow)
{
    struct Case {
        const char* what;
        bool twins;
        bool verifyFails;
        int code;
        sim::Change change = sendtime::BoardUnplugged(0);
        int numberNow = 1;  // the flashed board's controller number when the result is told
    };
    const sim::Change leavesAndComes = [](sim::Scenario& s, std::string* e) {
        return sendtime::BoardUnplugged(0)(s, e) && BoardComesFirst()(s, e);
    };
    const Case cases[] = {
        {"a flash that succeeds", false, false, kFirmwareOk},
        {"a flash whose verify fails", false, true, kFirmwareVerifyFailed},
        {"a flash of the second of two twins", true, false, kFirmwareOk},
        {"a board comes", false, false, kFirmwareOk, BoardComesFirst(), 2},
        {"a board comes, the verify fails", false, true, kFirmwareVerifyFailed, BoardComesFirst(), 2},
        {"the first board leaves and another comes", false, false, kFirmwareOk, leavesAndComes, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetTransportState();
        sim::Scenario world = sim::DefaultDemoScenario();
        if (c.twins) {
            world.controllers[1].serial = world.controllers[0].serial;
            world.controllers[1].product = world.controllers[0].product;
        }
        StartEmulator(world);
        if (c.verifyFails) {
            sim::FlashFaults faults;
            faults.verify = 1000;
            SetFlashFaults(1, faults);
        }
        const QString path = WriteFile(QStringLiteral("second.bin"), ImageFor(1, 300));
        const CONTROLLER_BLOCK second = ModelBlock(1);
        const uint32_t serial = second.controllerInfo.serialNumber;
        const QString model = QString::fromLatin1(second.properties.product).trimmed();
        const int logBefore = ReadEventLogText().size();
        FirmwarePage page(&background_, 1, nullptr);
        int found = 0;
        ASSERT_NO_FATAL_FAILURE(FlashAcrossARescan(page, path, c.change, &found));
        ASSERT_EQ(uint32_t{ModelBlock(c.numberNow - 1).controllerInfo.serialNumber}, serial);
        const sim::Scenario after = emulator_->GetScenario();
        for (size_t b = 0; b < after.controllers.size(); ++b)
            EXPECT_EQ(sim::FlashEraseLog(after.controllers[b]).empty(), b != 1) << "board " << b;
        const QString board =
            QStringLiteral("controller %1 (serial %2, model %3)").arg(c.numberNow).arg(serial).arg(model);
        EXPECT_EQ(page.worker().ResultLine(c.code), FirmwarePage::ResultLogLine(board, c.code));
        // The box says it too, under the result.
        ASSERT_FALSE(dialogs_.boxes.empty());
        EXPECT_EQ(dialogs_.boxes.back().text,
                  FirmwarePage::ResultText(c.code) + QStringLiteral("\n\nOn ") + board + QLatin1Char('.'));
        const QString log = ReadEventLogText().mid(logBefore);
        EXPECT_TRUE(log.contains(QStringLiteral("Firmware update of ") + board)) << log.toStdString();
        for (int other = 1; other <= found; ++other)
            if (other != c.numberNow) {
                EXPECT_FALSE(log.contains(QStringLiteral("controller %1").arg(other))) << log.toStdString();
            }
        page.slotRefreshGUIData();
        EXPECT_EQ(page.controllerIndex(), c.numberNow - 1);
        EXPECT_EQ(page.captionLabel()->text(),
                  QStringLiteral("Controller %1: Firmware Information").arg(c.numberNow));
    }
}

// Twins (one serial number and product, told apart by their disks and volumes); the update is
// confirmed for one of them and a twin leaves, while the product question is open (an image of
// another product name) or after it, before the worker holds the device: only the update's own
// board is flashed, wherever it is listed now, and when that board is the one that left, no board
// is, the refusal says it is gone, and the result names no number another board has now.
TEST_F(FirmwarePageTest, AFlashForATwinGoesOnlyToThatTwin)
{
    struct Case {
        const char* what;
        int chosen;   // the page's controller
        int leaves;   // the board that leaves (emulator index)
        int flashed;  // the emulator board flashed, -1: none
    };
    const Case cases[] = {
        {"the chosen twin leaves", 0, 0, -1},
        {"the other twin leaves", 1, 0, 1},
        {"the chosen second twin leaves", 1, 1, -1},
    };
    for (const bool duringQuestion : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (duringQuestion ? ", during the product question" : ", after it"));
            ResetTransportState();
            sim::Scenario world = sim::DefaultDemoScenario();
            world.controllers[1].serial = world.controllers[0].serial;
            world.controllers[1].product = world.controllers[0].product;
            StartEmulator(world);
            std::vector<uint8_t> image = ImageFor(c.chosen, 300);
            if (duringQuestion)
                image[kFirmwareProductOffset + 31] ^= 0x01;
            const QString path = WriteFile(QStringLiteral("twin.bin"), image);
            const CONTROLLER_BLOCK chosen = ModelBlock(c.chosen);
            const int logBefore = ReadEventLogText().size();
            FirmwarePage page(&background_, static_cast<unsigned char>(c.chosen), nullptr);
            if (duringQuestion) {
                QSignalSpy updates(&page, &FirmwarePage::FirmwareUpdateSignal);
                dialogs_.boxes.clear();
                dialogs_.answers = {QMessageBox::Yes};
                dialogs_.whileAsking = [&](const PageDialogsRecorder::Box&) {
                    std::string error;
                    ASSERT_TRUE(sim::ApplyChange(*emulator_, sendtime::BoardUnplugged(c.leaves), &error)) << error;
                    ASSERT_EQ(sendtime::MonitorRescan(), 1);
                    page.slotRefreshGUIData();
                };
                page.pathEdit()->setText(path);
                page.updateButton()->click();
                dialogs_.whileAsking = nullptr;
                if (c.flashed >= 0) {
                    ASSERT_TRUE(updates.count() == 2 || updates.wait(30000));
                    page.poller().wait();
                    page.worker().wait();
                } else {
                    EXPECT_EQ(updates.count(), 0) << "nothing is started";
                    EXPECT_FALSE(page.worker().isRunning());
                }
            } else {
                int found = 0;
                ASSERT_NO_FATAL_FAILURE(FlashAcrossARescan(page, path, sendtime::BoardUnplugged(c.leaves), &found));
            }
            const sim::Scenario after = emulator_->GetScenario();
            for (size_t b = 0; b < after.controllers.size(); ++b)
                EXPECT_EQ(sim::FlashEraseLog(after.controllers[b]).empty(), static_cast<int>(b) != c.flashed)
                    << "board " << b;
            const QString log = ReadEventLogText().mid(logBefore);
            if (c.flashed < 0) {
                if (!duringQuestion) {
                    const QString gone = GoneBoardName(chosen.controllerInfo.serialNumber, chosen.properties.product);
                    EXPECT_EQ(page.worker().ResultLine(kFirmwareControllersChanged),
                              FirmwarePage::ResultLogLine(gone, kFirmwareControllersChanged));
                }
                EXPECT_FALSE(log.contains(QStringLiteral("successfully"))) << log.toStdString();
                ASSERT_FALSE(dialogs_.boxes.empty());
                EXPECT_EQ(dialogs_.boxes.back().text,
                          RequestBoardGoneText(chosen.controllerInfo.serialNumber, chosen.properties.product));
                EXPECT_FALSE(log.contains(QStringLiteral("Firmware update of controller"))) << log.toStdString();
                EXPECT_FALSE(g_VXRaidAPI.IsFirmwareUpdating());
            } else {
                // Named by the number it has now, with its serial number and model.
                const QString board = BoardName(0, chosen.controllerInfo.serialNumber, chosen.properties.product);
                EXPECT_EQ(page.worker().ResultLine(kFirmwareOk), FirmwarePage::ResultLogLine(board, kFirmwareOk));
                EXPECT_TRUE(log.contains(QStringLiteral("Firmware update of ") + board)) << log.toStdString();
            }
        }
}

// Two boards of one model and firmware, the page on the first. Its drive goes and a rescan lists
// the second board in its place; Update is pressed before the page has taken that state (the
// monitor's report still queued): the update was made for the board the page shows, so nothing is
// flashed.
TEST_F(FirmwarePageTest, OnlyTheBoardThePageShowsIsFlashedAcrossARescanThatMovesTheBoards)
{
    sim::Scenario twins = sim::DefaultDemoScenario();
    twins.controllers[1] = twins.controllers[0];
    twins.controllers[1].serial = 0x0B0B0B0B;
    twins.drives[3] = sim::HostDrive();  // the second board shows its RAID 5 as drive 2 only
    StartEmulator(twins);
    ASSERT_EQ(g_VXRaidAPI.nControllerCount, 2);
    const QString path = WriteFile(QStringLiteral("twin.bin"), ImageFor(0, 300));
    FirmwarePage page(&background_, 0, nullptr);
    ASSERT_EQ(std::memcmp(page.properties().product, ModelBlock(1).properties.product, kFirmwareProductBytes), 0);
    const CONTROLLER_BLOCK first = ModelBlock(0);
    emulator_->ModifyScenario([](sim::Scenario& s) { s.drives[1] = sim::HostDrive(); });
    ASSERT_EQ(sendtime::MonitorRescan(), 1);
    // A field of a packed record: copied out, as gtest takes its arguments by reference.
    const uint32_t serial = ModelBlock(0).controllerInfo.serialNumber;
    ASSERT_EQ(serial, 0x0B0B0B0Bu);
    QSignalSpy updates(&page, &FirmwarePage::FirmwareUpdateSignal);
    dialogs_.boxes.clear();
    page.pathEdit()->setText(path);
    page.updateButton()->click();
    ASSERT_TRUE(updates.count() == 2 || updates.wait(30000));
    page.poller().wait();
    page.worker().wait();
    const sim::Scenario after = emulator_->GetScenario();
    EXPECT_EQ(sim::FlashEraseLog(after.controllers[0]).size(), 0u);
    EXPECT_EQ(sim::FlashEraseLog(after.controllers[1]).size(), 0u);
    ASSERT_FALSE(dialogs_.boxes.empty());
    // The board the update was made for is listed nowhere: the refusal says so.
    EXPECT_EQ(dialogs_.boxes.back().text, RequestBoardGoneText(first.controllerInfo.serialNumber, first.properties.product));
}

// Whole updates through the page against the emulator, with each injected flash fault: the
// result code's message, the bar, the flag and the inputs at the end.
TEST_F(FirmwarePageTest, FlashesThroughThePageWithEveryFlashFault)
{
    StartEmulator();
    struct Case {
        const char* what;
        sim::FlashFaults faults;
        int code;
    };
    auto every = [](int sim::FlashFaults::*kind) {
        sim::FlashFaults f;
        f.*kind = -1;
        return f;
    };
    const std::vector<Case> cases = {
        {"success", {}, kFirmwareOk},
        {"erase", every(&sim::FlashFaults::erase), kFirmwareEraseFailed},
        {"program", every(&sim::FlashFaults::program), kFirmwareProgramFailed},
        {"read", every(&sim::FlashFaults::read), kFirmwareReadFailed},
        {"verify", every(&sim::FlashFaults::verify), kFirmwareVerifyFailed},
        {"once then success", [] { sim::FlashFaults f; f.program = 1; return f; }(), kFirmwareOk},
        {"success again", {}, kFirmwareOk},
    };
    const QString path = WriteFile(QStringLiteral("fw.bin"), ImageFor(0, 1000));
    FirmwarePage page(&background_, 0, nullptr);
    QSignalSpy progress(&page.poller(), &FirmwareUpdateProgressThread::StatusChanged);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetFlashFaults(0, c.faults);
        dialogs_.boxes.clear();
        progress.clear();
        QSignalSpy updates(&page, &FirmwarePage::FirmwareUpdateSignal);
        QSignalSpy finished(&page.worker(), &FirmwareThread::Finished);
        Flash(page, path, updates);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).value<RequestOutcome>().result, c.code);
        ASSERT_EQ(dialogs_.boxes.size(), 1u);
        const PageDialogsRecorder::Box box = dialogs_.boxes.back();
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        EXPECT_EQ(box.text, FirmwarePage::ResultBoxText(c.code, page.worker().BoardNameNow(), &icon));
        EXPECT_EQ(box.icon, icon);
        EXPECT_FALSE(box.modal);
        EXPECT_FALSE(g_VXRaidAPI.IsFirmwareUpdating());
        EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
        EXPECT_FALSE(page.progressBar()->isVisibleTo(&page));
        EXPECT_TRUE(InputsEnabled(page));
        EXPECT_FALSE(page.poller().isRunning());
        // The bar only ever moved forward.
        int last = 0;
        for (const QList<QVariant>& args : progress) {
            EXPECT_GT(args.at(0).toInt(), last);
            last = args.at(0).toInt();
        }
    }
}

// Runs the control tool to its end without a state folder, so that it works on the demo scenario.
void RunControlTool(QProcess& tool, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QUILLON_SIM_STATE"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(QUILLON_KRCSIM), args);
    ASSERT_TRUE(tool.waitForFinished(30000));
}

// What the demo offers for a flash: the control tool writes an image for a controller of the
// demo scenario, whose product text (zero-padded, as the controller reports it) the page takes
// without a question, and the emulator flashes it.
TEST_F(FirmwarePageTest, TheControlToolsImageIsFlashedThroughThePage)
{
    StartEmulator();
    for (const int controller : {0, 1}) {
        SCOPED_TRACE(controller);
        const QString path = dir_.filePath(QStringLiteral("demo-%1.bin").arg(controller));
        QProcess tool;
        ASSERT_NO_FATAL_FAILURE(
            RunControlTool(tool, {QStringLiteral("firmware-image"), QString::number(controller), path}));
        ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray image = file.readAll();
        ASSERT_GE(image.size(), kFirmwareMinImageBytes);
        const CONTROLLER_BLOCK block = ModelBlock(controller);
        EXPECT_EQ(image.mid(kFirmwareProductOffset, kFirmwareProductBytes),
                  QByteArray(reinterpret_cast<const char*>(block.properties.product), kFirmwareProductBytes));
        const QByteArray product = QByteArray::fromStdString(emulator_->GetScenario().controllers[controller].product);
        EXPECT_EQ(image.mid(kFirmwareProductOffset + product.size(), kFirmwareProductBytes - product.size()),
                  QByteArray(kFirmwareProductBytes - product.size(), '\0'));

        FirmwarePage page(&background_, static_cast<uchar>(controller), nullptr);
        QSignalSpy updates(&page, &FirmwarePage::FirmwareUpdateSignal);
        QSignalSpy finished(&page.worker(), &FirmwareThread::Finished);
        dialogs_.boxes.clear();
        const size_t erases = Erases(controller);
        Flash(page, path, updates);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).value<RequestOutcome>().result, kFirmwareOk);
        // The result box alone: no question about the product name came first.
        ASSERT_EQ(dialogs_.boxes.size(), 1u);
        EXPECT_EQ(dialogs_.boxes.back().text, FirmwarePage::ResultBoxText(kFirmwareOk, page.worker().BoardNameNow()));
        EXPECT_GT(Erases(controller), erases);
    }

    // A controller the scenario does not have gets no image: a bad argument.
    QProcess tool;
    ASSERT_NO_FATAL_FAILURE(RunControlTool(
        tool, {QStringLiteral("firmware-image"), QStringLiteral("3"), dir_.filePath(QStringLiteral("none.bin"))}));
    EXPECT_EQ(tool.exitCode(), 2);
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("none.bin"))));
}

// The page goes while its worker waits for the device: the wait ends and nothing is flashed.
// The page goes while a flash runs: the flash is finished first. Both threads are waited for.
TEST_F(FirmwarePageTest, DestroyingThePageStopsAWaitButFinishesAFlashThatBegan)
{
    StartEmulator();
    const QString path = WriteFile(QStringLiteral("fw.bin"), ImageFor(0, 4000));
    ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());
    auto page = std::make_unique<FirmwarePage>(&background_, 0, nullptr);
    page->pathEdit()->setText(path);
    page->slotUpdate();
    ASSERT_TRUE(g_VXRaidAPI.IsFirmwareUpdating());
    page.reset();
    EXPECT_FALSE(g_VXRaidAPI.IsFirmwareUpdating());
    EXPECT_TRUE(g_VXRaidAPI.IsDeviceBusy());  // still the other holder's
    g_VXRaidAPI.SetDeviceBusy(false);
    EXPECT_EQ(Erases(0), 0u);

    // The first pause of the flash tells that it began.
    std::atomic<bool> began{false};
    class Probe final : public platform::TimeSource {
    public:
        explicit Probe(std::atomic<bool>& began) : began_(began) {}
        void SleepMs(uint32_t ms) override
        {
            if (platform::FlashInProgress())
                began_ = true;
            time_.SleepMs(ms);
        }
        [[nodiscard]] uint64_t MonotonicMs() const override { return time_.MonotonicMs(); }

    private:
        std::atomic<bool>& began_;
        platform::VirtualTime time_;
    };
    const auto previous = platform::CurrentTimeSource();
    platform::SetTimeSource(std::make_shared<Probe>(began));
    page = std::make_unique<FirmwarePage>(&background_, 0, nullptr);
    page->pathEdit()->setText(path);
    page->slotUpdate();
    while (!began.load() && page->worker().isRunning())
        QThread::yieldCurrentThread();
    page.reset();
    platform::SetTimeSource(previous);
    EXPECT_TRUE(began.load());
    EXPECT_EQ(Erases(0), 1u);
    EXPECT_EQ(GetFirmwareProgress(), 100);
    EXPECT_FALSE(g_VXRaidAPI.IsFirmwareUpdating());
    EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
    EXPECT_FALSE(platform::FlashInProgress());
}

// Once the program is ending no update starts.
TEST_F(FirmwarePageTest, NoUpdateStartsOnceTheProgramIsEnding)
{
    StartEmulator();
    const QString path = WriteFile(QStringLiteral("fw.bin"), ImageFor(0, 1000));
    FirmwarePage page(&background_, 0, nullptr);
    platform::RefuseNewFlashes(true);
    page.pathEdit()->setText(path);
    page.slotUpdate();
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_FALSE(g_VXRaidAPI.IsFirmwareUpdating());
    EXPECT_FALSE(page.worker().isRunning());
    EXPECT_EQ(Erases(0), 0u);
}

// The result box names the board in the user's language, as the questions do.
TEST_F(FirmwarePageTest, TheResultBoxNamesItsBoardInJapanese)
{
    InitQuillonResources();
    StartEmulator();
    QTranslator japanese;
    ASSERT_TRUE(japanese.load(QStringLiteral(":/translations/VXRaidMgr_ja.qm")));
    QCoreApplication::installTranslator(&japanese);
    const CONTROLLER_BLOCK second = ModelBlock(1);
    const QString model = QString::fromLatin1(second.properties.product).trimmed();
    {
        FirmwarePage page(&background_, 1, nullptr);
        QSignalSpy updates(&page, &FirmwarePage::FirmwareUpdateSignal);
        dialogs_.boxes.clear();
        Flash(page, WriteFile(QStringLiteral("second.bin"), ImageFor(1, 300)), updates);
        ASSERT_FALSE(dialogs_.boxes.empty());
        const QString text = dialogs_.boxes.back().text;
        EXPECT_TRUE(text.startsWith(FirmwarePage::ResultText(kFirmwareOk) + QStringLiteral("\n\n")))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("対象: コントローラ 2（シリアル番号 %1、モデル %2）。")
                                      .arg(second.controllerInfo.serialNumber)
                                      .arg(model)))
            << text.toStdString();
    }
    QCoreApplication::removeTranslator(&japanese);
}

TEST_F(FirmwarePageTest, CaptionsFitTheirBoxesInEveryLanguage)
{
    InitQuillonResources();
    StartEmulator();
    EXPECT_TRUE(captionfit::InEachLanguage([&](const char* language) {
        FirmwarePage page(&background_, 0, nullptr);
        EXPECT_NE(page.captionLabel()->text(), QStringLiteral("Controller 1: Firmware Information")) << language;
        EXPECT_TRUE(captionfit::Fits(page)) << language;
    }));
    g_VXRaidAPI.SetControllerPresent(false);
}

}  // namespace
