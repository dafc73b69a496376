#pragma once
#include <QAbstractSpinBox>

// Numeric up-down field. Its value is the integer in its text; a text that is no
// integer counts as MinValue. Setting a value clamps it into [MinValue, MaxValue];
// the up and down buttons and the Up and Down keys add or subtract Increment and
// clamp; when the focus leaves, a value outside the limits is clamped. Typing accepts
// digits, '+', '-', the decimal separator and control keys other than Enter, and
// refuses every other key with a beep. The text itself is never validated, so
// Value() may lie outside the limits until the next clamp.
class TSpinEdit : public QAbstractSpinBox
{
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE setValue)
    Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(int Increment READ Increment WRITE setIncrement)

public:
    explicit TSpinEdit(QWidget *parent = nullptr);

    int Value() const;
    void setValue(int value);
    int MinValue() const { return m_minValue; }
    void setMinValue(int value) { m_minValue = value; }
    int MaxValue() const { return m_maxValue; }
    void setMaxValue(int value) { m_maxValue = value; }
    int Increment() const { return m_increment; }
    void setIncrement(int value) { m_increment = value; }

    // Whether typing ch is accepted (control characters other than Enter included).
    static bool IsValidChar(QChar ch);

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int Clamped(qint64 value) const;

    int m_minValue = 0;
    int m_maxValue = 100;
    int m_increment = 1;
};
