#include "AutoCalWindow.h"

#include "AutoCalText.h"
#include "ErrorChartView.h"
#include "HexText.h"
#include "CalibrationWindowLink.h"
#include "Ranges.h"

#include "Application.h"
#include "MessageBoxes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>

#include <algorithm>

namespace {

const QString ManualResource = QStringLiteral("manual");

// The program's own settings file, ~/.config/Kordel/calib.conf.
QSettings ProgramSettings()
{
    return QSettings(QStringLiteral("Kordel"), QStringLiteral("calib"));
}

enum Column { ChannelColumn, FoundMin, FoundFull, TrimMin, TrimFull, LeftMin, LeftFull, VerdictColumn, Columns };

} // namespace

AutoCalWindow::AutoCalWindow(CalibrationWindowLink &link, Services services, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_link(link)
    , m_services(std::move(services))
    , m_run(new AutoCalRun(m_services.engine, m_services.openMeter, this))
{
    setObjectName(QStringLiteral("AutoCalForm"));
    setWindowTitle(QStringLiteral("Automatic Calibration"));
    buildControls();

    connect(RangeBox, &QComboBox::activated, this, Guarded([this] { RangeBoxChange(); }));
    connect(StartButton, &QPushButton::clicked, this, Guarded([this] { StartButtonClick(); }));
    connect(CancelButton, &QPushButton::clicked, this, Guarded([this] { CancelButtonClick(); }));
    connect(FindButton, &QPushButton::clicked, this, Guarded([this] { FindButtonClick(); }));
    connect(AnswerButton, &QPushButton::clicked, this, Guarded([this] { AnswerButtonClick(); }));
    connect(ReadingEdit, &QLineEdit::returnPressed, this, Guarded([this] { AnswerButtonClick(); }));
    connect(HistoryButton, &QPushButton::clicked, this, &AutoCalWindow::historyWanted);
    connect(m_run, &AutoCalRun::progressed, this, &AutoCalWindow::runProgressed);
    connect(m_run, &AutoCalRun::channelChanged, this, &AutoCalWindow::channelChanged);
    connect(m_run, &AutoCalRun::probeWanted, this, &AutoCalWindow::probeWanted);
    connect(m_run, &AutoCalRun::readingWanted, this, &AutoCalWindow::readingWanted);
    connect(m_run, &AutoCalRun::finished, this, &AutoCalWindow::runFinished);

    const QSettings settings = ProgramSettings();
    MeterBox->setCurrentText(settings.value(QStringLiteral("autocal/meter"), ManualResource).toString());
    ScannerCheck->setChecked(settings.value(QStringLiteral("autocal/scanner"), false).toBool());
    RangeBoxChange();
    showCard();
}

AutoCalWindow::~AutoCalWindow()
{
    if (m_discovery.joinable())
        m_discovery.join();
}

void AutoCalWindow::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    CardLabel = new QLabel(this);
    layout->addWidget(CardLabel);

    auto *form = new QFormLayout;
    layout->addLayout(form);

    auto *meterRow = new QHBoxLayout;
    MeterBox = new QComboBox(this);
    MeterBox->setEditable(true);
    MeterBox->setMinimumWidth(280);
    MeterBox->addItem(ManualResource);
    MeterBox->setToolTip(QStringLiteral("TCPIP::host::SOCKET, TCPIP::host::INSTR, /dev/usbtmc0, "
                                        "ASRL/dev/ttyUSB0::INSTR, or manual to type each reading"));
    FindButton = new QPushButton(QStringLiteral("&Find Meters"), this);
    ScannerCheck = new QCheckBox(QStringLiteral("&Scanner connects each channel"), this);
    meterRow->addWidget(MeterBox, 1);
    meterRow->addWidget(FindButton);
    meterRow->addWidget(ScannerCheck);
    auto *meterLabel = new QLabel(QStringLiteral("&Meter:"), this);
    meterLabel->setBuddy(MeterBox);
    form->addRow(meterLabel, meterRow);

    auto *rangeRow = new QHBoxLayout;
    RangeBox = new QComboBox(this);
    RangeBox->addItems(RangeTexts());
    SwitchImage = new QLabel(this);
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
    for (int channel = 0; channel < ChannelCapacity; ++channel) {
        ChannelChecks[channel] = new QCheckBox(QString::number(channel), this);
        ChannelChecks[channel]->setChecked(true);
        channelGrid->addWidget(ChannelChecks[channel], channel / 8, channel % 8);
    }
    form->addRow(QStringLiteral("Channels:"), channelGrid);

    auto *buttons = new QHBoxLayout;
    StartButton = new QPushButton(QStringLiteral("S&tart"), this);
    StartButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setEnabled(false);
    HistoryButton = new QPushButton(QStringLiteral("&History..."), this);
    buttons->addWidget(StartButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);
    buttons->addWidget(HistoryButton);
    layout->addLayout(buttons);

    Progress = new QProgressBar(this);
    Progress->setRange(0, 1);
    Progress->setValue(0);
    StatusLabel = new QLabel(this);
    StatusLabel->setWordWrap(true);
    VerdictLabel = new QLabel(this);
    QFont verdictFont = VerdictLabel->font();
    verdictFont.setPixelSize(28);
    verdictFont.setBold(true);
    VerdictLabel->setFont(verdictFont);
    layout->addWidget(Progress);
    auto *outcome = new QHBoxLayout;
    outcome->addWidget(VerdictLabel);
    outcome->addWidget(StatusLabel, 1);
    layout->addLayout(outcome);

    auto *prompt = new QHBoxLayout;
    PromptLabel = new QLabel(this);
    PromptLabel->setWordWrap(true);
    ReadingEdit = new QLineEdit(this);
    ReadingEdit->setMaximumWidth(120);
    UnitLabel = new QLabel(this);
    AnswerButton = new QPushButton(this);
    prompt->addWidget(PromptLabel, 1);
    prompt->addWidget(ReadingEdit);
    prompt->addWidget(UnitLabel);
    prompt->addWidget(AnswerButton);
    layout->addLayout(prompt);
    hidePrompt();

    Table = new QTableWidget(0, Columns, this);
    Table->setHorizontalHeaderLabels({QStringLiteral("Channel"), QStringLiteral("As found min"),
                                      QStringLiteral("As found full"), QStringLiteral("Min trim"),
                                      QStringLiteral("Full trim"), QStringLiteral("As left min"),
                                      QStringLiteral("As left full"), QStringLiteral("Verdict")});
    Table->verticalHeader()->hide();
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Table->setMinimumHeight(160);
    layout->addWidget(Table, 1);

    Diagnoses = new QPlainTextEdit(this);
    Diagnoses->setReadOnly(true);
    Diagnoses->setMaximumHeight(70);
    Diagnoses->hide();
    layout->addWidget(Diagnoses);

    m_chartPlace = new QVBoxLayout;
    layout->addLayout(m_chartPlace);

    resize(700, 860);
}

