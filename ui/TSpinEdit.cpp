#include "TSpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QProxyStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>

namespace {

// Lays the field out for narrow fields: a one-pixel frame, slim up and down buttons, and
// the rest for the text. Styles keep a wide margin and wide buttons that leave a 52-pixel
// field too little room for five digits, and a line edit that is too narrow scrolls the
// leading digits out of sight. Drawing and clicks both follow these rectangles.
class SpinEditStyle : public QProxyStyle
{
public:
    static constexpr int ButtonWidth = 9;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget) const override
    {
        const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
        if (control != CC_SpinBox || !spin || spin->buttonSymbols == QAbstractSpinBox::NoButtons)
            return QProxyStyle::subControlRect(control, option, subControl, widget);
        const QRect field = spin->rect;
        const int frame = spin->frame ? 1 : 0;
        const int buttonLeft = field.right() + 1 - frame - ButtonWidth;
        const int middle = field.top() + field.height() / 2;
        switch (subControl) {
        case SC_SpinBoxUp:
            return {buttonLeft, field.top() + frame, ButtonWidth, middle - field.top() - frame};
        case SC_SpinBoxDown:
            return {buttonLeft, middle, ButtonWidth, field.bottom() + 1 - frame - middle};
        case SC_SpinBoxEditField:
            // From the frame to the buttons' separator; the line edit keeps its own margin.
            return {field.left() + frame, field.top() + frame, buttonLeft - field.left() - frame,
                    field.height() - 2 * frame};
        case SC_SpinBoxFrame:
            return field;
        default:
            return QProxyStyle::subControlRect(control, option, subControl, widget);
        }
    }
};

} // namespace

TSpinEdit::TSpinEdit(QWidget *parent)
    : QAbstractSpinBox(parent)
{
    auto *style = new SpinEditStyle;
    style->setParent(this);
    setStyle(style);
    lineEdit()->setText(QStringLiteral("0"));
}

int TSpinEdit::Value() const
{
    bool ok = false;
    const int value = text().toInt(&ok, 10);
    return ok ? value : m_minValue;
}

void TSpinEdit::setValue(int value)
{
    lineEdit()->setText(QString::number(Clamped(value)));
}

int TSpinEdit::Clamped(qint64 value) const
{
    return static_cast<int>(std::max<qint64>(m_minValue, std::min<qint64>(m_maxValue, value)));
}

bool TSpinEdit::IsValidChar(QChar ch)
{
    if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
        return true;
    if (ch == QLatin1Char('+') || ch == QLatin1Char('-') || QLocale().decimalPoint() == QString(ch))
        return true;
    return ch.unicode() < 32 && ch != QLatin1Char('\r');
}

void TSpinEdit::stepBy(int steps)
{
    // Every press of a button or key is one Increment: Qt asks for ten with Ctrl held.
    const int direction = (steps > 0) - (steps < 0);
    lineEdit()->setText(QString::number(Clamped(qint64(Value()) + qint64(direction) * m_increment)));
}

QValidator::State TSpinEdit::validate(QString &, int &) const
{
    // Any text may stand; Value() reads a non-integer as MinValue.
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

void TSpinEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        stepBy(1);
        event->accept();
        return;
    case Qt::Key_Down:
        stepBy(-1);
        event->accept();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        event->accept();
        return;
    case Qt::Key_Delete:
        // An editing key, not a typed character, though Qt gives it the text DEL.
        QAbstractSpinBox::keyPressEvent(event);
        return;
    default:
        break;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && !std::all_of(typed.begin(), typed.end(), IsValidChar)) {
        QApplication::beep();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent *event)
{
    QAbstractSpinBox::focusOutEvent(event);
    if (Clamped(Value()) != Value())
        setValue(Value());
}

void TSpinEdit::wheelEvent(QWheelEvent *event)
{
    // The wheel scrolls past the field; it never changes the value.
    event->ignore();
}
