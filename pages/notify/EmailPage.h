// The e-mail notification page: SMTP settings, recipients, the events to mail, test mail and
// profiles. This form shows the page frame and its title; the settings join it with their own work.
#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

class EmailPage : public QWidget {
    Q_OBJECT
public:
    EmailPage(QPixmap* background, QWidget* parent);
    ~EmailPage() override;

    [[nodiscard]] QLabel* titleLabel() const { return m_title; }

public slots:
    void slotApplyMailSetting();

private:
    QPixmap* m_background;
    QLabel* m_title = nullptr;
};
