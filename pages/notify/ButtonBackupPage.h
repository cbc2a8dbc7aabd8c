// The settings page of the controller's one-button backup: the program file and its arguments
// stored for the shown controller in the model's one-button backup file. The page only stores
// the setting; nothing in the program starts the named program.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QWidget>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

class ButtonBackupPage : public QWidget {
    Q_OBJECT
public:
    // A controller index above 3 shows controller 0.
    ButtonBackupPage(QPixmap* background, uint8_t controller, QWidget* parent);
    // The bare widget: no background, no child widgets, controller 0.
    explicit ButtonBackupPage(QWidget* parent);
    ~ButtonBackupPage() override;

    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QLabel* captionLabel() const { return m_caption; }
    [[nodiscard]] QLineEdit* pathField() const { return m_pathEdit; }
    [[nodiscard]] QLineEdit* argumentsField() const { return m_argumentsEdit; }
    [[nodiscard]] QPushButton* browseButton() const { return m_browseButton; }
    [[nodiscard]] QPushButton* applyButton() const { return m_applyButton; }
    [[nodiscard]] QPushButton* cancelButton() const { return m_cancelButton; }
    [[nodiscard]] uint8_t controller() const { return m_controller; }

public slots:
    void slotRefreshGUIData();
    // currentItem: a selection key; its byte 1 names the controller (0 to 3; others are ignored).
    void slotUpdateSelectedInfo(QByteArray currentItem);
    void slotBrowse();
    void slotApplyBackupSetting();
    void slotCancelBackupSetting();

private:
    void loadBackupSetting();
    [[nodiscard]] QString captionText() const;

    QPixmap* m_background = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_caption = nullptr;
    QLabel* m_pathPrompt = nullptr;
    QLabel* m_argumentsPrompt = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QLineEdit* m_argumentsEdit = nullptr;
    QPushButton* m_browseButton = nullptr;
    QPushButton* m_applyButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    uint8_t m_controller = 0;
};
