// The e-mail notification page: SMTP settings, recipients, the events to mail, the test mail and
// the mail profiles. Building it loads the saved settings into the model, so event mails go out
// from start-up without the page being shown.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "MailSettingsFile.h"
#include "Smtp.h"
#include "VXRaidTypes.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class SkinButton;

class EmailPage : public QWidget {
    Q_OBJECT
public:
    EmailPage(QPixmap* background, QWidget* parent);
    // The bare widget: no background, no child widgets.
    explicit EmailPage(QWidget* parent);
    ~EmailPage() override;

    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QListWidget* eventList() const { return m_eventList; }
    [[nodiscard]] QLineEdit* serverField() const { return m_serverEdit; }
    [[nodiscard]] QLineEdit* portField() const { return m_portEdit; }
    [[nodiscard]] QLineEdit* senderField() const { return m_senderEdit; }
    [[nodiscard]] QLineEdit* userNameField() const { return m_userEdit; }
    [[nodiscard]] QLineEdit* passwordField() const { return m_passwordEdit; }
    [[nodiscard]] QLineEdit* recipientsField() const { return m_recipientsEdit; }
    [[nodiscard]] QPushButton* sendTestButton() const { return m_sendTestButton; }
    [[nodiscard]] QPushButton* applyButton() const { return m_applyButton; }
    [[nodiscard]] QPushButton* cancelButton() const { return m_cancelButton; }
    [[nodiscard]] QPushButton* loadProfileButton() const { return m_loadProfileButton; }
    [[nodiscard]] QPushButton* saveProfileButton() const { return m_saveProfileButton; }
    [[nodiscard]] SkinButton* selectAllButton() const { return m_selectAllButton; }
    [[nodiscard]] SkinButton* clearAllButton() const { return m_clearAllButton; }

    // The settings the page shows (event switches: 1 for a ticked row).
    [[nodiscard]] MAIL_INFO settingsFromPage(bool withEventSwitches) const;

public slots:
    void slotApplyMailSetting();
    void slotLoadProfile();
    void slotSaveProfile();
    void slotSendMailTest();
    void slotCancelMailSetting();
    void slotSelectAll();
    void slotClearAll();

private:
    void fillEventList();
    void loadMailInfo(bool pushToApi);
    // The settings file's bytes for the page's fields and check states; empty, with `failure`
    // telling why, when they make none. `refusal` gets what in the settings is wrong (empty when
    // nothing is, or when it is the sealing of the password that failed).
    QByteArray composeMailFile(mailfile::ComposeFailure* failure, QString* refusal);
    // "Fail to write the profile!" and why, after composeMailFile.
    [[nodiscard]] static QString writeFailureText(const mailfile::ComposeFailure& failure, const QString& refusal);
    // Writes `bytes` to `path`, replacing it only once the new content is whole (mode 0600).
    static bool writeMailFile(const QString& path, const QByteArray& bytes);
    // Fills the fields and check states from `path`; false, changing nothing, when it cannot be
    // read or holds no mail settings. `note` gets what the user is to be told (empty: nothing):
    // why the file was not read, which of its values are damaged and were not used (the fields
    // keep what they had), a saved password that cannot be read and why.
    bool readMailFile(const QString& path, QString* note);
    // The first empty required field, in the order server, port, sender, recipients, is warned
    // about; false then.
    bool requiredFieldsFilled();
    void setAllChecks(Qt::CheckState state);
    void onTestMailFinished(MailOutcome outcome);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPixmap* m_background = nullptr;
    // What was last told about the settings file.
    QString m_settingsFileNote;
    // The test mail on its way.
    QPointer<Smtp> m_testMail;
    QLabel* m_title = nullptr;
    QPixmap* m_selectAllPicture = nullptr;
    QPixmap* m_clearAllPicture = nullptr;
    QListWidget* m_eventList = nullptr;
    QLabel* m_serverPrompt = nullptr;
    QLabel* m_portPrompt = nullptr;
    QLabel* m_senderPrompt = nullptr;
    QLabel* m_userPrompt = nullptr;
    QLabel* m_passwordPrompt = nullptr;
    QLabel* m_recipientsPrompt = nullptr;
    QLabel* m_eventHeading = nullptr;
    QLineEdit* m_serverEdit = nullptr;
    QLineEdit* m_portEdit = nullptr;
    QLineEdit* m_senderEdit = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QLineEdit* m_recipientsEdit = nullptr;
    QPushButton* m_saveProfileButton = nullptr;
    QPushButton* m_loadProfileButton = nullptr;
    QPushButton* m_sendTestButton = nullptr;
    QPushButton* m_applyButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    SkinButton* m_selectAllButton = nullptr;
    SkinButton* m_clearAllButton = nullptr;
};
