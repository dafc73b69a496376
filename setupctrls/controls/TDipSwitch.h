#pragma once
// A painted bank of slide DIP switches: a black body labelled "ON" along one edge, one grey slot
// per switch and in each slot a lever at the ON end or at the opposite (OFF) end. Driven only by
// its properties, which a window description sets in the declared order: NumSwitches must be in
// place before the text and the value, which are fitted to it.
#include "SetupTypes.h"
#include "TSetupControl.h"
#include "TurnedPicture.h"

#include <QString>
#include <cstdint>

class TDipSwitch : public TSetupControl {
    Q_OBJECT
    Q_PROPERTY(SetupCtrls::TColor SwitchColor READ SwitchColor WRITE setSwitchColor)
    Q_PROPERTY(SetupCtrls::TOrientationType Orientation READ Orientation WRITE setOrientation)
    Q_PROPERTY(quint8 NumSwitches READ NumSwitches WRITE setNumSwitches)
    Q_PROPERTY(QString BinaryValueStr READ BinaryValueStr WRITE setBinaryValueStr)
    Q_PROPERTY(quint32 Value READ Value WRITE setValue)

public:
    explicit TDipSwitch(QWidget *parent = nullptr);

    // Fill of the levers.
    TColor SwitchColor() const { return FSwitchColor; }
    void setSwitchColor(TColor color);

    // The side of the control that the ON end of the switches faces.
    TOrientationType Orientation() const { return Picture.Orientation(); }
    void setOrientation(TOrientationType orientation);

    // Changing the count keeps the control's size; the switches are laid out across it afresh.
    quint8 NumSwitches() const { return FNumSwitches; }
    void setNumSwitches(quint8 count);

    // One character per switch, '1' = ON; the first character is switch 1. Text without '0' or
    // '1' is ignored, other characters are dropped, the text is fitted to the bank.
    const QString &BinaryValueStr() const { return FBinaryValueStr; }
    void setBinaryValueStr(const QString &text);

    // The same settings as bits: switch 1 is bit NumSwitches - 1, the last switch bit 0. Bits
    // beyond the bank are dropped.
    quint32 Value() const { return FValue; }
    void setValue(quint32 value);

    const QImage &WorkBitmap() const { return Picture.WorkBitmap(); }
    const QImage &OutputBitmap() const { return Picture.OutputBitmap(); }
    bool SizeSwapPending() const { return Picture.SizeSwapPending(); }
    bool PaintedOnce() const { return Picture.PaintedOnce(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Takes the settings the text spells when their value differs; true when it did.
    bool takeText(const QString &text);
    void compose(QImage &work) const;

    TColor FSwitchColor = clWhite;
    quint8 FNumSwitches = 3;
    QString FBinaryValueStr = QStringLiteral("000");
    quint32 FValue = 0;
    TTurnedPicture Picture;
};