void AutoCalWindow::showCard()
{
    if (running())
        return;
    const std::optional<cardmodel::FoundCard> card = m_link.selectedCard();
    const auto hex = [](uint16_t base) { return QString::fromStdString(cardmodel::hexText(base)); };
    m_channels = card ? card->channels : 0;
    CardLabel->setText(card ? QStringLiteral("Card: %1 at %2, calibration block at %3")
                                  .arg(QString::fromStdString(card->model), hex(card->key.cardBase), hex(card->calBase))
                            : QStringLiteral("No card found."));
    for (int channel = 0; channel < ChannelCapacity; ++channel)
        ChannelChecks[channel]->setVisible(channel < m_channels);
    StartButton->setEnabled(card.has_value());
}

void AutoCalWindow::RangeBoxChange()
{
    const int code = RangeSwitchCode(RangeBox->currentIndex());
    QImage diagram(SwitchImage->size(), QImage::Format_RGB32);
    diagram.fill(Qt::white);
    m_link.drawRangeDiagram(diagram, RangeBox->currentIndex());
    SwitchImage->setPixmap(QPixmap::fromImage(diagram));
    SwitchLabel->setText(QStringLiteral("Before you start, set the range switches of every channel to calibrate "
                                        "as the diagram shows: %1.")
                             .arg(SwitchWords(code)));
}

