#include "WindowPlacement.h"

#include "FramePlacement.h"
#include "ProgramSettings.h"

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
    const QSettings settings = ProgramSettings();
    const QRect saved = settings.value(key).toRect();
    if (!saved.isValid()) {
        // Nothing kept: the default size, as far as the screen the window manager will choose
        // (the primary) holds it.
        const QList<QRect> areas = WorkAreas();
        const QSize room = areas.isEmpty() ? defaultSize : areas.front().size().shrunkBy(FrameEstimate);
        window->resize(defaultSize.boundedTo(room));
        return;
    }
    // saved is the frame's top left with the client's size.
    const QRect fitted = FitFrame({saved.topLeft(), saved.size().grownBy(FrameEstimate)}, WorkAreas());
    window->resize(fitted.size().shrunkBy(FrameEstimate));
    PlaceWindowFrame(
        window,
        [window, saved](const QMargins &frame) {
            return FitFrame({saved.topLeft(), window->size().grownBy(frame)}, WorkAreas()).topLeft();
        },
        FrameEstimate);
}

void SaveWindowPlace(const QWidget *window, const QString &key)
{
    QSettings settings = ProgramSettings();
    settings.setValue(key, QRect(window->frameGeometry().topLeft(), window->size()));
}
