// The Automatic window's controls and their layout; AutoCalWindow.cpp gives them their behaviour.
#include "AutoCalWindow.h"

#include "AutoCalPrompt.h"
#include "AutoCalResultsView.h"
#include "CardRegisterLine.h"
#include "Ranges.h"
#include "RunDetailsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Widgets are created with the window as parent, but the layouts move them into contents, and so
// into the scroll area, once their row is added to the layout there. A new widget that joins none
// of these layouts would stay outside the scrolled part. Creation order is also the Tab order. The
// first calls of showStanding and showCertificate come only after the labels and buttons they
// concern have been made.
void AutoCalWindow::buildControls()
{
    // On a screen too small for the whole window (a laptop's at 150 %), the window still fits
    // and its contents scroll.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("AutoCalScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Contents follow the width and height of the viewport, so the stretch factors below take
    // effect; scroll bars appear only once the viewport is smaller than the minimum size of
    // contents.
    m_scroll->setWidgetResizable(true);
    outer->addWidget(m_scroll);
    auto *contents = new QWidget(m_scroll);
    m_scroll->setWidget(contents);
    auto *layout = new QVBoxLayout(contents);
    auto *cardRow = new QHBoxLayout;
    CardLabel = new QLabel(this);
    Register = new CardRegisterLine(this);
    cardRow->addWidget(CardLabel, 0, Qt::AlignTop);
    cardRow->addSpacing(24);
    cardRow->addWidget(Register, 1);
    layout->addLayout(cardRow);

    // The meter, range and channels on the left; who, where and how on the right.
    auto *top = new QHBoxLayout;
    layout->addLayout(top);
    auto *form = new QFormLayout;
    // The stretch of 3 here against 2 for Details shares the spare width: of 1000 pixels, about
    // 600 go to the form, as far as minimum widths allow.
    top->addLayout(form, 3);

    auto *meterRow = new QHBoxLayout;
    MeterBox = new QComboBox(this);
    MeterBox->setEditable(true);
    MeterBox->setMinimumWidth(160);
    // The first item added to an empty combo box becomes its current one, so the window starts on
    // manual readings. This happens before the signals are connected below, so MeterBoxChange does
    // not run on a half-built window.
    MeterBox->addItem(ManualResource);
    MeterBox->setToolTip(QStringLiteral("TCPIP::host::SOCKET, TCPIP::host::INSTR, /dev/usbtmc0, "
                                        "ASRL/dev/ttyUSB0::INSTR, or manual to type each reading"));
    FindButton = new QPushButton(QStringLiteral("&Find Meters"), this);
    ScannerCheck = new QCheckBox(QStringLiteral("&Scanner connects each channel"), this);
    meterRow->addWidget(MeterBox, 1);
    meterRow->addWidget(FindButton);
    meterRow->addWidget(ScannerCheck);
    // The label is made by hand because its field is a layout: addRow sets a buddy only for a
    // single widget, and without a buddy Alt+M would lead nowhere. The range label is made the
    // same way.
    auto *meterLabel = new QLabel(QStringLiteral("&Meter:"), this);
    meterLabel->setBuddy(MeterBox);
    form->addRow(meterLabel, meterRow);

    auto *standardRow = new QHBoxLayout;
    StandardLabel = new QLabel(this);
    StandardLabel->setObjectName(QStringLiteral("StandardLabel"));
    // The standing wraps on a narrow window rather than be cut off.
    StandardLabel->setWordWrap(true);
    // Room for two lines is kept from the start, so the rows below do not move when a short
    // standing is replaced by one that wraps once.
    StandardLabel->setMinimumHeight(2 * StandardLabel->fontMetrics().lineSpacing());
    OverdueCheck = new QCheckBox(QStringLiteral("Allow an &overdue reference meter"), this);
    OverdueCheck->setObjectName(QStringLiteral("OverdueCheck"));
    OverdueCheck->setToolTip(QStringLiteral("Use a registered meter past its calibration due date; the certificate "
                                            "says \"calibration overdue\"."));
    standardRow->addWidget(StandardLabel, 1);
    standardRow->addWidget(OverdueCheck);
    form->addRow(QStringLiteral("Reference:"), standardRow);
    showStanding(std::nullopt);
    // Both signals are needed: one tells of an item picked, the other of text typed. Picking an
    // item also changes the edit text, so MeterBoxChange can run twice for one choice and must
    // bear it.
    connect(MeterBox, &QComboBox::currentIndexChanged, this, &AutoCalWindow::MeterBoxChange);
    connect(MeterBox, &QComboBox::editTextChanged, this, &AutoCalWindow::MeterBoxChange);

    auto *rangeRow = new QHBoxLayout;
    RangeBox = new QComboBox(this);
    RangeBox->addItems(RangeTexts());
    SwitchImage = new QLabel(this);
    // Wide enough for the 31 x 30 pixel diagram that CalibrationWindowLink draws; the fixed size
    // keeps the row steady before a picture is set.
    SwitchImage->setFixedSize(32, 30);
    SwitchLabel = new QLabel(this);
    SwitchLabel->setWordWrap(true);
    rangeRow->addWidget(RangeBox);
    rangeRow->addWidget(SwitchImage);
    rangeRow->addWidget(SwitchLabel, 1);
    auto *rangeLabel = new QLabel(QStringLiteral("&Range:"), this);
    rangeLabel->setBuddy(RangeBox);
    form->addRow(rangeLabel, rangeRow);

    auto *channelGrid = new QGridLayout;
    // A box is made for each channel up to ChannelCapacity, whatever card is selected, eight to a
    // row: channel 10 goes to row 1, column 2.
    for (int channel = 0; channel < ChannelCapacity; ++channel) {
        ChannelChecks[channel] = new QCheckBox(QString::number(channel), this);
        ChannelChecks[channel]->setChecked(true);
        channelGrid->addWidget(ChannelChecks[channel], channel / 8, channel % 8);
    }
    form->addRow(QStringLiteral("Channels:"), channelGrid);
    // Made after the left side's controls, so that Tab goes through those first.
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    top->addWidget(divider);
    Details = new RunDetailsPanel(this);
    top->addWidget(Details, 2);

    auto *buttons = new QHBoxLayout;
    StartButton = new QPushButton(QStringLiteral("S&tart"), this);
    StartButton->setDefault(true);
    StartButton->setToolTip(QStringLiteral("Measure the channels as found, find and store new trims, measure them as left."));
    VerifyButton = new QPushButton(QStringLiteral("&Verify"), this);
    VerifyButton->setToolTip(QStringLiteral("Measure the channels as found only; nothing is written to the card."));
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    // There is no run to cancel yet, nor one with failed channels to repeat, so Cancel and Re-run
    // start disabled.
    CancelButton->setEnabled(false);
    RerunButton = new QPushButton(QStringLiteral("Re-run F&ailed"), this);
    RerunButton->setEnabled(false);
    HistoryButton = new QPushButton(QStringLiteral("&History..."), this);
    buttons->addWidget(StartButton);
    buttons->addWidget(VerifyButton);
    buttons->addWidget(CancelButton);
    buttons->addSpacing(12);
    buttons->addWidget(RerunButton);
    buttons->addStretch(1);
    buttons->addWidget(HistoryButton);
    layout->addLayout(buttons);

    Progress = new QProgressBar(this);
    // A range of 0 to 1 at value 0 draws an empty bar; 0 to 0 would make Qt show its moving busy
    // indicator.
    Progress->setRange(0, 1);
    Progress->setValue(0);
    Progress->setTextVisible(true);
    StatusLabel = new QLabel(this);
    StatusLabel->setWordWrap(true);
    VerdictLabel = new QLabel(this);
    QFont verdictFont = VerdictLabel->font();
    verdictFont.setPixelSize(28);
    verdictFont.setBold(true);
    VerdictLabel->setFont(verdictFont);
    layout->addWidget(Progress);
    CertificateLabel = new QLabel(this);
    CertificateLabel->setObjectName(QStringLiteral("CertificateLabel"));
    CertificateLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CertificateButton = new QPushButton(QStringLiteral("Open Cert&ificate"), this);
    CertificateButton->setObjectName(QStringLiteral("CertificateButton"));
    CertificateButton->setToolTip(QStringLiteral("Open the run's certificate in the viewer for PDF files"));
    auto *outcome = new QHBoxLayout;
    outcome->addWidget(VerdictLabel);
    outcome->addWidget(StatusLabel, 1);
    outcome->addWidget(CertificateLabel);
    outcome->addWidget(CertificateButton);
    layout->addLayout(outcome);
    showCertificate(std::nullopt);
    NoticeLabel = new QLabel(this);
    NoticeLabel->setObjectName(QStringLiteral("NoticeLabel"));
    // Notices are shown literally, so that a '<' or '&' in one is not taken for markup.
    NoticeLabel->setTextFormat(Qt::PlainText);
    NoticeLabel->setWordWrap(true);
    // A hidden widget takes no room in the layout, so the results move up until there is a notice.
    NoticeLabel->hide();
    layout->addWidget(NoticeLabel);

    Prompt = new AutoCalPrompt(this);
    layout->addWidget(Prompt);
    Results = new AutoCalResultsView(this);
    // The only row with a stretch factor: extra height of the window goes to the results.
    layout->addWidget(Results, 1);
}
