// Renders both configuration pages before and after each refused request, with the box the user
// then sees, into PNG files in the folder given as the first argument (an optional second argument
// names the language: ja, zh_CN, zh_TW). The refused cases: the controllers changed while the
// question was open (a disk added under the basic page's create question, the volume gone under
// the advanced page's delete question), and an advanced delete that would leave out a ticked
// volume none of whose disks is present. Not a test; run it under Xvfb to look at the pages.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QRadioButton>
#include <QTranslator>
#include <QWriteLocker>

#include <cstdio>
#include <cstring>

#include "ConfigurationAdvPage.h"
#include "ConfigurationPage.h"
#include "SkinFonts.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"
#include "disk_map_records.h"
#include "page_dialogs_recorder.h"
#include "widget_shots.h"
#include "quillon_resources.h"

namespace {

using diskmap_test::AddDisk;
using diskmap_test::AddVolume;

// The last box as the on-screen seam would show it.
void SaveBox(const PageDialogsRecorder& boxes, const QDir& dir, const QString& name)
{
    if (boxes.boxes.empty())
        return;
    const PageDialogsRecorder::Box& b = boxes.boxes.back();
    QMessageBox box(b.icon, b.title, b.text, b.buttons);
    box.show();
    shots::Save(&box, dir, name);
}

CONTROLLER_BLOCK Block(bool lostVolume)
{
    CONTROLLER_BLOCK b;
    std::memset(static_cast<void*>(&b), 0, sizeof(b));
    b.controllerInfo.marker = kControllerMarker;
    b.controllerInfo.serialNumber = 0x1111;
    b.properties.capabilities = kCapRaid0Raid1Large | kCapRaid10 | kCapRaid3Raid5 | kCapClone;
    for (uint8_t p = 0; p < 4; ++p)
        AddDisk(b.controllerInfo, p, 29800);
    AddVolume(b.controllerInfo, 0, "Keep", 1, 1, {{2, 0, 0, 20000}, {3, 0, 0, 20000}}, 20000);
    if (lostVolume) {
        RAID_PORT& lost = AddVolume(b.controllerInfo, 1, "Lost", 0, 2, {{4, 0, 0, 1000}, {4, 1, 1000, 1000}}, 2000);
        lost.members[0].present = 0;
        lost.members[1].present = 0;
        std::memset(&b.controllerInfo.disks[4], 0, sizeof(DISK_INFO));
    }
    return b;
}

void Publish(const CONTROLLER_BLOCK& b)
{
    QWriteLocker lock(&snapshotLock);
    std::memset(static_cast<void*>(g_VXRaidAPI.controllerBlocks), 0, sizeof(g_VXRaidAPI.controllerBlocks));
    g_VXRaidAPI.controllerBlocks[0] = b;
    g_VXRaidAPI.nControllerCount = 1;
    g_VXRaidAPI.SetControllerPresent(true);
}

}  // namespace

int main(int argc, char** argv)
{
    InitQuillonResources();
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    QDir().mkpath(out.path());
    QTranslator translator;
    if (argc > 2 &&
        translator.load(QStringLiteral(":/translations/VXRaidMgr_%1.qm").arg(QString::fromLocal8Bit(argv[2]))))
        QCoreApplication::installTranslator(&translator);
    QPixmap face(QStringLiteral(":/Images/subpage_bg.bmp"));
    PageDialogsRecorder boxes;
    int status = 0;

    // Basic page: a disk comes while the create question is open.
    {
        Publish(Block(false));
        ConfigurationPage page(&face, 0, nullptr);
        page.resize(face.size());
        page.worker().setConfigureFunction(
            [](int, int, const RAID_VOLUME*, int, const RAID_VOLUME*, int) { return true; });
        page.show();
        page.levelRadio(0)->setChecked(true);
        shots::Save(&page, out, QStringLiteral("refused_1_basic_before.png"));
        boxes.answers = {QMessageBox::Yes};
        boxes.whileAsking = [&](const PageDialogsRecorder::Box&) {
            CONTROLLER_BLOCK b = Block(false);
            AddDisk(b.controllerInfo, 4, 29800, "New disk");
            Publish(b);
            page.slotRefreshGUIData();
        };
        page.slotConfigureRaid();
        boxes.whileAsking = nullptr;
        shots::Save(&page, out, QStringLiteral("refused_2_basic_after.png"));
        SaveBox(boxes, out, QStringLiteral("refused_3_basic_box.png"));
        status |= page.worker().isRunning() ? 1 : 0;
    }
    // Advanced page: the ticked volume is gone while the delete question is open.
    {
        Publish(Block(false));
        ConfigurationAdvPage page(&face, 0, nullptr);
        page.resize(face.size());
        page.show();
        page.deleteRadio()->setChecked(true);
        page.deleteCheckBox(0)->setChecked(true);
        shots::Save(&page, out, QStringLiteral("refused_4_advanced_before.png"));
        boxes.answers = {QMessageBox::Yes};
        boxes.whileAsking = [&](const PageDialogsRecorder::Box&) {
            CONTROLLER_BLOCK b = Block(false);
            std::memset(&b.controllerInfo.volumes[0], 0, sizeof(RAID_PORT));
            for (uint8_t p : {2, 3})
                AddDisk(b.controllerInfo, p, 29800);
            Publish(b);
            page.slotRefreshGUIData();
        };
        page.slotConfigureRaid();
        boxes.whileAsking = nullptr;
        shots::Save(&page, out, QStringLiteral("refused_5_advanced_after.png"));
        SaveBox(boxes, out, QStringLiteral("refused_6_advanced_box.png"));
    }
    // Advanced page: a delete that would leave out a volume none of whose disks is present.
    {
        Publish(Block(true));
        ConfigurationAdvPage page(&face, 0, nullptr);
        page.resize(face.size());
        page.show();
        page.deleteRadio()->setChecked(true);
        page.deleteCheckBox(0)->setChecked(true);
        page.deleteCheckBox(1)->setChecked(true);
        shots::Save(&page, out, QStringLiteral("refused_7_lost_before.png"));
        page.slotConfigureRaid();
        shots::Save(&page, out, QStringLiteral("refused_8_lost_after.png"));
        SaveBox(boxes, out, QStringLiteral("refused_9_lost_box.png"));
    }
    // Basic page: DELETE ALL RAID names what goes and what stays.
    {
        Publish(Block(true));
        ConfigurationPage page(&face, 0, nullptr);
        page.resize(face.size());
        page.show();
        page.levelRadio(ConfigurationPage::kDeleteAll)->setChecked(true);
        boxes.answers = {QMessageBox::No};
        page.slotConfigureRaid();
        SaveBox(boxes, out, QStringLiteral("refused_10_delete_all_question.png"));
    }
    return status;
}
