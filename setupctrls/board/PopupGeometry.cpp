/*
 * Computes popup positions and control rectangles from plain numbers, without touching a window.
 * The layout is stacked upwards from the bottom edge, and PopupClientHeight adds up the same
 * constants, so the two must change together.
 */
#include "PopupGeometry.h"

namespace {

constexpr int ButtonWidth = 58;
constexpr int ButtonHeight = 25;
constexpr int StatusHeight = 19;
constexpr int Margin = 6;
constexpr int BelowBoard = 38;

// A start of 700 with length 200 on a screen of 800 gives 600.
int keepOnScreen(int start, int length, int screen)
{
    if (start < 0)
        return 0;
    if (start + length > screen)
        return screen - length;
    return start;
}

} // namespace

PopupControlRects PopupControlLayout(const QSize &client, int memoHeight)
{
    const int width = client.width();
    const int height = client.height();
    const int buttonTop = height - StatusHeight - ButtonHeight;
    PopupControlRects rects;
    rects.status = QRect(0, height - StatusHeight, width, StatusHeight);
    rects.previous = QRect(Margin, buttonTop, ButtonWidth, ButtonHeight);
    rects.next = QRect((width - ButtonWidth) / 2, buttonTop, ButtonWidth, ButtonHeight);
    rects.done = QRect(width - ButtonWidth - Margin, buttonTop, ButtonWidth, ButtonHeight);
    // With a panel 100 high and a memo 58 high the client height is 209, the buttons start at 165
    // and the memo at 101, one pixel below the panel.
    rects.memo = QRect(Margin, buttonTop - Margin - memoHeight, width - 2 * Margin, memoHeight);
    return rects;
}

int PopupClientHeight(int panelHeight, int memoHeight)
{
    // One pixel between panel and memo, the margin above the buttons, buttons, status bar.
    return panelHeight + 1 + memoHeight + Margin + ButtonHeight + StatusHeight;
}

QPoint PopupPosition(const QRect &board, const std::optional<QPoint> &recorded,
                     const std::optional<QPoint> &panelPosition)
{
    if (!panelPosition)
        return QPoint(board.left(), board.top() + board.height() + BelowBoard);
    if (!recorded)
        return board.topLeft();
    // With the board now at (30, 20), recorded at (10, 10) and the panel designed at (200, 50),
    // the popup opens at (220, 60).
    return board.topLeft() - (*recorded - *panelPosition);
}

QPoint KeepOnScreen(const QRect &outer, const QSize &screen)
{
    return QPoint(keepOnScreen(outer.left(), outer.width(), screen.width()),
                  keepOnScreen(outer.top(), outer.height(), screen.height()));
}
