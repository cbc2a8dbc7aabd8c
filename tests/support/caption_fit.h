// Runs a test body under each of the manager's translations and finds the texts of a page or window
// that do not fit the fixed-size box that shows them.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionSpinBox>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTranslator>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

namespace captionfit {

// The caption as drawn: accelerator marks removed, "&&" shown as "&".
inline QString Shown(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

namespace detail {

inline QString Entry(const QString& text, QSize need, QSize given)
{
    return QStringLiteral("%1 (%2x%3 > %4x%5)")
        .arg(text)
        .arg(need.width())
        .arg(need.height())
        .arg(given.width())
        .arg(given.height());
}

inline bool Exceeds(QSize need, QSize given)
{
    return need.width() > given.width() || need.height() > given.height();
}

}  // namespace detail

// The texts of `page` that do not fit their box, as "text (needed > given)":
// - labels, plain or rich: a single-line one by its size hint, a word-wrapped one by the height its
//   text needs at the label's width;
// - push buttons (8 px of frame), check boxes and radio buttons (20 px of indicator), and any other
//   button with a text (the skinned ones): the caption's width;
// - group boxes: the title with 8 px either side;
// - the visible horizontal headers of tables and trees: each shown section's title against the
//   label room the header's style leaves in the section;
// - spin boxes: the text shown (value with prefix and suffix) against the edit field the style
//   leaves beside the buttons, less the line edit's 2 px either side and its cursor.
inline QStringList Clipped(const QWidget& page)
{
    QStringList clipped;
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        const QSize given = label->size();
        const QSize need = label->wordWrap() ? QSize(given.width(), label->heightForWidth(given.width()))
                                             : label->sizeHint();
        if (detail::Exceeds(need, given))
            clipped << detail::Entry(label->text(), need, given);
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
    for (const QGroupBox* box : page.findChildren<QGroupBox*>()) {
        const int room = box->width() - 16;
        const int need = box->fontMetrics().horizontalAdvance(Shown(box->title()));
        if (need > room)
            clipped << QStringLiteral("%1 (%2 > %3)").arg(box->title()).arg(need).arg(room);
    }
    for (const QHeaderView* header : page.findChildren<QHeaderView*>()) {
        if (header->orientation() != Qt::Horizontal || header->isHidden() || header->model() == nullptr)
            continue;
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            QStyleOptionHeader option;
            option.initFrom(header);
            option.orientation = Qt::Horizontal;
            option.section = section;
            option.text = header->model()->headerData(section, Qt::Horizontal).toString();
            if (option.text.isEmpty())
                continue;
            option.rect = QRect(0, 0, header->sectionSize(section), std::max(header->height(), 1));
            const int room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
            const int need = option.fontMetrics.horizontalAdvance(option.text);
            if (need > room)
                clipped << QStringLiteral("%1 (%2 > %3)").arg(option.text).arg(need).arg(room);
        }
    }
    for (const QAbstractSpinBox* spin : page.findChildren<QAbstractSpinBox*>()) {
        const QString text = spin->text();
        if (text.trimmed().isEmpty())
            continue;
        QStyleOptionSpinBox option;
        option.initFrom(spin);
        option.rect = spin->rect();
        option.frame = spin->hasFrame();
        option.buttonSymbols = spin->buttonSymbols();
        option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField;
        if (spin->buttonSymbols() != QAbstractSpinBox::NoButtons)
            option.subControls |= QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        const QRect field =
            spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, spin);
        const int room = field.width() - 2 * 2 - 1;
        const int need = spin->fontMetrics().horizontalAdvance(text);
        if (need > room)
            clipped << QStringLiteral("%1 (%2 > %3)").arg(text).arg(need).arg(room);
    }
    for (const QTableWidget* table : page.findChildren<QTableWidget*>()) {
        const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
        for (int row = 0; row < table->rowCount(); ++row)
            for (int column = 0; column < table->columnCount(); ++column) {
                const QTableWidgetItem* item = table->item(row, column);
                if (item == nullptr || table->isColumnHidden(column) || item->text().isEmpty() ||
                    item->text().contains(QLatin1Char('\n')))
                    continue;
                int given = 0;
                for (int c = column; c < column + table->columnSpan(row, column) && c < table->columnCount(); ++c)
                    given += table->columnWidth(c);
                const QFontMetrics metrics(item->font());
                int need = metrics.horizontalAdvance(item->text()) + margin;
                if (!item->icon().isNull())
                    need += table->iconSize().width() + margin;
                if (item->flags() & Qt::ItemIsUserCheckable)
                    need += table->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, table) + margin;
                if (need > given)
                    clipped << QStringLiteral("%1 (%2 > %3)").arg(item->text()).arg(need).arg(given);
            }
    }
    return clipped;
}

// The height the text of a scrolling text box needs at the box's width (it scrolls when this is
// more than the box's contents height).
inline int TextHeight(const QTextEdit& edit)
{
    const std::unique_ptr<QTextDocument> document(edit.document()->clone());
    document->setTextWidth(edit.contentsRect().width());
    return static_cast<int>(document->size().height() + 0.5);
}

// Passes when every text of `page` fits its box; the failure lists those that do not.
inline ::testing::AssertionResult Fits(const QWidget& page)
{
    const QStringList clipped = Clipped(page);
    if (clipped.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << page.metaObject()->className() << ": "
                                         << clipped.join(QStringLiteral("; ")).toStdString();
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
