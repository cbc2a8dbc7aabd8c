// Firmware flashing into the emulator's SPI flash: image checks and their order, the serial
// number, banks, progress, retries and every injected flash fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <functional>
#include <vector>

#include "tests/support/firmware_image.h"
#include "operations_fixture.h"
#include "transport/codec.h"
#include "transport/firmware.h"
#include "tests/support/board_check.h"

namespace {

using transporttest::OperationsTest;

// Virtual time that also notes the firmware progress at every sleep; it goes on from the time
// it replaces (the emulator's busy times are on that clock).
class ProgressProbe final : public platform::TimeSource {
public:
    ProgressProbe() { time.Advance(platform::MonotonicMs()); }
    void SleepMs(uint32_t ms) override
    {
        seen.push_back(GetFirmwareProgress());
        time.SleepMs(ms);
    }
    [[nodiscard]] uint64_t MonotonicMs() const override { return time.MonotonicMs(); }
    platform::VirtualTime time;
    std::vector<int> seen;
};

class Firmware : public OperationsTest {
protected:
    void SetUp() override
    {
        OperationsTest::SetUp();
        sim::FlashSettings settings;
        settings.eraseBusyMs = 0;
        settings.programBusyMs = 0;
        SetFlash(settings);
    }
    void SetFlash(const sim::FlashSettings& settings)
    {
        ModifyController([&settings](sim::Controller& c) { sim::SetFlashSettings(c, settings); });
    }
    void SetChip(uint8_t chip)
    {
        ModifyController([chip](sim::Controller& c) { sim::SetChipRegister(c, sim::kChipTypeRegisterAddress, chip); });
    }
    static std::vector<uint8_t> Image(size_t size) { return testsupport::FirmwareImage(size); }
    int Update(std::vector<uint8_t>& image, uint8_t banks = 1)
    {
        return UpdateFirmware(0, banks, static_cast<int>(image.size()), image.data(), DiscoveredBoard(0)).code;
    }
    // An update under a progress probe; the fixture's clock then catches up with the probe's.
    int ProbedUpdate(std::vector<uint8_t>& image, std::vector<int>& seen)
    {
        auto probe = std::make_shared<ProgressProbe>();
        const auto previous = platform::CurrentTimeSource();
        platform::SetTimeSource(probe);
        const int result = Update(image);
        platform::SetTimeSource(previous);
        time_.time().Advance(probe->MonotonicMs() - platform::MonotonicMs());
        seen = probe->seen;
        return result;
    }
    // The first `size` bytes of a bank, read back through the flash command.
    std::vector<uint8_t> ReadBank(uint8_t select, size_t size)
    {
        auto drive = transporttest::OpenDrive(kVolume);
        std::vector<uint8_t> out(size);
        for (size_t at = 0; at < size; at += 256) {
            const auto length = static_cast<uint16_t>(std::min<size_t>(256, size - at));
            EXPECT_TRUE(FlashRead(drive.get(), select, kMailbox, g_transport.commandTag, length,
                                  static_cast<uint32_t>(at), out.data() + at));
        }
        return out;
    }
    void SetFaults(const sim::FlashFaults& faults)
    {
        sim::FlashSettings settings = sim::GetFlashSettings(Controller());
        settings.faults = faults;
        SetFlash(settings);
    }
};

TEST_F(Firmware, OneBankIsWrittenWholeWithTheSerialNumber)
{
    std::vector<uint8_t> image = Image(1000);
    ASSERT_EQ(Update(image), kFirmwareOk);
    EXPECT_EQ(protocol::LoadLe32(&image[248]), 0x1234u);
    EXPECT_EQ(ReadBank(0, image.size()), image);
    EXPECT_EQ(sim::FlashEraseLog(Controller()), std::vector<uint8_t>{0});
    EXPECT_EQ(GetFirmwareProgress(), 100);
    EXPECT_EQ(emulator_->LowSectorWrites(kVolume), 0u);
}

// A check sees the identity and properties of the status block read through the controller's
// drive; when it refuses, nothing is erased and the image is left as it was.
TEST_F(Firmware, ACheckDecidesBeforeAnythingIsWritten)
{
    std::vector<uint8_t> image = Image(1000);
    const std::vector<uint8_t> original = image;
    uint32_t seenSerial = 0;
    char seenMarker = 0;
    std::string seenProduct;
    bool verdict = false;
    const RecordCheck check = [&](const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties) {
        seenSerial = record.serialNumber;
        seenMarker = static_cast<char>(record.marker);
        seenProduct.assign(properties.product, strnlen(properties.product, sizeof(properties.product)));
        return verdict;
    };
    const FlashResult refused = UpdateFirmware(0, 1, static_cast<int>(image.size()), image.data(), check);
    EXPECT_EQ(refused.code, kFirmwareNotConfirmed);
    EXPECT_EQ(refused.sent, ops::SendResult::Refused);
    EXPECT_EQ(seenSerial, 0x1234u);
    EXPECT_EQ(seenMarker, static_cast<char>(kControllerMarker));
    EXPECT_EQ(seenProduct, "KRC5X-R1 RAID Controller");
    EXPECT_EQ(image, original);
    EXPECT_TRUE(sim::FlashEraseLog(Controller()).empty());
    verdict = true;
    const FlashResult sent = UpdateFirmware(0, 1, static_cast<int>(image.size()), image.data(), check);
    EXPECT_EQ(sent.code, kFirmwareOk);
    EXPECT_EQ(sent.sent, ops::SendResult::Sent);
    EXPECT_EQ(sim::FlashEraseLog(Controller()), std::vector<uint8_t>{0});
}

// Each wrong field gives its code; header errors and short images touch no device.
TEST_F(Firmware, ImageChecksInOrder)
{
    struct Case {
        const char* what;
        size_t size;
        std::function<void(std::vector<uint8_t>&)> spoil;
        int code;
    };
    const std::vector<Case> cases = {
        {"header id", 1000, [](auto& i) { i[0] ^= 1; }, kFirmwareBadHeader},
        {"header id byte", 1000, [](auto& i) { i[3] ^= 1; }, kFirmwareBadHeader},
        {"shorter than the serial field", 251, [](auto&) {}, kFirmwareBadHeader},
        {"chip version", 1000, [](auto& i) { i[2] = 0x22; }, kFirmwareChipVersion},
        {"chip type", 1000, [](auto& i) { i[4] = 13; }, kFirmwareChipType},
        {"signature", 1000, [](auto& i) { i[92] ^= 1; }, kFirmwareBadSignature},
        {"byte 5", 1000, [](auto& i) { i[5] = 1; }, kFirmwareNoDrive},
        {"interface id", 1000, [](auto& i) { i[7] ^= 1; }, kFirmwareNoDrive},
        {"interface id 2", 1000, [](auto& i) { i[11] ^= 1; }, kFirmwareNoDrive},
        {"offset 14", 1000, [](auto& i) { i[15] = 1; }, kFirmwareBadFormat},
        {"chip version before signature", 1000, [](auto& i) { i[2] = 0; i[92] = 0; }, kFirmwareChipVersion},
        {"chip type before offset 14", 1000, [](auto& i) { i[4] = 0; i[14] = 1; }, kFirmwareChipType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image = Image(std::max<size_t>(c.size, 256));
        image.resize(c.size);
        c.spoil(image);
        const std::vector<uint8_t> before = image;
        emulator_->ClearIoLog();
        EXPECT_EQ(Update(image), c.code);
        EXPECT_EQ(image, before);  // nothing written into a refused image
        EXPECT_EQ(Requests(4, 1), 0);
        if (c.code == kFirmwareBadHeader) {
            EXPECT_TRUE(emulator_->IoLog().empty());
        }
        EXPECT_EQ(GetFirmwareProgress(), 0);
    }
    EXPECT_EQ(UpdateFirmware(0, 1, 1000, nullptr, DiscoveredBoard(0)).code, kFirmwareBadHeader);
    EXPECT_EQ(UpdateFirmware(0, 1, 1000, nullptr, DiscoveredBoard(0)).sent, ops::SendResult::Failed);
}

// A place above 3, and a flash handed no check, reach nothing: not confirmed, nothing written.
TEST_F(Firmware, ControllerAccessFailures)
{
    std::vector<uint8_t> image = Image(1000);
    EXPECT_EQ(UpdateFirmware(4, 1, 1000, image.data(), DiscoveredBoard(4)).code, kFirmwareNotConfirmed);
    EXPECT_EQ(UpdateFirmware(0, 1, 1000, image.data(), RecordCheck()).code, kFirmwareNotConfirmed);
    EXPECT_EQ(UpdateFirmware(0, 1, 1000, image.data(), RecordCheck()).sent, ops::SendResult::Refused);
    EXPECT_TRUE(sim::FlashEraseLog(Controller()).empty());
    EXPECT_EQ(emulator_->LowSectorWrites(kVolume), 0u);
}

// A board that cannot be reached is not confirmed: nothing is written, and the result says so
// (kFirmwareNotConfirmed), never that a flash went wrong, whether the check would pass anything
// or only the board itself.
TEST_F(Firmware, ABoardThatCannotBeReachedIsNotConfirmed)
{
    const RecordCheck passes = [](const KRC5X_CONTROLLER_INFO&, const CONTROLLER_PROPERTIES&) { return true; };
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"no mailbox sector recorded", [] { g_transport.mailboxTable.entries[0].mailboxLba = 0; }},
        {"no answer through the drive",
         [this] {
             sim::DriveFaults faults;
             faults.noAnswer = true;
             emulator_->SetFaults(kVolume, faults);
         }},
        {"the drive does not open",
         [this] {
             sim::DriveFaults faults;
             faults.doesNotOpen = true;
             emulator_->SetFaults(kVolume, faults);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool anyRecord : {false, true}) {
            std::vector<uint8_t> image = Image(1000);
            c.make();
            const int result = anyRecord ? UpdateFirmware(0, 1, 1000, image.data(), passes).code : Update(image);
            EXPECT_EQ(result, kFirmwareNotConfirmed);
            g_transport.mailboxTable.entries[0].mailboxLba = kMailbox;
            emulator_->SetFaults(kVolume, sim::DriveFaults{});
        }
    }
    EXPECT_EQ(sim::FlashEraseLog(emulator_->GetScenario().controllers[0]).size(), 0u);
}

TEST_F(Firmware, LostChannelIsKnockedOpen)
{
    emulator_->LoseChannel(kVolume);
    std::vector<uint8_t> image = Image(600);
    EXPECT_EQ(Update(image), kFirmwareOk);
    EXPECT_EQ(ReadBank(0, image.size()), image);
    EXPECT_EQ(emulator_->LowSectorWrites(kVolume), 0u);
}

// 1000 bytes: pieces of 256, 256, 256 and 232; 12 % after the first piece of one bank.
TEST_F(Firmware, ProgressOfAThousandByteImage)
{
    std::vector<uint8_t> image = Image(1000);
    std::vector<int> seen;
    ASSERT_EQ(ProbedUpdate(image, seen), kFirmwareOk);
    // One sleep after each programmed piece, before its share is counted.
    EXPECT_EQ(seen, (std::vector<int>{0, 12, 25, 38}));
    EXPECT_EQ(GetFirmwareProgress(), 100);
}

// The progress poller reads the value on its own thread while the update runs.
TEST_F(Firmware, ProgressReadFromAnotherThread)
{
    std::vector<uint8_t> image = Image(8 * 1024);
    std::atomic<bool> done{false};
    int result = -1;
    std::thread worker([&] {
        result = Update(image, 2);
        done = true;
    });
    int last = 0;
    bool rising = true;
    while (!done) {
        const int now = GetFirmwareProgress();
        rising = rising && now >= last && now <= 100;
        last = now;
    }
    worker.join();
    EXPECT_TRUE(rising);
    EXPECT_EQ(result, kFirmwareOk);
    EXPECT_EQ(GetFirmwareProgress(), 100);
}

TEST_F(Firmware, BankOrderFollowsTheChipType)
{
    for (uint8_t chip : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(chip));
        SetChip(chip);
        ModifyController([](sim::Controller& c) { c.extra["flash"].erase("eraseLog"); });
        std::vector<uint8_t> image = Image(700);
        ASSERT_EQ(Update(image, 2), kFirmwareOk);
        const std::vector<uint8_t> expected = chip == 0 ? std::vector<uint8_t>{1, 0} : std::vector<uint8_t>{0, 1};
        EXPECT_EQ(sim::FlashEraseLog(Controller()), expected);
        EXPECT_EQ(ReadBank(0, image.size()), image);
        EXPECT_EQ(ReadBank(1, image.size()), image);
        EXPECT_EQ(GetFirmwareProgress(), 100);
    }
}

