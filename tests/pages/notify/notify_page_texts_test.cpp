// The event log, e-mail and one-button backup pages in Japanese and both Chinese languages: every
// caption of a fixed-size label, button and check box fits the box the page gives it.
#include "notify_test_util.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QTranslator>
#include <QWriteLocker>

#include "ButtonBackupPage.h"
#include "EmailPage.h"
#include "EventLogPage.h"

namespace {

QString Shown(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// The captions of `page` that do not fit their widget, as "caption (needed > given)".
QStringList Clipped(const QWidget& page)
{
    QStringList clipped;
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        if (label->text().isEmpty() || label->wordWrap() || label->text().contains(QLatin1Char('\n')) ||
            Qt::mightBeRichText(label->text()))
            continue;
        const int need = label->fontMetrics().horizontalAdvance(label->text());
        if (need > label->contentsRect().width())
            clipped << QStringLiteral("%1 (%2 > %3)").arg(label->text()).arg(need).arg(label->contentsRect().width());
    }
    for (const QAbstractButton* button : page.findChildren<QAbstractButton*>()) {
        if (button->text().isEmpty())
            continue;
        const bool indicator = qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button);
        const int room = button->width() - (indicator ? 20 : 8);
        const int need = button->fontMetrics().horizontalAdvance(Shown(button->text()));
        if (need > room)
            clipped << QStringLiteral("%1 (%2 > %3)").arg(button->text()).arg(need).arg(room);
    }
    return clipped;
}

class NotifyPageTextsTest : public NotifyPageTest {};

TEST_F(NotifyPageTextsTest, NoCaptionClipsInAnyLanguage)
{
    {
        QWriteLocker lock(&snapshotLock);
        g_VXRaidAPI.nControllerCount = 0;
    }
    for (const char* language : {"ja", "zh_CN", "zh_TW"}) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(QStringLiteral(":/translations/VXRaidMgr_%1.qm").arg(QLatin1String(language))));
        QCoreApplication::installTranslator(&translator);
        EventLogPage log(&background_, nullptr);
        EmailPage mail(&background_, nullptr);
        ButtonBackupPage backup(&background_, 0, nullptr);
        for (const QWidget* page : {static_cast<QWidget*>(&log), static_cast<QWidget*>(&mail),
                                    static_cast<QWidget*>(&backup)})
            EXPECT_TRUE(Clipped(*page).isEmpty())
                << language << " " << page->metaObject()->className() << ": "
                << Clipped(*page).join(QStringLiteral("; ")).toStdString();
        QCoreApplication::removeTranslator(&translator);
    }
}

}  // namespace
