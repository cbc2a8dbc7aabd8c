// Runs a test body under each of the manager's translations and finds the captions of a page that do not fit the fixed-size label, button or check box that shows them.
#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <QTextDocument>
#include <QTranslator>
#include <QWidget>

#include <functional>

namespace captionfit {

// The caption as drawn: accelerator marks removed, "&&" shown as "&".
inline QString Shown(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// The captions of `page` that do not fit their widget, as "caption (needed > given)".
inline QStringList Clipped(const QWidget& page)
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


// Calls `body` once with each of the Japanese, Simplified and Traditional Chinese translations
// installed; false when a translation is missing from the resources.
inline bool InEachLanguage(const std::function<void(const char* language)>& body)
{
    for (const char* language : {"ja", "zh_CN", "zh_TW"}) {
        QTranslator translator;
        if (!translator.load(QStringLiteral(":/translations/VXRaidMgr_%1.qm").arg(QLatin1String(language))))
            return false;
        QCoreApplication::installTranslator(&translator);
        body(language);
        QCoreApplication::removeTranslator(&translator);
    }
    return true;
}

}  // namespace captionfit
