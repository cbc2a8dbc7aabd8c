// The basic configuration page on a controller snapshot the test writes into the model: the
// page's boxes scripted, its worker's configure call recorded instead of reaching a device.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QWriteLocker>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "ConfigurationPage.h"
#include "DiskChart.h"
#include "VXRaidAPI.h"
#include "disk_map_records.h"
#include "page_dialogs_recorder.h"
#include "quillon_resources.h"

using diskmap_test::AddDisk;
using diskmap_test::AddSpare;
using diskmap_test::AddVolume;

// SetUp gives the block this full set of capabilities, so a test about missing levels has to
// narrow block.properties.capabilities itself.
inline constexpr uint32_t kAllLevels = kCapRaid0Raid1Large | kCapRaid10 | kCapRaid3Raid5 | kCapClone;

// One recorded configure call. The records are copied out of the caller's array, so a test can
// still read them after the call has returned.
struct SentRequest {
    int controller;
    int count;
    std::vector<RAID_VOLUME> records;
    int mode;
};

// Tests edit block, which is a private copy: the model sees an edit only after Publish or Refresh.
// Build does not publish, so disks added before it need a Publish first. Refresh, Choose, Apply
// and the readers dereference page and therefore need Build to have run.
class ConfigPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitQuillonResources();
        g_VXRaidAPI.SetConfiguring(false);
        g_VXRaidAPI.SetDeviceBusy(false);
        face = QPixmap(609, 391);
        face.fill(Qt::white);
        std::memset(static_cast<void*>(&block), 0, sizeof(block));
        // Set after the memset, which would otherwise wipe it along with the capabilities.
        block.controllerInfo.marker = kControllerMarker;
        block.properties.capabilities = kAllLevels;
        Publish(true);
    }
    void TearDown() override
    {
        // The worker's function captures this fixture and writes to sent and mutex. Both are
        // declared after page and so would be destroyed before it, which is why the worker is
        // stopped and the page released here. page is null when a test never called Build.
        if (page)
            page->worker().stopAndWait();
        page.reset();
        QWriteLocker lock(&snapshotLock);
        std::memset(static_cast<void*>(g_VXRaidAPI.controllerBlocks), 0, sizeof(g_VXRaidAPI.controllerBlocks));
        g_VXRaidAPI.nControllerCount = 0;
        g_VXRaidAPI.SetControllerPresent(false);
        g_VXRaidAPI.SetConfiguring(false);
    }
    // Writes the test's block as controller 0 of the model.
    void Publish(bool present)
    {
        QWriteLocker lock(&snapshotLock);
        std::memset(static_cast<void*>(g_VXRaidAPI.controllerBlocks), 0, sizeof(g_VXRaidAPI.controllerBlocks));
        g_VXRaidAPI.controllerBlocks[0] = block;
        // With present false the block is still copied into slot 0, but the count is 0 and the
        // presence flag is off.
        g_VXRaidAPI.nControllerCount = present ? 1 : 0;
        g_VXRaidAPI.SetControllerPresent(present);
    }
    void Build()
    {
        page = std::make_unique<ConfigurationPage>(&face, 0, nullptr);
        // Stands in for the device call. It keeps the controller, count, first list and mode, and
        // drops the two unnamed arguments. configureResult is read at call time, so set it before
        // Apply.
        page->worker().setConfigureFunction(
            [this](int c, int n, const RAID_VOLUME* list, int, const RAID_VOLUME*, int mode) {
                std::lock_guard<std::mutex> lock(mutex);
                sent.push_back({c, n, std::vector<RAID_VOLUME>(list, list + n), mode});
                return configureResult;
            });
        announced = std::make_unique<QSignalSpy>(page.get(), &ConfigurationPage::showProgressMessage);
        // The spy stores only the pointers the signal carries, so the pointees are copied here
        // during emission. A null pointer leaves the earlier copy in place.
        QObject::connect(page.get(), &ConfigurationPage::showProgressMessage, page.get(),
                         [this](RAID_VOLUME* create, int n, RAID_DELETEINFO* info) {
                             if (create != nullptr)
                                 announcedCreate = *create;
                             if (info != nullptr)
                                 announcedDelete = *info;
                             announcedCount = n;
                         });
    }
    // Publishes the block again and lets the page refresh from it.
    void Refresh(bool present = true)
    {
        Publish(present);
        page->slotRefreshGUIData();
    }
    void Choose(int level)
    {
        // A disabled radio could still be checked from code, hence the assertion. Its failure
        // leaves only Choose, and the test body carries on.
        ASSERT_TRUE(page->levelRadio(level)->isEnabled()) << level;
        page->levelRadio(level)->setChecked(true);
    }
    void TypePassword(const QString& text)
    {
        page->passwordLineEdit()->setText(text);
        // setText does not emit textEdited, so the signal a typing user would cause is sent by
        // hand.
        emit page->passwordLineEdit()->textEdited(text);
    }
    // Apply, then waits for the worker the request started.
    void Apply()
    {
        page->slotConfigureRaid();
        // Waiting comes first so that anything the worker queued for this thread is already there
        // when processEvents delivers it.
        page->worker().wait();
        QCoreApplication::processEvents();
    }
    std::vector<int> EnabledLevels() const
    {
        std::vector<int> out;
        for (int i = 0; i < ConfigurationPage::kLevelRadios; ++i)
            if (page->levelRadio(i)->isEnabled())
                out.push_back(i);
        return out;
    }
    std::vector<int> ShownLevels() const
    {
        std::vector<int> out;
        for (int i = 0; i < ConfigurationPage::kLevelRadios; ++i)
            if (!page->levelRadio(i)->isHidden())
                out.push_back(i);
        return out;
    }
    QString Cell(int row, int column) const
    {
        const QTableWidgetItem* item = page->table()->item(row, column);
        return item != nullptr ? item->text() : QStringLiteral("<none>");
    }
    // Charts are numbered five to a port: port 2, column 3 is chart 13.
    DiskChart* Chart(int port, int column) const { return page->diskChart(port * 5 + column); }
    // n blank disks of `capacity` on ports 0 to n-1.
    void FreeDisks(int n, uint32_t capacity = 30000)
    {
        for (int p = 0; p < n; ++p)
            AddDisk(block.controllerInfo, static_cast<uint8_t>(p), capacity);
    }

    QPixmap face;
    CONTROLLER_BLOCK block;
    PageDialogsRecorder boxes;
    std::unique_ptr<ConfigurationPage> page;
    std::unique_ptr<QSignalSpy> announced;
    RAID_VOLUME announcedCreate{};
    RAID_DELETEINFO announcedDelete{};
    int announcedCount = 0;
    std::mutex mutex;
    std::vector<SentRequest> sent;
    bool configureResult = true;
};