std::vector<int> AutoCalWindow::chosenChannels() const
{
    std::vector<int> channels;
    for (int channel = 0; channel < m_channels; ++channel) {
        if (ChannelChecks[channel]->isChecked())
            channels.push_back(channel);
    }
    return channels;
}

void AutoCalWindow::StartButtonClick()
{
    const std::optional<cardmodel::FoundCard> card = m_link.selectedCard();
    if (running() || !card)
        return;
    if (m_link.inTrimStep()) {
        ShowErrorBox(this, QStringLiteral("A trim step is running in the calibration window. Finish it with Done, "
                                          "then start the automatic calibration."));
        return;
    }
    const QString resource = MeterBox->currentText().trimmed();
    if (resource.isEmpty()) {
        ShowErrorBox(this, QStringLiteral("Type the meter's resource, choose a meter that was found, or choose manual."));
        return;
    }
    const std::vector<int> channels = chosenChannels();
    if (channels.empty()) {
        ShowErrorBox(this, QStringLiteral("Choose at least one channel to calibrate."));
        return;
    }
    QSettings settings = ProgramSettings();
    settings.setValue(QStringLiteral("autocal/meter"), resource);
    settings.setValue(QStringLiteral("autocal/scanner"), ScannerCheck->isChecked());

    autocal::RunSpec spec;
    spec.cardBase = card->key.cardBase;
    spec.calBase = card->calBase;
    spec.deviceId = card->key.deviceId;
    spec.range = RangeBox->currentIndex();
    spec.channels = channels;
    spec.scanner = ScannerCheck->isChecked();
    m_range = spec.range;
    m_run->start(m_link.lockCard("calib (automatic calibration)"), CardRegisters(*card), spec, resource.toStdString());

    clearResults();
    for (int channel : channels) {
        m_rowOfChannel[channel] = Table->rowCount();
        Table->insertRow(Table->rowCount());
        Table->setItem(Table->rowCount() - 1, ChannelColumn, new QTableWidgetItem(QString::number(channel)));
    }
    StatusLabel->setText(resource == ManualResource ? QStringLiteral("Starting: you type each reading.")
                                                    : QStringLiteral("Starting: connecting to the meter at %1.").arg(resource));
    setInputsEnabled(false);
    m_link.holdWorkflow();
}

void AutoCalWindow::CancelButtonClick()
{
    if (!running())
        return;
    CancelButton->setEnabled(false);
    hidePrompt();
    StatusLabel->setText(QStringLiteral("Cancelling: the calibration block goes back as it was found."));
    m_run->cancel();
}

void AutoCalWindow::stopRun(const std::string &reason, bool displayGone)
{
    if (!running())
        return;
    m_run->cancel(reason);
    if (displayGone)
        m_run->finishWithoutDisplay();
    else
        m_run->waitFinished();
}

void AutoCalWindow::FindButtonClick()
{
    if (!m_services.findMeters || m_discovery.joinable())
        return;
    FindButton->setEnabled(false);
    StatusLabel->setText(QStringLiteral("Looking for meters on the network and the USB ports..."));
    // Discovery waits seconds for answers; the window goes on meanwhile.
    m_discovery = std::thread([this] {
        std::vector<meter::FoundMeter> found;
        try {
            found = m_services.findMeters();
        } catch (const std::exception &) {
            // Nothing found is what the person sees; a resource can still be typed.
        }
        QMetaObject::invokeMethod(this, [this, found] { metersFound(found); }, Qt::QueuedConnection);
    });
}

