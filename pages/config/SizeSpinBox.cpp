#include "SizeSpinBox.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

#include "VXRaidAPI.h"

namespace {

constexpr int kUnitsPerGB = 32;
// Every value the box holds is whole units: at most five decimals (1/32 = 0.03125).
constexpr int kExactDecimals = 5;
const QString kSuffix = QStringLiteral(" GB");

}  // namespace

SizeSpinBox::SizeSpinBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    // The page's sizes read "1.00 GB" under every locale; so does the box, and what it accepts.
    setLocale(QLocale::c());
    setDecimals(kExactDecimals);
    setSuffix(kSuffix);
    setSingleStep(1.0);
    // A typed value is applied once committed, not digit by digit.
    setKeyboardTracking(false);
}

void SizeSpinBox::setRemainder(int units)
{
    m_remainder = std::clamp(units, 0, kUnitsPerGB - 1);
}

double SizeSpinBox::offered(double value) const
{
    const double whole = std::floor(std::max(value, 0.0));
    const double snapped = whole + m_remainder / double(kUnitsPerGB);
    return std::clamp(snapped, minimum(), std::max(minimum(), maximum()));
}

void SizeSpinBox::commitTyped()
{
    if (isEnabled() && !cleanText().isEmpty())
        interpretText();
}

int SizeSpinBox::widthForRange(int least) const
{
    // The spin box's own measure: the texts of both limits with prefix, suffix and a space, its
    // frame and its buttons in the current style and font.
    return std::max(least, sizeHint().width());
}

QString SizeSpinBox::textFromValue(double value) const
{
    const double units = std::round(std::max(value, 0.0) * kUnitsPerGB);
    QString text;
    CVXRaidAPI::FormatSizeGB(false, static_cast<uint32_t>(std::min(units, 4294967295.0)), text);
    if (text.endsWith(kSuffix))
        text.chop(kSuffix.size());
    return text;
}

double SizeSpinBox::ReadTyped(const QString& text, QValidator::State* state)
{
    auto result = [state](QValidator::State s, double value) {
        if (state != nullptr)
            *state = s;
        return value;
    };
    QString number = text.trimmed();
    // The unit, whole or as far as it is left standing, and any space before it.
    const QString unit = kSuffix.trimmed();
    for (int n = unit.size(); n > 0; --n) {
        if (number.endsWith(unit.left(n), Qt::CaseInsensitive)) {
            number.chop(n);
            break;
        }
    }
    number = number.trimmed();
    int digits = 0;
    int points = 0;
    for (const QChar c : number) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c == QLatin1Char('.') || c == QLatin1Char(','))
            ++points;
        else
            return result(QValidator::Invalid, -1.0);
    }
    if (points > 1)
        return result(QValidator::Invalid, -1.0);
    if (digits == 0)
        return result(QValidator::Intermediate, -1.0);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    if (number.startsWith(QLatin1Char('.')))
        number.prepend(QLatin1Char('0'));
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(value))
        return result(QValidator::Invalid, -1.0);
    return result(QValidator::Acceptable, value);
}

double SizeSpinBox::valueFromText(const QString& text) const
{
    const double typed = ReadTyped(text);
    return offered(typed < 0 ? value() : typed);
}

QValidator::State SizeSpinBox::validate(QString& text, int& /*pos*/) const
{
    // Any number is taken while it is typed; one outside the range becomes the range's end once
    // committed (valueFromText), so no keystroke is dropped for leaving the range.
    QValidator::State state = QValidator::Invalid;
    (void)ReadTyped(text, &state);
    return state;
}

void SizeSpinBox::fixup(QString& text) const
{
    // An unfinished number (nothing but a point, or nothing at all) keeps the value shown.
    QValidator::State state = QValidator::Invalid;
    (void)ReadTyped(text, &state);
    if (state != QValidator::Acceptable)
        text = prefix() + textFromValue(value()) + suffix();
}
