// The firmware and RAID settings pages' tests: the in-process emulator as the drive backend,
// virtual time, a program folder of its own, the model scanned once, and the scripted dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QReadLocker>
#include <QWriteLocker>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "VXRaidAPI.h"
#include "page_dialogs_recorder.h"
#include "platform/clock.h"
#include "platform/manager_presence.h"
#include "sim/emulator.h"
#include "sim/operations.h"
#include "sim/scenario.h"
#include "sim/sim_drive_provider.h"
#include "tests/support/firmware_image.h"
#include "tests/support/send_time_changes.h"
#include "transport/firmware.h"
#include "transport/module_state.h"
#include "transport/protocol_constants.h"

class FirmwarePagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        platform::SetManagerRuntimeFolder(dir_.filePath(QStringLiteral("run")).toStdString());
        platform::RefuseNewFlashes(false);
        ResetTransportState();
        CVXRaidAPI& api = g_VXRaidAPI;
        api.SetDeviceBusy(false);
        api.SetFirmwareUpdating(false);
        api.SetMiscSettingApplying(false);
        api.SetAppDir(dir_.path());
        api.SetCommandSignature(protocol::kCommandSignature);
    }

    void TearDown() override
    {
        platform::SetDriveProvider(nullptr);
        platform::SetManagerRuntimeFolder("");
        platform::RefuseNewFlashes(false);
        g_VXRaidAPI.SetDeviceBusy(false);
        g_VXRaidAPI.SetFirmwareUpdating(false);
        g_VXRaidAPI.SetMiscSettingApplying(false);
    }

    void StartEmulator(sim::Scenario scenario = sim::DefaultDemoScenario())
    {
        emulator_ = std::make_shared<sim::Emulator>(std::move(scenario));
        sim::InstallEmulator(emulator_);
        const int found = g_VXRaidAPI.RefreshAllControllers();
        g_VXRaidAPI.SetControllerPresent(found > 0);
    }

    static CONTROLLER_BLOCK ModelBlock(int controller)
    {
        QReadLocker lock(&snapshotLock);
        return g_VXRaidAPI.controllerBlocks[controller];
    }

    // The model's first two controller blocks: put back to `blocks`, or changed by `edit` (as a
    // poll that publishes what it found).
    static void SetModelBlocks(const CONTROLLER_BLOCK (&blocks)[2])
    {
        QWriteLocker lock(&snapshotLock);
        g_VXRaidAPI.controllerBlocks[0] = blocks[0];
        g_VXRaidAPI.controllerBlocks[1] = blocks[1];
    }
    static void EditModelBlocks(const std::function<void(CONTROLLER_BLOCK* blocks)>& edit)
    {
        QWriteLocker lock(&snapshotLock);
        edit(g_VXRaidAPI.controllerBlocks);
    }

    // A valid image for controller `controller` of the emulator, with its product name.
    std::vector<uint8_t> ImageFor(int controller, size_t size)
    {
        const sim::Scenario s = emulator_->GetScenario();
        std::vector<uint8_t> image = testsupport::FirmwareImage(size, s.controllers[controller].chipVersion,
                                                                s.controllers[controller].featureWord);
        const CONTROLLER_BLOCK block = ModelBlock(controller);
        std::memcpy(image.data() + kFirmwareProductOffset, block.properties.product, kFirmwareProductBytes);
        return image;
    }

    QString WriteFile(const QString& name, const std::vector<uint8_t>& bytes)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    // A valid image for controller 0 grown to `size` bytes by a resize, so nothing is written
    // past its head (a sparse file).
    QString LargeFile(const QString& name, int64_t size)
    {
        const QString path = WriteFile(name, ImageFor(0, 1000));
        EXPECT_TRUE(QFile::resize(path, size));
        return path;
    }

    void SetFlashFaults(int controller, const sim::FlashFaults& faults)
    {
        emulator_->ModifyScenario([&](sim::Scenario& s) {
            sim::FlashSettings settings = sim::GetFlashSettings(s.controllers[controller]);
            settings.faults = faults;
            sim::SetFlashSettings(s.controllers[controller], settings);
        });
    }

    // Makes `change` in the emulator while the test holds the device-busy flag (a worker waits
    // for it), with the monitor's rescan after it when the change asks for one, then gives the
    // flag back.
    void ChangeAndRelease(const sendtime::WorldChange& change)
    {
        std::string error;
        EXPECT_TRUE(sim::ApplyChange(*emulator_, change.apply, &error)) << error;
        if (change.rescan) {
            EXPECT_GT(sendtime::MonitorRescan(), 1);
        }
        g_VXRaidAPI.SetDeviceBusy(false);
    }

    // The whole event log as it is on disk.
    static QString ReadEventLogText()
    {
        QFile file(g_VXRaidAPI.EventLogPath());
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }

    size_t Erases(int controller) const
    {
        return sim::FlashEraseLog(emulator_->GetScenario().controllers[controller]).size();
    }

    platform::ScopedVirtualTime time_;
    QTemporaryDir dir_;
    std::shared_ptr<sim::Emulator> emulator_;
    PageDialogsRecorder dialogs_;
};
