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

double SizeSpinBox::valueFromText(const QString& text) const
{
    return offered(QDoubleSpinBox::valueFromText(text));
}
