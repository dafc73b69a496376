// Growth of the rich-text reader with the number of format runs in one paragraph: reads a
// document of N bold groups ("{\b x} y" N times) for N = 10k, 20k, 40k (or the counts given)
// into a text box's document, as the help window does, and reports the median time of a few
// reads and each count's time against the one before. A reader linear in the runs doubles
// its time when the runs double.
//
// Usage: rtf-bench [runs... | --short]   (--short: 1000 and 2000 runs; needs no display: it uses
// the offscreen platform by default)
#include "RtfReader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

QByteArray BoldGroups(int runs)
{
    QByteArray rtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Verdana;}}\\fs20 ");
    for (int i = 0; i < runs; ++i)
        rtf += "{\\b x} y";
    rtf += "\\par}";
    return rtf;
}

double MedianSeconds(const QByteArray &rtf, int repeats)
{
    std::vector<double> seconds;
    for (int i = 0; i < repeats; ++i) {
        QTextEdit box;
        QElapsedTimer timer;
        timer.start();
        ReadRtf(rtf, *box.document());
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::vector<int> counts = {10000, 20000, 40000};
    if (argc == 2 && std::strcmp(argv[1], "--short") == 0) {
        counts = {1000, 2000};
    } else if (argc > 1) {
        counts.clear();
        for (int i = 1; i < argc; ++i)
            counts.push_back(std::atoi(argv[i]));
    }

    std::printf("%10s %12s %10s\n", "runs", "seconds", "growth");
    double previous = 0;
    int previousCount = 0;
    for (const int count : counts) {
        const double seconds = MedianSeconds(BoldGroups(count), 3);
        if (previous > 0)
            std::printf("%10d %12.4f %9.2fx (runs x%.2f)\n", count, seconds, seconds / previous,
                        double(count) / previousCount);
        else
            std::printf("%10d %12.4f %10s\n", count, seconds, "");
        previous = seconds;
        previousCount = count;
    }
    return 0;
}
