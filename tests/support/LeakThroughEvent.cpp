// Leaks one block in a paint event, which reaches the widget from the windowing system's
// events, then quits. In a sanitizer build the leak checker must report it: the leak
// suppressions may hide leaks inside system libraries, never one of ours reached through them.
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

void *volatile lost = nullptr;

class LeakingWidget : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        LeakOnPaint();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    __attribute__((noinline)) static void LeakOnPaint()
    {
        lost = new char[64];
        lost = nullptr;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    LeakingWidget widget;
    widget.resize(100, 100);
    widget.show();
    return app.exec();
}