void AutoCalWindow::metersFound(const std::vector<meter::FoundMeter> &found)
{
    m_discovery.join();
    FindButton->setEnabled(!running());
    const QString typed = MeterBox->currentText();
    MeterBox->clear();
    for (const meter::FoundMeter &meter : found) {
        MeterBox->addItem(QString::fromStdString(meter.resource));
        MeterBox->setItemData(MeterBox->count() - 1, QString::fromStdString(meter.description), Qt::ToolTipRole);
    }
    MeterBox->addItem(ManualResource);
    MeterBox->setCurrentText(found.empty() ? typed : QString::fromStdString(found.front().resource));
    StatusLabel->setText(found.empty() ? QStringLiteral("No meter answered. Type its resource, or choose manual.")
                                       : QStringLiteral("Meters found: %1. Choose one in the list.").arg(found.size()));
}

void AutoCalWindow::AnswerButtonClick()
{
    if (!AnswerButton->isVisible())
        return;
    double value = 0;
    if (ReadingEdit->isVisible()) {
        std::string error;
        const std::optional<double> reading
            = meter::parseTypedReading(ReadingEdit->text().toStdString(), m_readingFunction, error);
        if (!reading) {
            PromptLabel->setText(PromptLabel->text().section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n')
                                 + QString::fromStdString(error));
            ReadingEdit->selectAll();
            ReadingEdit->setFocus();
            return;
        }
        value = *reading;
    }
    hidePrompt();
    m_run->answer(value);
}

void AutoCalWindow::runProgressed(const QString &text, int done, int total)
{
    Progress->setRange(0, std::max(total, 1));
    Progress->setValue(std::clamp(done, 0, std::max(total, 1)));
    StatusLabel->setText(text);
}

void AutoCalWindow::channelChanged(const autocal::ChannelResult &channel)
{
    const auto row = m_rowOfChannel.find(channel.channel);
    if (row == m_rowOfChannel.end())
        return;
    const bool current = cardmodel::rangeEnds(m_range).current;
    const auto trimText = [](const std::optional<int> &trim) { return trim ? QString::number(*trim) : QString(); };
    const QString cells[Columns] = {
        QString::number(channel.channel),
        ErrorText(channel.minScale.asFoundError, current),
        ErrorText(channel.fullScale.asFoundError, current),
        trimText(channel.minScale.trim),
        trimText(channel.fullScale.trim),
        ErrorText(channel.minScale.asLeftError, current),
        ErrorText(channel.fullScale.asLeftError, current),
        channel.verdict == autocal::Verdict::NotRun ? QString() : VerdictText(channel.verdict),
    };
    for (int column = 0; column < Columns; ++column)
        Table->setItem(row->second, column, new QTableWidgetItem(cells[column]));
    if (channel.verdict == autocal::Verdict::Fail) {
        Table->item(row->second, VerdictColumn)->setForeground(Qt::red);
        if (!channel.diagnosis.empty()) {
            Diagnoses->appendPlainText(QString::fromStdString(channel.diagnosis));
            Diagnoses->show();
        }
    }
}

void AutoCalWindow::probeWanted(int channel)
{
    showPrompt(QStringLiteral("Put the meter's probe on the output of channel %1, then press Continue.").arg(channel),
               false);
}

void AutoCalWindow::readingWanted(const meter::ReadingRequest &request)
{
    m_readingFunction = request.function;
    // A handheld meter shows a current loop in mA; the meter layer counts in A.
    const bool current = request.function == meter::Function::DcCurrent;
    const QString unit = current ? QStringLiteral("mA") : QStringLiteral("V");
    showPrompt(QStringLiteral("Measure %1 and type the meter's reading.").arg(QString::fromStdString(request.probe)),
               true);
    UnitLabel->setText(
        QStringLiteral("%1   expected %2 %1").arg(unit).arg(request.expected * (current ? 1000 : 1), 0, 'f', 4));
}

