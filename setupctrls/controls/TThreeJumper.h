#pragma once
// A painted three-pin jumper block: a rounded body with three pins in a row and, unless open, a
// shunt joining the middle pin to the left or the right pin. A click moves the shunt on, so the
// picture also serves as an input. Properties are applied in the declared order: JumperState
// before AllowOpen, so a description that only forbids the open state yields jsLeft.
#include "SetupTypes.h"
#include "TSetupControl.h"
#include "TurnedPicture.h"

class TThreeJumper : public TSetupControl {
    Q_OBJECT
    Q_PROPERTY(SetupCtrls::TJumperState JumperState READ JumperState WRITE setJumperState)
    Q_PROPERTY(SetupCtrls::TColor BaseColor READ BaseColor WRITE setBaseColor)
    Q_PROPERTY(SetupCtrls::TColor PinColor READ PinColor WRITE setPinColor)
    Q_PROPERTY(SetupCtrls::TColor JumperColor READ JumperColor WRITE setJumperColor)
    Q_PROPERTY(SetupCtrls::TOrientationType Orientation READ Orientation WRITE setOrientation)
    Q_PROPERTY(SetupCtrls::TBorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(bool AllowOpen READ AllowOpen WRITE setAllowOpen)

public:
    explicit TThreeJumper(QWidget *parent = nullptr);

    // Where the shunt sits; jsOpen is refused while AllowOpen is false.
    TJumperState JumperState() const { return FJumperState; }
    void setJumperState(TJumperState state);

    TColor BaseColor() const { return FBaseColor; }
    void setBaseColor(TColor color);
    TColor PinColor() const { return FPinColor; }
    void setPinColor(TColor color);
    TColor JumperColor() const { return FJumperColor; }
    void setJumperColor(TColor color);

    TOrientationType Orientation() const { return Picture.Orientation(); }
    void setOrientation(TOrientationType orientation);

    // bsSingle outlines the body in black, bsNone in BaseColor.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void setBorderStyle(TBorderStyle style);

    // Whether jsOpen may be taken; forbidding it moves an open jumper to jsLeft.
    bool AllowOpen() const { return FAllowOpen; }
    void setAllowOpen(bool allow);

    // Fires after every click, when the state has already moved on.
    const TNotifyEvent &OnClick() const { return FOnClick; }
    void setOnClick(TNotifyEvent handler) { FOnClick = std::move(handler); }

    // A click on the control: advances the state, then fires OnClick.
    void Click();

    const QImage &WorkBitmap() const { return Picture.WorkBitmap(); }
    const QImage &OutputBitmap() const { return Picture.OutputBitmap(); }
    bool SizeSwapPending() const { return Picture.SizeSwapPending(); }
    bool PaintedOnce() const { return Picture.PaintedOnce(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void clicked() override;

private:
    TColor backgroundColor() const;
    void compose(QImage &work) const;

    TJumperState FJumperState = jsOpen;
    TColor FBaseColor = clGray;
    TColor FPinColor = clYellow;
    TColor FJumperColor = clMaroon;
    TBorderStyle FBorderStyle = bsSingle;
    bool FAllowOpen = true;
    TNotifyEvent FOnClick;
    TTurnedPicture Picture;
};
