// The two threads of a firmware update. FirmwareThread reads the image file whole, then hands the
// flash to the request runner (RunRequest: the device, the board the update was confirmed for
// wherever the model lists it now, the send-time check), whose send step has the model flash the
// image there; FirmwareUpdateProgressThread
// follows the flashing progress meanwhile. Neither touches a widget: both report through their
// signals only. Both stop cooperatively (requestInterruption, then wait); every wait of theirs
// goes through the platform clock in short slices, so a stop takes effect within one slice.
#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <functional>
#include <optional>

#include "RequestBasis.h"
#include "RequestOutcome.h"

// Result codes the worker adds to those of the flashing (0 success, positive failures).
inline constexpr int kFirmwareFileNotOpened = -3;
inline constexpr int kFirmwareFileNotRead = -4;
// Stopped before the flash began (the page went away, or the program is ending).
inline constexpr int kFirmwareRunStopped = -5;
// Not flashed: once the worker held the device, the board the update was confirmed for was not
// listed in the model's state, or did not answer as itself through its drive (another board, no
// answer, a drive that does not open, or its firmware texts changed). Nothing was written.
inline constexpr int kFirmwareControllersChanged = -6;
// Not flashed: another board listed reports the same serial number and product and nothing else
// tells the two apart, so it is not known which one the update was confirmed for.
inline constexpr int kFirmwareBoardsUntold = -7;

class FirmwareThread : public QThread {
    Q_OBJECT
public:
    explicit FirmwareThread(QObject* parent = nullptr);
    // Stops a wait for the device and waits for the run to end (a flash that began is finished).
    ~FirmwareThread() override;

    void setParameters(const QString& path, unsigned char controllerIndex, unsigned char flashNumber);
    // What the page checked of the file: its size and the 32 product bytes at offset 96. The run
    // flashes only a file that still has both (else -4), so the product check holds for the bytes
    // that are flashed. An empty product leaves the check out.
    void setCheckedImage(qint64 size, const QByteArray& product);
    // The controller the update was confirmed for: the run flashes only when, once it holds the
    // device, that board is listed (at any index) and answers with the firmware texts shown
    // (else kFirmwareControllersChanged). Cleared by setParameters; a run without one flashes
    // nothing (kFirmwareControllersChanged).
    void setBasis(const RequestBasis& basis);

    [[nodiscard]] QString path() const { return m_path; }
    [[nodiscard]] unsigned char controllerIndex() const { return m_controller; }
    [[nodiscard]] unsigned char flashNumber() const { return m_flashNumber; }
    // After a run: the line that logs `result`, naming the board the update went to by the number
    // it has now, with its serial number and model (FirmwarePage::ResultLogLine).
    [[nodiscard]] QString ResultLine(int result) const;
    // After a run: the board the update went to, named by the number it has now, with its serial
    // number and model (RequestBasis::BoardNameNow); empty for a run without a board.
    [[nodiscard]] QString BoardNameNow() const;
    // After a refused run (kFirmwareBoardsUntold, kFirmwareControllersChanged): the sentence that
    // tells why, made as the run ended (for twins it names both boards).
    [[nodiscard]] QString RefusalText() const;
    // After a run: the index of the board the update went to now (the index it was sent at when
    // the board is no longer listed).
    [[nodiscard]] int BoardNumberNow() const;

    static constexpr unsigned kBusyStepMs = 10;

signals:
    // The run's one end: sent (the flash succeeded), refused (its board is gone or cannot be told
    // apart; the refusal's sentence), or failed; `result` holds the code (0 success, the flash's
    // failures, the worker's own negative codes).
    void Finished(const RequestOutcome& outcome);

protected:
    void run() override;

private:
    // The file read whole, then the flash through the request runner (its send step).
    RequestOutcome FlashFile();

    QString m_path;
    unsigned char m_controller = 0;
    unsigned char m_flashNumber = 0;
    qint64 m_checkedSize = -1;
    QByteArray m_checkedProduct;
    std::optional<RequestBasis> m_basis;
    // The index the image was sent to, or the page's when it went nowhere.
    int m_sentAt = 0;
    // After a refused run: the sentence that tells why.
    QString m_refusal;
};

class FirmwareUpdateProgressThread : public QThread {
    Q_OBJECT
public:
    using ProgressSource = std::function<int()>;

    explicit FirmwareUpdateProgressThread(QObject* parent = nullptr);
    ~FirmwareUpdateProgressThread() override;

    void setParameters(unsigned char controllerIndex);
    // Where the progress is read (default: the model's firmware progress). Before start() only.
    void setProgressSource(ProgressSource source);
    [[nodiscard]] unsigned char controllerIndex() const { return m_controller; }

    static constexpr unsigned kPollMs = 50;
    static constexpr unsigned kStaleWaitMs = 1000;
    static constexpr int kStaleWaits = 30;
    static constexpr unsigned kSliceMs = 10;

signals:
    void StatusChanged(int percentage);

protected:
    void run() override;

private:
    int Read() const;
    // Waits `ms` through the platform clock in slices; false when a stop was requested.
    bool Wait(unsigned ms) const;

    unsigned char m_controller = 0;
    ProgressSource m_source;
};
