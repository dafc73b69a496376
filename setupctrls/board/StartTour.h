#pragma once
#include <QEvent>

// The program's own message that starts the guided tour at a board image's first highlight.
// It lies in Qt's user event range; send it synchronously with QCoreApplication::sendEvent.
inline constexpr QEvent::Type WM_STARTTOUR = static_cast<QEvent::Type>(0x4A2);

// WM_STARTTOUR with its word parameter, which the board image passes on to the highlight's
// mouse-enter and mouse-leave notifications. A plain QEvent of this type counts as parameter 0.
class TStartTourEvent : public QEvent
{
public:
    explicit TStartTourEvent(int wordParam = 0) : QEvent(WM_STARTTOUR), WordParam(wordParam) {}

    const int WordParam;
};
