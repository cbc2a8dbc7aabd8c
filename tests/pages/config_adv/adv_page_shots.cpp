// Shows the advanced configuration page over a hand-built controller (two volumes, free space on
// every disk), first in create mode with three disks ticked (the size controls on the first member
// as the ticks leave them, then on the last one), then in
// delete mode with both volumes ticked, then with the size controls open over 1 TB disks and over
// the largest disks a record can describe; saves each view as a PNG into the folder given as the
// first argument and waits the milliseconds given as the second (default 1500) after each, so
// that a screenshot of the screen can be taken. An optional third argument names a translation
// ("ja", "zh_CN", "zh_TW") to show the page in.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QRadioButton>
#include <QTimer>
#include <QTranslator>
#include <QWriteLocker>

#include "ConfigurationAdvPage.h"
#include "SkinFonts.h"
#include "VXRaidAPI.h"
#include "adv_fixture.h"
#include "quillon_resources.h"

namespace {

CONTROLLER_BLOCK ShotController()
{
    using namespace advtest;
    CONTROLLER_BLOCK b = EmptyBlock();
    b.properties.capabilities = 0x8F;
    KRC5X_CONTROLLER_INFO& info = b.controllerInfo;
    const uint32_t caps[5] = {2000, 2000, 1500, 1500, 3000};
    for (int p = 0; p < 5; ++p)
        FreeDisk(info, p, caps[p], p < 2 ? "Corvane CV2000-5K9" : "Halvern HV1500");
    RAID_PORT& mirror = Volume(info, 0, 1, "Mirror");
    mirror.capacity = 800;
    mirror.volumeFlag0 = 1;
    Member(info, 0, 0, 0, 0, 0, 800);
    Member(info, 0, 1, 1, 0, 0, 800);
    RAID_PORT& stripe = Volume(info, 1, 0, "Stripe");
    stripe.capacity = 1600;
    stripe.volumeFlag0 = 1;
    Member(info, 1, 0, 2, 1, 700, 800);
    Member(info, 1, 1, 3, 1, 700, 800);
    return b;
}

void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    InitQuillonResources();
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const int pause = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1500;
    QTranslator translator;
    if (argc > 3 &&
        translator.load(QStringLiteral(":/translations/VXRaidMgr_%1.qm").arg(QString::fromLocal8Bit(argv[3]))))
        QCoreApplication::installTranslator(&translator);

    {
        QWriteLocker lock(&snapshotLock);
        g_VXRaidAPI.controllerBlocks[0] = ShotController();
        g_VXRaidAPI.controllerCount = 1;
    }
    g_VXRaidAPI.SetControllerPresent(true);

    QPixmap background(QStringLiteral(":/Images/subpage_bg.bmp"));
    ConfigurationAdvPage page(&background, 0, nullptr);
    page.move(0, 0);
    page.show();

    page.levelRadio(5)->setChecked(true);
    page.diskCheckBox(0)->setChecked(true);
    page.diskCheckBox(2)->setChecked(true);
    page.diskCheckBox(4)->setChecked(true);
    // As the ticks leave it: the size controls on the first member, showing its size.
    Wait(pause);
    page.grab().save(out + QStringLiteral("/adv_create_ticked.png"));
    page.slotShowSlider(4 * 5 + 1);
    Wait(pause);
    page.grab().save(out + QStringLiteral("/adv_create.png"));

    page.deleteRadio()->setChecked(true);
    page.deleteCheckBox(0)->setChecked(true);
    page.deleteCheckBox(1)->setChecked(true);
    Wait(pause);
    page.grab().save(out + QStringLiteral("/adv_delete.png"));

    // The size controls over two disks of one size: a 1 TB disk ("931.28 GB") and the largest
    // capacity a disk record can carry ("134217727.94 GB", the widest value the spin box takes).
    const struct {
        uint32_t capacity;
        const char* file;
    } sized[] = {{29802, "/adv_size_931.png"}, {0xFFFFFFFFu, "/adv_size_widest.png"}};
    for (const auto& view : sized) {
        CONTROLLER_BLOCK b = advtest::EmptyBlock();
        b.properties.capabilities = 0x8F;
        for (int p = 0; p < 2; ++p)
            advtest::FreeDisk(b.controllerInfo, p, view.capacity, "Corvane CV1000-7T2");
        {
            QWriteLocker lock(&snapshotLock);
            g_VXRaidAPI.controllerBlocks[0] = b;
        }
        page.slotRefreshGUIData();
        page.createRadio()->setChecked(true);
        page.levelRadio(0)->setChecked(true);
        page.diskCheckBox(0)->setChecked(true);
        page.diskCheckBox(1)->setChecked(true);
        page.slotShowSlider(1);
        Wait(pause);
        page.grab().save(out + QLatin1String(view.file));
    }

    // One volume listed and a second one planned: the planned row is scrolled into view.
    {
        CONTROLLER_BLOCK b = advtest::EmptyBlock();
        b.properties.capabilities = 0x8F;
        KRC5X_CONTROLLER_INFO& info = b.controllerInfo;
        for (int p = 0; p < 5; ++p)
            advtest::FreeDisk(info, p, 59604, "Corvane CV2000-5K9");
        RAID_PORT& mirror = advtest::Volume(info, 0, 1, "Mirror of the system disks");
        mirror.capacity = 59603;
        mirror.volumeFlag0 = 1;
        advtest::Member(info, 0, 0, 0, 0, 0, 59603);
        advtest::Member(info, 0, 1, 1, 0, 0, 59603);
        {
            QWriteLocker lock(&snapshotLock);
            g_VXRaidAPI.controllerBlocks[0] = b;
        }
        page.slotRefreshGUIData();
        page.createRadio()->setChecked(true);
        page.levelRadio(0)->setChecked(true);
        page.diskCheckBox(2)->setChecked(true);
        page.diskCheckBox(3)->setChecked(true);
        Wait(pause);
        page.grab().save(out + QStringLiteral("/adv_planned_second.png"));
    }
    return 0;
}
