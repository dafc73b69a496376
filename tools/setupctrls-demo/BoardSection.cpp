/*
 * Assembles the board demo: a painted picture in a TBoardImage, highlights over its parts, and the
 * panels those highlights refer to. boardSection makes the menu bar and board first, then the
 * panels, then the highlights that need pointers to both, and last gives the board its first
 * highlight and its menu. Highlights are children of the board and use its coordinates, whereas
 * panels are children of the section and use the section's.
 */
#include "DemoSections.h"
#include "StartTour.h"
#include "TBoardHighlight.h"
#include "TBoardImage.h"
#include "TDipSwitch.h"
#include "TRadioPanel.h"
#include "TThreeJumper.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace {

// A stand-in for the card photograph: a green board with an edge connector, chips, two switch
// banks under the range circles and a jumper under the small circle at the top right.
QImage placeholderPicture()
{
    // The board in boardSection has this same size, so its highlight rectangles can be read as
    // picture pixels. Moving a part here means moving its highlight too.
    QImage picture(600, 274, QImage::Format_RGB32);
    picture.fill(QColor(22, 92, 48));
    QPainter painter(&picture);
    painter.fillRect(40, 250, 420, 24, QColor(205, 165, 60));
    for (int x = 44; x < 456; x += 8)
        painter.fillRect(x, 252, 5, 22, QColor(230, 190, 80));
    painter.setPen(QColor(200, 200, 200));
    for (const QRect &chip : {QRect(30, 40, 150, 90), QRect(70, 150, 80, 60), QRect(340, 60, 100, 70)})
        painter.fillRect(chip, QColor(25, 25, 25));
    // Each bank has four switches, at y 20, 50, 80 and 110, and is 36 wide, so it fits inside the
    // 48 by 144 highlights at x 245 and 475.
    for (int x : {251, 481})
        for (int y = 20; y < 140; y += 30) {
            painter.fillRect(x, y, 36, 22, QColor(180, 30, 30));
            painter.fillRect(x + 4, y + 4, 8, 14, QColor(240, 240, 240));
        }
    painter.fillRect(556, 3, 34, 11, QColor(20, 20, 20));
    for (int x = 559; x < 590; x += 11)
        painter.fillRect(x, 6, 5, 5, QColor(220, 200, 120));
    painter.drawText(QRect(0, 200, 600, 30), Qt::AlignCenter, "placeholder board photograph");
    return picture;
}

TRadioPanel *rangePanel(QWidget *parent)
{
    auto *panel = new TRadioPanel(parent);
    panel->setObjectName("RangePanel");
    panel->setGeometry(369, 344, 240, 88);
    panel->setLines({"Each output may span one of several ranges.", "",
                     "Pick a range, then set the channel's switch like the one on the right."});
    auto *switches = new TDipSwitch(panel);
    switches->setGeometry(160, 16, 69, 43);
    switches->setNumSwitches(4);
    switches->setBinaryValueStr("0000");
    auto *ranges = new QComboBox(panel);
    ranges->setGeometry(17, 32, 131, 21);
    // Matched to the combo box entries by index: choosing 0-10V, index 2, gives 0100. The box
    // starts on its first entry, so the first pattern must equal the one set above.
    const QStringList patterns{"0000", "0010", "0100", "1000"};
    ranges->addItems({"0-2.5V", "0-5V", "0-10V", "4-20mA"});
    // activated reports the user's choices, not changes made by code. The pattern list is captured
    // by copy, since the local one is gone by the time the handler runs.
    QObject::connect(ranges, &QComboBox::activated, switches,
                     [=](int index) { switches->setBinaryValueStr(patterns.value(index)); });
    return panel;
}

