#pragma once
// Geometry of a highlight's popup window: its controls, where it opens, and how it is kept on
// the screen.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// The controls below the panel, for a client area of `client` and a memo `memoHeight` high:
// the memo above the three buttons, which stand directly on the status bar.
struct PopupControlRects {
    QRect status;
    QRect previous;
    QRect next;
    QRect done;
    QRect memo;
};
PopupControlRects PopupControlLayout(const QSize &client, int memoHeight);

// Client height of a popup holding a panel `panelHeight` high above a memo `memoHeight` high.
int PopupClientHeight(int panelHeight, int memoHeight);

// Outer size of a popup without a panel, and the smallest outer size of any popup.
inline constexpr QSize PopupSizeWithoutPanel(194, 141);
inline constexpr QSize PopupMinimumSize(194, 122);
// Memo height of a popup without a panel.
inline constexpr int PopupMemoHeightWithoutPanel = 58;

// Top left corner of a new popup, from the highlight's parent `board` (position and size in its
// own parent). With a panel designed at `panelPosition` on a board image that stood at
// `recorded` at its first paint, the popup keeps the panel's designed offset from the board
// image however far its centring has moved it. Without a board image it opens at the board's
// corner; without a panel 38 pixels below the board.
QPoint PopupPosition(const QRect &board, const std::optional<QPoint> &recorded,
                     const std::optional<QPoint> &panelPosition);

// Top left corner that keeps the outer rectangle `outer` on a screen of size `screen`. One
// correction per axis: a negative start becomes 0, otherwise an end past the screen's edge
// moves the window back until it meets the edge.
QPoint KeepOnScreen(const QRect &outer, const QSize &screen);
