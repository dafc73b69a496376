#include "TSpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>

TSpinEdit::TSpinEdit(QWidget *parent)
    : QAbstractSpinBox(parent)
{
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
    lineEdit()->setText(QString::number(Clamped(qint64(Value()) + qint64(steps) * m_increment)));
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