void AutoCalWindow::showPrompt(const QString &text, bool askValue)
{
    PromptLabel->setText(text);
    PromptLabel->show();
    ReadingEdit->clear();
    ReadingEdit->setVisible(askValue);
    UnitLabel->setVisible(askValue);
    AnswerButton->setText(askValue ? QStringLiteral("&Enter") : QStringLiteral("C&ontinue"));
    AnswerButton->show();
    raise();
    activateWindow();
    if (askValue)
        ReadingEdit->setFocus();
    else
        AnswerButton->setFocus();
}

void AutoCalWindow::hidePrompt()
{
    for (QWidget *widget : {static_cast<QWidget *>(PromptLabel), static_cast<QWidget *>(ReadingEdit),
                            static_cast<QWidget *>(UnitLabel), static_cast<QWidget *>(AnswerButton)})
        widget->hide();
}

void AutoCalWindow::runFinished(const autocal::RunResult &result)
{
    hidePrompt();
    setInputsEnabled(true);
    m_link.releaseWorkflow();
    for (const autocal::ChannelResult &channel : result.channels)
        channelChanged(channel);

    VerdictLabel->setText(result.failure.empty() && result.verdict == autocal::Verdict::Pass
                              ? QStringLiteral("PASS")
                              : QStringLiteral("FAIL"));
    VerdictLabel->setStyleSheet(result.verdict == autocal::Verdict::Pass ? QStringLiteral("color: #007000")
                                                                         : QStringLiteral("color: #c00000"));
    if (!result.failure.empty())
        StatusLabel->setText(QString::fromStdString(result.failure));
    else if (result.asLeft)
        StatusLabel->setText(QStringLiteral("Every channel is within %1 of its target; the new trims are stored.")
                                 .arg(ToleranceText(result.tolerance, cardmodel::rangeEnds(m_range).current)));
    else
        StatusLabel->setText(QStringLiteral("Finished; the calibration block is as it was found."));
    if (result.failure.empty())
        Progress->setValue(Progress->maximum());

    const bool measured = std::any_of(result.channels.begin(), result.channels.end(), [](const auto &channel) {
        return channel.minScale.asFoundError || channel.fullScale.asFoundError;
    });
    if (measured) {
        Chart = new ErrorChartView(result, this);
        m_chartPlace->addWidget(Chart);
        Chart->show();
    }
    if (m_services.keepRecord) {
        try {
            m_services.keepRecord(result);
        } catch (const std::exception &error) {
            Application::ShowException(error);
        }
    }
}

void AutoCalWindow::setInputsEnabled(bool enabled)
{
    for (QWidget *widget : {static_cast<QWidget *>(MeterBox), static_cast<QWidget *>(FindButton),
                            static_cast<QWidget *>(ScannerCheck), static_cast<QWidget *>(RangeBox),
                            static_cast<QWidget *>(StartButton), static_cast<QWidget *>(HistoryButton)})
        widget->setEnabled(enabled);
    for (QCheckBox *check : ChannelChecks)
        check->setEnabled(enabled);
    CancelButton->setEnabled(!enabled);
}

void AutoCalWindow::clearResults()
{
    Table->setRowCount(0);
    m_rowOfChannel.clear();
    Diagnoses->clear();
    Diagnoses->hide();
    VerdictLabel->clear();
    delete Chart;
    Chart = nullptr;
    Progress->setRange(0, 1);
    Progress->setValue(0);
}

void AutoCalWindow::closeEvent(QCloseEvent *event)
{
    // The card's block goes back as found before the window goes.
    if (running()) {
        CancelButtonClick();
        m_run->waitFinished();
    }
    event->accept();
}
