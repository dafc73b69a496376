#include "Anchors.h"

#include <QEvent>
#include <QWidget>

namespace {

// One axis: the control's start and length inside a parent of the given length.
struct Span {
    int start;
    int length;
};

Span anchoredSpan(bool nearEdge, bool farEdge, Span recorded, int recordedParent, int parent)
{
    const int farDistance = recordedParent - recorded.start - recorded.length;
    if (nearEdge && farEdge)
        return {recorded.start, parent - recorded.start - farDistance};
    if (farEdge)
        return {parent - farDistance - recorded.length, recorded.length};
    if (nearEdge || recordedParent <= 0)
        return recorded;
    const int centre = recorded.start + recorded.length / 2;
    return {centre * parent / recordedParent - recorded.length / 2, recorded.length};
}

// Watches the control's parent for resizes. A control placed anew by others since the last
// resize (its geometry is not the one last kept) is anchored from that new place; resize events
// of hidden windows arrive only when they are shown, so the place is checked then, not tracked.
class AnchorKeeper : public QObject {
    Q_OBJECT

public:
    explicit AnchorKeeper(QWidget *control) : QObject(control), Control(control)
    {
        control->installEventFilter(this);
        watchParent();
    }

    TAnchors anchors() const { return Anchors; }

    void setAnchors(TAnchors anchors)
    {
        Anchors = anchors;
        record(Parent ? Parent->size() : QSize());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == Control && event->type() == QEvent::ParentChange)
            watchParent();
        else if (watched == Parent && event->type() == QEvent::Resize)
            apply();
        return false;
    }

private:
    void watchParent()
    {
        if (Parent)
            Parent->removeEventFilter(this);
        Parent = Control->parentWidget();
        if (Parent)
            Parent->installEventFilter(this);
        record(Parent ? Parent->size() : QSize());
    }

    void record(const QSize &parentSize)
    {
        Recorded = Kept = Control->geometry();
        RecordedParent = KeptParent = parentSize;
    }

    void apply()
    {
        if (Control->geometry() != Kept)
            record(KeptParent);
        Kept = anchoredGeometry(Anchors, Recorded, RecordedParent, Parent->size());
        KeptParent = Parent->size();
        Control->setGeometry(Kept);
    }

    QWidget *Control;
    QWidget *Parent = nullptr;
    TAnchors Anchors = TAnchors(akLeft) | akTop;
    QRect Recorded;        // the control's place when it was last placed by others
    QSize RecordedParent;  // the parent's size at that moment
    QRect Kept;            // the control's place after the last parent resize
    QSize KeptParent;      // the parent's size at that resize
};

AnchorKeeper *keeperOf(const QWidget *control)
{
    return control->findChild<AnchorKeeper *>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

QRect anchoredGeometry(TAnchors anchors, const QRect &recorded, const QSize &recordedParent,
                       const QSize &parent)
{
    const Span x =
        anchoredSpan(anchors.testFlag(akLeft), anchors.testFlag(akRight),
                     {recorded.x(), recorded.width()}, recordedParent.width(), parent.width());
    const Span y =
        anchoredSpan(anchors.testFlag(akTop), anchors.testFlag(akBottom),
                     {recorded.y(), recorded.height()}, recordedParent.height(), parent.height());
    return QRect(x.start, y.start, x.length, y.length);
}

void setControlAnchors(QWidget *control, TAnchors anchors)
{
    AnchorKeeper *keeper = keeperOf(control);
    if (!keeper)
        keeper = new AnchorKeeper(control);
    keeper->setAnchors(anchors);
}

TAnchors controlAnchors(const QWidget *control)
{
    const AnchorKeeper *keeper = keeperOf(control);
    return keeper ? keeper->anchors() : TAnchors(akLeft) | akTop;
}

#include "Anchors.moc"
