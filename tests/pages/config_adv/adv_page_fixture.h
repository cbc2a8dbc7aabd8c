// A page over hand-built controller records in the model, with its boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPixmap>
#include <QRadioButton>
#include <QWriteLocker>

#include <cstring>
#include <memory>

#include "ConfigurationAdvPage.h"
#include "DiskChart.h"
#include "VXRaidAPI.h"
#include "adv_fixture.h"
#include "page_dialogs_recorder.h"

namespace advtest {

class AdvPageTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        page_.reset();
        Install(nullptr, 0);
        g_VXRaidAPI.SetConfiguring(false);
    }

    // Puts `block` (or nothing) into the model as controller 0 and builds the page.
    static void Install(const CONTROLLER_BLOCK* block, int count)
    {
        QWriteLocker lock(&snapshotLock);
        std::memset(static_cast<void*>(g_VXRaidAPI.controllerBlocks), 0, sizeof(g_VXRaidAPI.controllerBlocks));
        if (block != nullptr)
            g_VXRaidAPI.controllerBlocks[0] = *block;
        g_VXRaidAPI.controllerCount = count;
        g_VXRaidAPI.SetControllerPresent(count > 0);
    }
    ConfigurationAdvPage& Build(const CONTROLLER_BLOCK* block, unsigned char controller = 0)
    {
        Install(block, block != nullptr ? 1 : 0);
        page_ = std::make_unique<ConfigurationAdvPage>(&background_, controller, nullptr);
        return *page_;
    }
    ConfigurationAdvPage& page() { return *page_; }

    // The user's clicks.
    void Tick(int port, bool on = true) { page().diskCheckBox(port)->setChecked(on); }
    void ChooseLevel(int level) { page().levelRadio(level)->setChecked(true); }
    void TickVolume(int slot, bool on = true) { page().deleteCheckBox(slot)->setChecked(on); }

    // No chart that shows lies above the first line of the map.
    void ExpectNoChartAboveTheMap()
    {
        for (int id = 0; id < 25; ++id) {
            const DiskChart* c = page().diskChart(id);
            if (!c->isHidden()) {
                EXPECT_GE(c->y(), 118) << "chart " << id;
            }
        }
    }

    // The last box shown (an empty one when none was).
    const PageDialogsRecorder::Box& LastBox() const
    {
        static const PageDialogsRecorder::Box none{};
        return boxes_.boxes.empty() ? none : boxes_.boxes.back();
    }

    QPixmap background_{609, 391};
    PageDialogsRecorder boxes_;
    std::unique_ptr<ConfigurationAdvPage> page_;
};

}  // namespace advtest
