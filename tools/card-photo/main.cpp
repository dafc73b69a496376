// Draws the photograph of the card that the setup guide shows and writes it as a progressive JPEG.
#include "CardArtwork.h"
#include "JpegWriter.h"
#include "PhotoFinish.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    // Text is drawn off screen only; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << "usage: gen-card-photo OUTPUT.jpg\n";
        return 2;
    }
    const int scale = 2;
    const QImage drawing = drawCardArtwork(scale).scaled(PhotoWidth, PhotoHeight, Qt::IgnoreAspectRatio,
                                                          Qt::SmoothTransformation);
    QString error;
    if (!writeProgressiveJpeg(finishAsPhotograph(drawing), app.arguments().at(1), 90, &error)) {
        err << error << '\n';
        return 1;
    }
    return 0;
}
