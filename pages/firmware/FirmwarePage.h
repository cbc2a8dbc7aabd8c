// The firmware page: the firmware texts of one controller (product, version, manufacturer, flash
// number), the choice of an image file and the rewrite of the controller's flash. The flash runs
// on FirmwareThread and its progress is followed by FirmwareUpdateProgressThread; the page owns
// both, shows a progress bar while they run and the result as a message. The model's
// firmware-update-running flag keeps a second update from starting; FirmwareUpdateSignal lets the
// main window lock its other tabs meanwhile.
#pragma once

#include <QByteArray>
#include <QMessageBox>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

#include "FirmwareThread.h"
#include "platform/manager_presence.h"
#include "transport/board_identity.h"
#include "transport/krc5x_records.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

class FirmwarePage : public QWidget {
    Q_OBJECT
public:
    FirmwarePage(QPixmap* background, unsigned char controllerIndex, QWidget* parent);
    // Only the base and the two threads; no background, controller 0, no child widgets.
    explicit FirmwarePage(QWidget* parent);
    // Stops the poller and waits for both threads (a flash that began is finished first).
    ~FirmwarePage() override;

    // The message of a result code of the worker or the flashing, and its box's icon.
    static QString ResultText(int code, QMessageBox::Icon* icon = nullptr);
    // The one line that logs a result: "Firmware update of controller <n>: <text>", or
    // "... failed (<code>): <text>", the text on one line. Callable from any thread.
    static QString ResultLogLine(int controllerIndex, int code);
    // The same line for the board named `board` ("controller <n> (serial <s>, model <m>)").
    static QString ResultLogLine(const QString& board, int code);
    // The text of the result box: the result's message and, under it, the line that names the
    // board the update went to ("On controller <n> (serial <s>, model <m>)."), when there is one.
    static QString ResultBoxText(int code, const QString& board, QMessageBox::Icon* icon = nullptr);
    // "V%x.%x%x [%x/%x]" from the version words of a properties record.
    static QString VersionText(const CONTROLLER_PROPERTIES& properties);

    // For tests and tools: the parts of the page.
    [[nodiscard]] unsigned char controllerIndex() const { return m_controller; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QLabel* captionLabel() const { return m_caption; }
    [[nodiscard]] QTableWidget* firmwareTable() const { return m_table; }
    [[nodiscard]] QPushButton* browseButton() const { return m_browse; }
    [[nodiscard]] QPushButton* updateButton() const { return m_update; }
    [[nodiscard]] QLineEdit* pathEdit() const { return m_pathEdit; }
    [[nodiscard]] QProgressBar* progressBar() const { return m_progress; }
    [[nodiscard]] const CONTROLLER_PROPERTIES& properties() const { return m_properties; }
    [[nodiscard]] FirmwareThread& worker() { return m_worker; }
    [[nodiscard]] FirmwareUpdateProgressThread& poller() { return m_poller; }

signals:
    // true when an update has been started, false when its result has been shown.
    void FirmwareUpdateSignal(bool);

public slots:
    void slotRefreshGUIData();
    void slotBrowse();
    void slotUpdateSelectedInfo(QByteArray currentItem);
    void slotUpdate();
    void slotUpdateProgress(int percentage);
    void slotUpdateFinish(int bResult);

private:
    void fillFirmwareInfo();
    void CopyProperties();
    void SetCaption();
    void ApplyEnableRule();
    void SetInputsEnabled(bool enabled);
    void FinishUpdate();
    void Warn(QMessageBox::Icon icon, const QString& text);

    QPixmap* m_background = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_caption = nullptr;
    QLabel* m_selectLabel = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_update = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QProgressBar* m_progress = nullptr;
    // Destroyed in reverse order: the poller first.
    FirmwareThread m_worker;
    FirmwareUpdateProgressThread m_poller;
    unsigned char m_controller = 0;
    // The board the user had chosen is gone (a selection key naming no board): nothing is flashed
    // until a board is chosen again.
    bool m_boardGone = false;
    CONTROLLER_PROPERTIES m_properties{};
    // The identity (marker, serial number, drive) of the board whose properties the page shows,
    // copied with them; an update is made for this board.
    KRC5X_CONTROLLER_INFO m_identity{};
    BoardIdentity m_board;
    // The boards of the snapshot the page last copied, to follow its board across rescans.
    BoardIdentity m_shown[kMaxControllers];
    int m_shownCount = 0;
    // This page set the model's firmware flag and has not yet shown the result.
    bool m_running = false;
    // From the start of an update until its result has been logged: what a termination of the
    // program waits for (it does not wait for the result box).
    std::unique_ptr<platform::UnloggedFlash> m_unlogged;
};
