#include "FirmwareThread.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "DeviceHold.h"
#include "RequestRunner.h"
#include "FirmwareImageFile.h"
#include "FirmwarePage.h"
#include "VXRaidAPI.h"
#include "platform/clock.h"
#include "platform/manager_presence.h"
#include "transport/firmware.h"

// ---- FirmwareThread -------------------------------------------------------------------------

FirmwareThread::FirmwareThread(QObject* parent) : QThread(parent) {}

FirmwareThread::~FirmwareThread()
{
    requestInterruption();
    wait();
}

void FirmwareThread::setParameters(const QString& path, unsigned char controllerIndex, unsigned char flashNumber)
{
    m_path = path;
    m_controller = controllerIndex;
    m_flashNumber = flashNumber;
    m_checkedSize = -1;
    m_checkedProduct.clear();
    m_basis.reset();
    m_sentAt = controllerIndex;
    m_refusal = ControllersChangedText();
}

void FirmwareThread::setBasis(const RequestBasis& basis)
{
    m_basis = basis;
}

void FirmwareThread::setCheckedImage(qint64 size, const QByteArray& product)
{
    m_checkedSize = size;
    m_checkedProduct = product;
}

void FirmwareThread::run()
{
    RequestOutcome outcome = FlashFile();
    // Handed over before it is reported: a program that ends through exit() before the GUI thread
    // has logged the result logs it from there.
    platform::HandOverFlashResult(ResultLine(outcome.result).toStdString(), outcome.result != kFirmwareOk);
    emit Finished(outcome);
}

QString FirmwareThread::ResultLine(int result) const
{
    if (!m_basis)
        return FirmwarePage::ResultLogLine(m_sentAt, result);
    return FirmwarePage::ResultLogLine(BoardNameNow(), result);
}

QString FirmwareThread::BoardNameNow() const
{
    return m_basis ? m_basis->BoardNameNow(g_VXRaidAPI.CopyControllersNow()) : QString();
}

int FirmwareThread::BoardNumberNow() const
{
    return m_basis ? m_basis->BoardNumberNow(g_VXRaidAPI.CopyControllersNow(), m_sentAt) : m_sentAt;
}

QString FirmwareThread::RefusalText() const
{
    return m_refusal;
}

RequestOutcome FirmwareThread::FlashFile()
{
    using firmwarefile::Status;
    CVXRaidAPI& api = g_VXRaidAPI;
    // Ends before the device is waited for: the file could not be used.
    const auto fileFailure = [this, &api](int code) {
        RequestOutcome outcome;
        outcome.kind = RequestOutcome::Kind::Failed;
        outcome.result = code;
        if (m_basis)
            outcome.board = m_basis->BoardNameNow(api.CopyControllersNow());
        return outcome;
    };
    firmwarefile::ImageFile file;
    if (file.Open(m_path) != Status::Ok)
        return fileFailure(kFirmwareFileNotOpened);
    const int64_t size = file.Size();
    if (file.CheckSize() != Status::Ok || (m_checkedSize >= 0 && size != m_checkedSize))
        return fileFailure(kFirmwareFileNotRead);
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (!image)
        return fileFailure(kFirmwareFileNotRead);
    if (file.ReadWhole(image.get()) != Status::Ok)
        return fileFailure(kFirmwareFileNotRead);
    file.Close();
    if (m_checkedProduct.size() == kFirmwareProductBytes &&
        std::memcmp(image.get() + kFirmwareProductOffset, m_checkedProduct.constData(), kFirmwareProductBytes) != 0)
        return fileFailure(kFirmwareFileNotRead);

    // The device is taken only with the image in memory, and given back right after the flash.
    // The image follows its board to the place it has now, and goes nowhere when the board is no
    // longer the one the update was confirmed for, as it answers through the drive the image is
    // written to.
    int result = kFirmwareControllersChanged;
    RequestRun run;
    run.stop = [this] { return isInterruptionRequested() || platform::NewFlashesRefused(); };
    run.send = [&](int place, const RecordCheck& check) {
        m_sentAt = place;
        // The verdict is the flash's own; its code tells the page's texts which step it was.
        const FlashResult flash = api.UpdateFirmware(place, m_flashNumber, static_cast<int>(size), image.get(), check);
        result = flash.code;
        return flash.sent;
    };
    ModelRequestDevice device(api);
    RequestOutcome outcome = RunRequest(device, m_basis ? &*m_basis : nullptr, run);
    if (outcome.stopped)
        result = kFirmwareRunStopped;
    else if (outcome.refused())
        result = outcome.untold ? kFirmwareBoardsUntold : kFirmwareControllersChanged;
    outcome.result = result;
    if (outcome.refused())
        m_refusal = outcome.refusal;
    return outcome;
}

// ---- FirmwareUpdateProgressThread -------------------------------------------------------------

FirmwareUpdateProgressThread::FirmwareUpdateProgressThread(QObject* parent) : QThread(parent) {}

FirmwareUpdateProgressThread::~FirmwareUpdateProgressThread()
{
    requestInterruption();
    wait();
}

void FirmwareUpdateProgressThread::setParameters(unsigned char controllerIndex)
{
    m_controller = controllerIndex;
}

void FirmwareUpdateProgressThread::setProgressSource(ProgressSource source)
{
    m_source = std::move(source);
}

int FirmwareUpdateProgressThread::Read() const
{
    return m_source ? m_source() : g_VXRaidAPI.GetFirmwareProgress(m_controller);
}

bool FirmwareUpdateProgressThread::Wait(unsigned ms) const
{
    while (ms > 0) {
        if (isInterruptionRequested())
            return false;
        const unsigned slice = std::min(ms, kSliceMs);
        platform::SleepMs(slice);
        ms -= slice;
    }
    return !isInterruptionRequested();
}

void FirmwareUpdateProgressThread::run()
{
    int p = Read();
    // 100 at the start is the end value of an earlier update: wait for the new flash to reset it.
    for (int waits = 0; p >= 100 && waits < kStaleWaits; ++waits) {
        if (!Wait(kStaleWaitMs))
            return;
        p = Read();
    }
    if (isInterruptionRequested())
        return;
    if (p > 0)
        emit StatusChanged(p);
    for (;;) {
        const int c = Read();
        if (c > p) {
            p = c;
            emit StatusChanged(p);
        }
        if (c >= 100 || !Wait(kPollMs))
            return;
    }
}