// Flash counts other than 1 and 2 write two banks and still end at exactly 100 %.
TEST_F(Firmware, AnyOtherFlashCountWritesTwoBanks)
{
    for (uint8_t count : {0, 3, 255}) {
        SCOPED_TRACE(static_cast<int>(count));
        ModifyController([](sim::Controller& c) { c.extra["flash"].erase("eraseLog"); });
        std::vector<uint8_t> image = Image(512);
        ASSERT_EQ(Update(image, count), kFirmwareOk);
        EXPECT_EQ(sim::FlashEraseLog(Controller()).size(), 2u);
        EXPECT_EQ(GetFirmwareProgress(), 100);
    }
}

// With two banks and no usable chip type nothing is flashed: the bank holding the running
// firmware is unknown.
TEST_F(Firmware, UnknownChipTypeFlashesNothing)
{
    SetChip(5);
    std::vector<uint8_t> image = Image(512);
    EXPECT_EQ(Update(image, 2), kFirmwareNoAnswer);
    EXPECT_TRUE(sim::FlashEraseLog(Controller()).empty());

    SetChip(0);
    sim::DriveFaults faults;
    faults.status = 2;
    faults.statusClass = 1;
    faults.statusSub = 4;
    emulator_->SetFaults(kVolume, faults);
    EXPECT_EQ(Update(image, 2), kFirmwareNoAnswer);
    EXPECT_TRUE(sim::FlashEraseLog(Controller()).empty());
    // One bank needs no chip type.
    EXPECT_EQ(Update(image, 1), kFirmwareOk);
}

