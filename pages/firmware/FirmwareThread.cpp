#include "FirmwareThread.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "DeviceHold.h"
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
    const int result = FlashFile();
    // Handed over before it is reported: a program that ends through exit() before the GUI thread
    // has logged the result logs it from there.
    platform::HandOverFlashResult(ResultLine(result).toStdString(), result != kFirmwareOk);
    RequestOutcome outcome;
    outcome.result = result;
    if (result == kFirmwareOk) {
        outcome.kind = RequestOutcome::Kind::Sent;
    } else if (result == kFirmwareControllersChanged || result == kFirmwareBoardsUntold) {
        outcome.kind = RequestOutcome::Kind::Refused;
        outcome.refusal = RefusalText();
    }
    if (m_basis)
        outcome.board = m_basis->BoardNameNow(g_VXRaidAPI.CopyControllersNow());
    emit Finished(outcome);
}

QString FirmwareThread::ResultLine(int result) const
{
    if (!m_basis)
        return FirmwarePage::ResultLogLine(m_sentAt, result);
    return FirmwarePage::ResultLogLine(m_basis->BoardNameNow(g_VXRaidAPI.CopyControllersNow()), result);
}

int FirmwareThread::BoardNumberNow() const
{
    return m_basis ? m_basis->BoardNumberNow(g_VXRaidAPI.CopyControllersNow(), m_sentAt) : m_sentAt;
}

QString FirmwareThread::RefusalText() const
{
    return m_basis ? m_basis->RefusalText(g_VXRaidAPI.CopyControllersNow()) : ControllersChangedText();
}

int FirmwareThread::FlashFile()
{
    using firmwarefile::Status;
    firmwarefile::ImageFile file;
    if (file.Open(m_path) != Status::Ok)
        return kFirmwareFileNotOpened;
    const int64_t size = file.Size();
    if (file.CheckSize() != Status::Ok || (m_checkedSize >= 0 && size != m_checkedSize))
        return kFirmwareFileNotRead;
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (!image)
        return kFirmwareFileNotRead;
    if (file.ReadWhole(image.get()) != Status::Ok)
        return kFirmwareFileNotRead;
    file.Close();
    if (m_checkedProduct.size() == kFirmwareProductBytes &&
        std::memcmp(image.get() + kFirmwareProductOffset, m_checkedProduct.constData(), kFirmwareProductBytes) != 0)
        return kFirmwareFileNotRead;

    // The device is taken only with the image in memory, and given back right after the flash.
    CVXRaidAPI& api = g_VXRaidAPI;
    DeviceHold hold(api, [this] { return isInterruptionRequested() || platform::NewFlashesRefused(); });
    if (!hold.held())
        return kFirmwareRunStopped;
    // A poll or a rescan that held the device meanwhile may have put another board at the index:
    // the image goes only to the board it was confirmed for.
    if (isInterruptionRequested() || platform::NewFlashesRefused())
        return kFirmwareRunStopped;
    // No send without the board it was confirmed for.
    if (!m_basis)
        return kFirmwareControllersChanged;
    // The image follows its board to the place it has now, and goes nowhere when the board is no
    // longer the one the update was confirmed for.
    const ControllersNow now = api.CopyControllersNow();
    const int place = m_basis->HoldingPlace(now);
    if (place < 0)
        return m_basis->BoardPlaceNow(now) == kBoardUntold ? kFirmwareBoardsUntold : kFirmwareControllersChanged;
    m_sentAt = place;
    // The last poll may be seconds old: the board itself, as it answers through the drive the
    // image is written to, must still be the one the update was confirmed for.
    bool boardAnswered = false;
    const RecordCheck check = m_basis->SendCheck(now, boardAnswered);
    const int result = api.UpdateFirmware(place, m_flashNumber, static_cast<int>(size), image.get(), check);
    if (result == kFirmwareNotConfirmed) {
        api.BringModelToBoard(place, boardAnswered);
        return kFirmwareControllersChanged;
    }
    return result;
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
