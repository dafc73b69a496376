#pragma once
// Types shared by the setup controls: colours, orientations, jumper states, border styles,
// anchors and event handlers.
#include <QColor>
#include <QFlags>
#include <QObject>
#include <cstdint>
#include <functional>

namespace SetupCtrls {
Q_NAMESPACE

// 0x00BBGGRR for an RGB colour, or 0x80000000 plus an index for a system colour.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBtnShadow = 0x80000010;
inline constexpr TColor clBtnFace = 0x8000000F;
inline constexpr TColor clBtnHighlight = 0x80000014;

// The concrete colour of a TColor. System colours come from the application palette, so the
// controls match the Qt widgets placed beside them; an unknown system index gives black.
QColor toQColor(TColor color);

// The side of the picture that the ON end of a switch (or the top of a jumper) faces.
enum TOrientationType { otUp, otDown, otLeft, otRight };
Q_ENUM_NS(TOrientationType)

enum TJumperState { jsOpen, jsLeft, jsRight };
Q_ENUM_NS(TJumperState)

// Kind of a highlight circle: blue informational, yellow jumpers and switches, red calibration.
enum THighlightType { htOptions, htSettings, htCalibration };
Q_ENUM_NS(THighlightType)

enum TBorderStyle { bsNone, bsSingle };
Q_ENUM_NS(TBorderStyle)

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
Q_ENUM_NS(TBevelCut)

// The parent edges whose distance a control keeps when its parent is resized.
enum TAnchorKind { akLeft = 0x1, akTop = 0x2, akRight = 0x4, akBottom = 0x8 };
Q_DECLARE_FLAGS(TAnchors, TAnchorKind)
Q_FLAG_NS(TAnchors)

// An event handler taking the control that fires it; empty when none is assigned.
using TNotifyEvent = std::function<void(QObject *Sender)>;

// Mouse handlers: the button pressed or released, the keyboard modifiers held, and the mouse
// position in the control's own coordinates.
using TMouseEvent = std::function<void(QObject *Sender, Qt::MouseButton Button,
                                       Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent =
    std::function<void(QObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;

}  // namespace SetupCtrls

Q_DECLARE_OPERATORS_FOR_FLAGS(SetupCtrls::TAnchors)

// The control-framework names are used unqualified throughout, as in window descriptions.
using SetupCtrls::TAnchorKind;
using SetupCtrls::TAnchors;
using SetupCtrls::TBevelCut;
using SetupCtrls::TBorderStyle;
using SetupCtrls::TColor;
using SetupCtrls::THighlightType;
using SetupCtrls::TJumperState;
using SetupCtrls::TMouseEvent;
using SetupCtrls::TMouseMoveEvent;
using SetupCtrls::TNotifyEvent;
using SetupCtrls::TOrientationType;
using enum SetupCtrls::TAnchorKind;
using enum SetupCtrls::TBevelCut;
using enum SetupCtrls::TBorderStyle;
using enum SetupCtrls::THighlightType;
using enum SetupCtrls::TJumperState;
using enum SetupCtrls::TOrientationType;
using SetupCtrls::clBlack;
using SetupCtrls::clBtnFace;
using SetupCtrls::clBtnHighlight;
using SetupCtrls::clBtnShadow;
using SetupCtrls::clGray;
using SetupCtrls::clMaroon;
using SetupCtrls::clRed;
using SetupCtrls::clWhite;
using SetupCtrls::clYellow;
using SetupCtrls::toQColor;
