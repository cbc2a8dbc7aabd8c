// Renders the firmware page before, during and after a flash against the emulator, and the RAID
// settings page, to PNG files in the folder given as the first argument (a look at them, not a
// test). The flash is held at its first pause past 40 % while the "during" picture is taken. An
// optional second argument names a translation ("ja", "zh_CN", "zh_TW") to show the pages in.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QReadLocker>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <cstring>

#include "FirmwarePage.h"
#include "RaidMiscSettingPage.h"
#include "SkinFonts.h"
#include "VXRaidAPI.h"
#include "flash_gate.h"
#include "page_dialogs_recorder.h"
#include "platform/clock.h"
#include "quillon_resources.h"
#include "sim/emulator.h"
#include "sim/sim_drive_provider.h"
#include "tests/support/firmware_image.h"
#include "transport/firmware.h"
#include "transport/module_state.h"
#include "transport/protocol_constants.h"

namespace {

void Pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InitQuillonResources();
    InstallFontSubstitutions();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    QTranslator translator;
    if (argc > 2 &&
        translator.load(QStringLiteral(":/translations/VXRaidMgr_%1.qm").arg(QString::fromLocal8Bit(argv[2]))))
        QCoreApplication::installTranslator(&translator);

    auto gate = std::make_shared<FlashGate>([] { return GetFirmwareProgress() >= 40; });
    platform::SetTimeSource(gate);
    ResetTransportState();
    g_VXRaidAPI.SetCommandSignature(protocol::kCommandSignature);
    auto emulator = std::make_shared<sim::Emulator>(sim::DefaultDemoScenario());
    sim::InstallEmulator(emulator);
    g_VXRaidAPI.SetControllerPresent(g_VXRaidAPI.RefreshAllControllers() > 0);

    QTemporaryDir dir;
    const sim::Controller c = emulator->GetScenario().controllers[0];
    std::vector<uint8_t> image = testsupport::FirmwareImage(16 * 1024, c.chipVersion, c.featureWord);
    {
        QReadLocker lock(&snapshotLock);
        std::memcpy(image.data() + kFirmwareProductOffset, g_VXRaidAPI.controllerBlocks[0].properties.product, 32);
    }
    const QString path = dir.filePath(QStringLiteral("KRC5X_fw_1024.bin"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
    file.close();

    PageDialogsRecorder dialogs;
    QPixmap background(QStringLiteral(":/Images/subpage_bg.bmp"));
    FirmwarePage page(&background, 0, nullptr);
    page.show();
    page.pathEdit()->setText(path);
    Pump(300);
    page.grab().save(out + QStringLiteral("/firmware_before.png"));

    page.slotUpdate();
    (void)gate->WaitUntilHeld();
    Pump(300);  // the poller's last value reaches the bar
    page.grab().save(out + QStringLiteral("/firmware_during.png"));
    gate->Open();
    for (int i = 0; i < 500 && g_VXRaidAPI.IsFirmwareUpdating(); ++i)
        Pump(10);
    Pump(200);
    page.grab().save(out + QStringLiteral("/firmware_after.png"));
    if (!dialogs.boxes.empty())
        std::printf("result box: %s\n", qPrintable(dialogs.boxes.back().text));

    RaidMiscSettingPage settings(&background, 0, 0, nullptr);
    settings.show();
    Pump(300);
    settings.grab().save(out + QStringLiteral("/raid_settings.png"));
    settings.slotUpdateSelectedInfo(QByteArray("\x01\x00\x7f\x7f\x7f\x7f", 6));
    Pump(100);
    settings.grab().save(out + QStringLiteral("/raid_settings_none.png"));

    page.poller().wait();
    page.worker().wait();
    platform::SetDriveProvider(nullptr);
    platform::SetTimeSource(nullptr);
    return 0;
}
