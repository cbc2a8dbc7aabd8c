// The advanced configuration page's size spin box: gigabytes with two decimals and the suffix
// " GB", offering whole gigabytes plus the remainder below a gigabyte of the room it was opened
// for. The value is kept exact (a whole count of 32 MB units) and shown the way the page shows
// every other size, so the text always names the size the page applies; a typed value is taken
// as its whole gigabytes plus that remainder, and the box shows the result once the typing is
// committed (Return, focus out, or commitTyped()).
//
// A typed number is read as written, under every locale: digits with at most one decimal point,
// which may be written "." or "," (no group separator is ever taken, so "1,000" is one gigabyte
// and "1.000,5" is refused at the keystroke). A number above the range gives the largest size,
// below it the least, and the box shows which.
#pragma once

#include <QDoubleSpinBox>

class SizeSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit SizeSpinBox(QWidget* parent);

    // Units (0 to 31) above the whole gigabytes of every value the box offers.
    void setRemainder(int units);
    [[nodiscard]] int remainder() const { return m_remainder; }

    // The value taken to the nearest size the box offers: its whole gigabytes plus the remainder,
    // within the range.
    [[nodiscard]] double offered(double value) const;

    // Takes what the user has typed and not yet committed, as Return would.
    void commitTyped();

    // The width that shows the longest value of the current range whole, and at least `least`.
    [[nodiscard]] int widthForRange(int least) const;

    // The number a typed text stands for (prefix, suffix and surrounding spaces allowed), or a
    // negative value when the text holds no number as the box reads them.
    [[nodiscard]] static double ReadTyped(const QString& text, QValidator::State* state = nullptr);

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;

private:
    int m_remainder = 0;
};