TRadioPanel *highLevelPanel(QWidget *parent)
{
    auto *panel = new TRadioPanel(parent);
    panel->setObjectName("HighLevelPanel");
    panel->setGeometry(624, 344, 240, 49);
    panel->setLines({"This jumper sets the voltage of a logic high."});
    auto *jumper = new TThreeJumper(panel);
    jumper->setGeometry(168, 16, 43, 18);
    jumper->setJumperState(jsRight);
    auto *five = new QRadioButton("5V", panel);
    five->setGeometry(24, 8, 113, 16);
    // setChecked does not emit clicked, so this has to agree by hand with the jsRight given to the
    // jumper above.
    five->setChecked(true);
    auto *three = new QRadioButton("3.3V", panel);
    three->setGeometry(24, 24, 113, 16);
    QObject::connect(five, &QRadioButton::clicked, jumper, [=] { jumper->setJumperState(jsRight); });
    QObject::connect(three, &QRadioButton::clicked, jumper, [=] { jumper->setJumperState(jsLeft); });
    return panel;
}

TRadioPanel *connectorPanel(QWidget *parent)
{
    auto *panel = new TRadioPanel(parent);
    panel->setObjectName("ConnectorPanel");
    panel->setGeometry(120, 344, 200, 30);
    panel->setLines({"The outputs leave the card on this connector.",
                     "This blue circle only informs."});
    (new QLabel("Output connector", panel))->setGeometry(8, 8, 180, 16);
    return panel;
}

// The panel may be null, as for the trim highlight, or shared, as between the two range
// highlights.
TBoardHighlight *highlight(TBoardImage *board, const char *name, const QString &title,
                           THighlightType type, QRect geometry, TRadioPanel *panel)
{
    auto *h = new TBoardHighlight(board);
    h->setObjectName(name);
    h->setTitle(title);
    h->setHighlightType(type);
    h->setGeometry(geometry);
    h->setRadioPanel(panel);
    return h;
}

} // namespace

QGroupBox *boardSection()
{
    auto *section = new QGroupBox(
        "TBoardImage, TBoardHighlight, popups and menus: hover a circle, click to pin, use the menus");
    section->setMinimumSize(1030, 470);

    auto *bar = new QMenuBar(section);
    bar->setGeometry(12, 22, 600, 22);
    bar->addMenu("&File")->setObjectName("File1");
    bar->addMenu("&Help")->setObjectName("Help1");

    // Created before the panels, so Qt stacks them above it. They overlap: the board reaches down
    // to y 396 and the panels start at 344.
    auto *board = new TBoardImage(section);
    board->setObjectName("BoardImage1");
    board->setAutoSize(false);
    board->setStretch(true);
    board->setGeometry(166, 122, 600, 274);
    board->setPicture(placeholderPicture());

    // Panels wait hidden at their designed places; the popups open there.
    TRadioPanel *range = rangePanel(section);
    TRadioPanel *highLevel = highLevelPanel(section);
    TRadioPanel *connector = connectorPanel(section);

    // References between components are resolved once all of them exist.
    highlight(board, "RangeHighlight2", "Output &Range", htSettings, {475, 0, 48, 144}, range);
    TBoardHighlight *first = highlight(board, "RangeHighlight1", "Output &Range", htSettings, {245, 8, 48, 144}, range);
    highlight(board, "HighLevelHighlight", "&High Level", htSettings, {544, 0, 57, 17}, highLevel);
    highlight(board, "ConnectorHighlight", "&Connector", htOptions, {40, 236, 420, 38}, connector);
    highlight(board, "TrimHighlight", "&Trim", htCalibration, {20, 30, 170, 110}, nullptr);
    // RangeHighlight1 is the second highlight created, so the order of creation does not tell
    // which one is first.
    board->setFirst(first);
    board->setMenu(bar);

    auto *tour = new QPushButton("Start tour", section);
    tour->setGeometry(12, 60, 100, 25);
    QObject::connect(tour, &QPushButton::clicked, board, [board] {
        // sendEvent delivers at once and takes no ownership, so the event can live on the stack;
        // postEvent would need it on the heap.
        TStartTourEvent start;
        QCoreApplication::sendEvent(board, &start);
    });
    return section;
}
