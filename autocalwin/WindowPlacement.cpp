#include "WindowPlacement.h"

#include "FramePlacement.h"
#include "SettingsFile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace {

// The window manager's frame is known only once the window shows; until then room is kept for
// a title bar and borders somewhat larger than usual ones.
constexpr QMargins FrameEstimate{4, 30, 4, 8};

QList<QRect> WorkAreas()
{
    QList<QRect> areas;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    }
    return areas;
}

} // namespace

QRect FitFrame(const QRect &frame, const QList<QRect> &workAreas)
{
    if (workAreas.isEmpty())
        return frame;
    QRect work = workAreas.front();
    qint64 largest = 0;
    for (const QRect &area : workAreas) {
        const QRect common = area.intersected(frame);
        const qint64 overlap = qint64(common.width()) * common.height();
        if (overlap > largest) {
            largest = overlap;
            work = area;
        }
    }
    const QSize size = frame.size().boundedTo(work.size());
    const int left = std::clamp(frame.left(), work.left(), work.left() + work.width() - size.width());
    const int top = std::clamp(frame.top(), work.top(), work.top() + work.height() - size.height());
    return {QPoint(left, top), size};
}

void RestoreWindowPlace(QWidget *window, const QString &key, const QSize &defaultSize)
{
    const QSettings settings = autocal::programSettings();
    const QRect saved = settings.value(key).toRect();
    // saved is the frame's top left with the client's size. Nothing kept: the default size,
    // centred on the screen the window manager would choose (the primary).
    const QSize client = saved.isValid() ? saved.size() : defaultSize;
    const auto origin = [saved](const QSize &frameSize) {
        const QList<QRect> areas = WorkAreas();
        if (saved.isValid() || areas.isEmpty())
            return saved.topLeft();
        const QRect &area = areas.front();
        return area.topLeft() + QPoint((area.width() - frameSize.width()) / 2, (area.height() - frameSize.height()) / 2);
    };
    const QSize estimated = client.grownBy(FrameEstimate);
    const QRect fitted = FitFrame({origin(estimated), estimated}, WorkAreas());
    // Never below what its layout needs, which the window takes anyway once shown.
    window->resize(fitted.size().shrunkBy(FrameEstimate).expandedTo(window->minimumSizeHint()));
    PlaceWindowFrame(
        window,
        [window, origin](const QMargins &frame) {
            const QSize size = window->size().grownBy(frame);
            return FitFrame({origin(size), size}, WorkAreas()).topLeft();
        },
        FrameEstimate);
}

void SaveWindowPlace(const QWidget *window, const QString &key)
{
    QSettings settings = autocal::privateSettings();
    settings.setValue(key, QRect(window->frameGeometry().topLeft(), window->size()));
}