TEST_F(Firmware, InjectedFlashFaults)
{
    struct Case {
        const char* what;
        sim::FlashFaults faults;
        int code;
        size_t erases;
    };
    auto fault = [](int sim::FlashFaults::*kind, int count, int sim::FlashFaults::*after = nullptr, int skip = 0) {
        sim::FlashFaults f;
        f.*kind = count;
        if (after != nullptr)
            f.*after = skip;
        return f;
    };
    using F = sim::FlashFaults;
    const std::vector<Case> cases = {
        {"erase always", fault(&F::erase, -1), kFirmwareEraseFailed, 0},
        {"program always", fault(&F::program, -1), kFirmwareProgramFailed, 5},
        {"read always", fault(&F::read, -1), kFirmwareReadFailed, 5},
        {"verify always", fault(&F::verify, -1), kFirmwareVerifyFailed, 5},
        {"status once, after the first read", fault(&F::status, 1, &F::statusAfter, 1), kFirmwareOk, 2},
        {"erase once", fault(&F::erase, 1), kFirmwareOk, 1},
        {"program once, third page", fault(&F::program, 1, &F::programAfter, 2), kFirmwareOk, 2},
        {"verify once", fault(&F::verify, 1), kFirmwareOk, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::FlashSettings settings = sim::GetFlashSettings(Controller());
        settings.faults = c.faults;
        // A busy flash makes the status register be read again after the first poll.
        settings.eraseBusyMs = c.faults.status != 0 ? 1000 : 0;
        SetFlash(settings);
        ModifyController([](sim::Controller& ctl) { ctl.extra["flash"].erase("eraseLog"); });
        std::vector<uint8_t> image = Image(1000);
        std::vector<int> seen;
        EXPECT_EQ(ProbedUpdate(image, seen), c.code);
        EXPECT_EQ(sim::FlashEraseLog(Controller()).size(), c.erases);
        EXPECT_EQ(protocol::LoadLe32(&image[248]), 0x1234u);  // written whatever the flash did
        for (int percent : seen)
            EXPECT_LE(percent, 100);
        EXPECT_LE(GetFirmwareProgress(), 100);
        if (c.code == kFirmwareOk) {
            EXPECT_EQ(GetFirmwareProgress(), 100);
            EXPECT_EQ(ReadBank(0, image.size()), image);
        }
    }
}

// A retried bank starts its share of the progress again instead of counting it twice.
TEST_F(Firmware, ProgressRestartsOnARetry)
{
    SetFaults([] {
        sim::FlashFaults f;
        f.program = 1;
        f.programAfter = 2;
        return f;
    }());
    std::vector<uint8_t> image = Image(1000);
    std::vector<int> seen;
    ASSERT_EQ(ProbedUpdate(image, seen), kFirmwareOk);
    // Attempt 1: 0, 12, fails at the third piece (three tries of the exchange, 200 ms apart);
    // the 2 s pause still sees 25; attempt 2 starts again at 0.
    EXPECT_EQ(seen, (std::vector<int>{0, 12, 25, 25, 25, 25, 0, 12, 25, 38}));
    EXPECT_EQ(GetFirmwareProgress(), 100);
}

TEST_F(Firmware, StuckBusyAfterEraseEndsWithTen)
{
    sim::FlashSettings settings = sim::GetFlashSettings(Controller());
    settings.eraseBusyMs = 100u * 1000u * 1000u;
    SetFlash(settings);
    std::vector<uint8_t> image = Image(512);
    const uint64_t start = platform::MonotonicMs();
    EXPECT_EQ(Update(image), kFirmwareEraseFailed);
    // The first attempt polls 1001 times, 200 ms apart; the later erases find the flash busy.
    EXPECT_GE(platform::MonotonicMs() - start, 1001u * 200u);
    EXPECT_EQ(sim::FlashEraseLog(Controller()).size(), 1u);
}

TEST_F(Firmware, BusyTimesAreWaitedFor)
{
    sim::FlashSettings settings = sim::GetFlashSettings(Controller());
    settings.eraseBusyMs = 1500;
    settings.programBusyMs = 250;
    SetFlash(settings);
    std::vector<uint8_t> image = Image(1000);
    EXPECT_EQ(Update(image), kFirmwareOk);
    EXPECT_EQ(ReadBank(0, image.size()), image);
}

TEST_F(Firmware, ProductNameComparesAllThirtyTwoBytes)
{
    std::vector<uint8_t> image = Image(512);
    CONTROLLER_PROPERTIES properties = {};
    std::memcpy(properties.product, "KRC5X-R5", 8);
    std::memcpy(&image[96], properties.product, 32);
    EXPECT_TRUE(CompareFirmwareProductName(&properties, image.data()));
    image[96 + 20] = 'x';  // after the terminating zero
    EXPECT_FALSE(CompareFirmwareProductName(&properties, image.data()));
    EXPECT_FALSE(CompareFirmwareProductName(nullptr, image.data()));
}

}  // namespace
