// Shows the SMART window of a healthy and of a failing disk, the hardware monitor window with a fan
// alarm and both detail pages, saves each as a PNG into the folder given as the first argument,
// and quits after the number of milliseconds given as the second (default 1500) so that a
// screenshot of the screen can be taken; a third names a translation to show.
#include "RaidDiskAdvPage.h"
#include "SkinFonts.h"
#include "SmartInfoWindow.h"
#include "SysInfoPage.h"
#include "SystemInfoWindow.h"
#include "VXRaidAPI.h"
#include "detail_fixture.h"
#include "quillon_resources.h"
#include "skin_test_util.h"

#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QPainter>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <QWriteLocker>

namespace {


void HealthyDisk(CONTROLLER_BLOCK& block, int port)
{
    SetModel(block, port, "ST2000DM008-2FR102");
    SetSmart(block, port, {{1, 117, 99, 6}, {3, 97, 97, 0}, {4, 100, 100, 20}, {5, 100, 100, 10}, {7, 80, 60, 30},
                           {9, 91, 91, 0}, {10, 100, 100, 97}, {12, 100, 100, 20}, {190, 62, 55, 45},
                           {194, 38, 45, 0}, {195, 117, 99, 0}, {197, 100, 100, 0}, {198, 100, 100, 0},
                           {199, 200, 200, 0}, {183, 100, 100, 0}});
}

void FailingDisk(CONTROLLER_BLOCK& block, int port)
{
    SetModel(block, port, "Corvane CV1000-<old> & tired");
    SetSmart(block, port, {{1, 51, 1, 51}, {3, 150, 140, 21}, {5, 3, 3, 140}, {9, 12, 12, 0},
                           {194, 253, 253, 0}, {197, 1, 1, 0}, {198, 1, 1, 0}, {200, 1, 1, 51}});
}

}  // namespace

int main(int argc, char** argv)
{
    InitQuillonResources();
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const int ms = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1500;
    QDir().mkpath(out);
    // An optional third argument names a translation ("ja", "zh_CN", "zh_TW") to look at.
    QTranslator translator;
    if (argc > 3 && translator.load(QStringLiteral(":/translations/VXRaidMgr_%1.qm").arg(QString::fromLocal8Bit(argv[3]))))
        QCoreApplication::installTranslator(&translator);

    QWidget owner;
    static CONTROLLER_BLOCK block{};
    HealthyDisk(block, 0);
    FailingDisk(block, 1);

    auto* healthy = new SmartInfoWindow(&owner);
    healthy->slotUpdateSmartInfo(&block, 0);
    healthy->move(10, 10);
    healthy->show();
    SaveShapedWindow(healthy, QDir(out).filePath(QStringLiteral("smart_healthy.png")));

    auto* failing = new SmartInfoWindow(&owner);
    failing->slotUpdateSmartInfo(&block, 1);
    failing->move(560, 10);
    failing->show();
    SaveShapedWindow(failing, QDir(out).filePath(QStringLiteral("smart_failing.png")));

    HW_MONITOR_INFO table[4] = {};
    table[0] = MonitorRecord(kMonitorFanAlarm | kMonitorVoltageAlarm, 52, 0x08, 0x0E, 0, 3312, 5040, 10650, 0);
    auto* monitor = new SystemInfoWindow(&owner);
    monitor->slotUpdateSystemInfo(table, 0);
    monitor->move(10, 420);
    monitor->show();
    SaveShapedWindow(monitor, QDir(out).filePath(QStringLiteral("monitor_fan_alarm.png")));

    // The two pages over a model snapshot: a mirror with a spare and a free disk.
    {
        QWriteLocker lock(&snapshotLock);
        CONTROLLER_BLOCK& b = VXRaidAPI().controllerBlocks[0];
        MirrorController(b);
        AddDisk(b, 2, kPortStateInVolume, "SPARE-C", 2);
        MakeSpare(b, 2, 0, false);
        AddDisk(b, 3, kPortStateFree, "FREE-D", 3, 4);
        HealthyDisk(b, 1);
        SetModel(b, 1, "DISK-B");
        VXRaidAPI().hwMonitorTable[0] = table[0];
        VXRaidAPI().controllerCount = 1;
        VXRaidAPI().SetControllerPresent(true);
    }
    static QPixmap background(QStringLiteral(":/Images/subpage_bg.bmp"));
    auto* sysPage = new SysInfoPage(&background, 0, nullptr);
    sysPage->move(560, 420);
    sysPage->show();
    SaveShapedWindow(sysPage, QDir(out).filePath(QStringLiteral("monitor_page.png")));
    auto* advPage = new RaidDiskAdvPage(&background, 0, 0, nullptr);
    advPage->slotUpdateSelectedInfo(detailtree::MakeKey(detailtree::ITEM_MEMBER_DISK, 0, 0, 1, 0, 1));
    advPage->move(660, 30);
    advPage->show();
    SaveShapedWindow(advPage, QDir(out).filePath(QStringLiteral("advanced_page.png")));

    // exit(), not quit(): quit() first asks every window to close, and the detail windows refuse.
    QTimer::singleShot(ms, &app, [] { QCoreApplication::exit(0); });
    const int rc = QApplication::exec();
    delete sysPage;
    delete advPage;
    return rc;
}
