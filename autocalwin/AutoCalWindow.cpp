/*
 * Runs the automatic calibration window: it collects the operator's choices, starts one run at a
 * time on the selected card, and shows progress, questions and results. The start buttons and the
 * rerun button meet in startRun, which checks the conditions, builds the run's specification,
 * hands over the card's lock and disables the inputs. The run's signals then feed the results
 * view, the prompt and the progress bar until runFinished keeps the record and gives the controls
 * back. The meter search has its own thread and returns to the window through a queued call.
 */
#include "AutoCalWindow.h"

#include "AutoCalPrompt.h"
#include "AutoCalResultsView.h"
#include "AutoCalText.h"
#include "CalibrationWindowLink.h"
#include "CardRegisterLine.h"
#include "CertificateViewer.h"
#include "HexText.h"
#include "Ranges.h"
#include "Resource.h"
#include "RunDetailsPanel.h"
#include "SettingsFile.h"
#include "StandardsFile.h"
#include "TextColours.h"
#include "WindowPlacement.h"

#include "Application.h"
#include "MessageBoxes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHideEvent>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSpinBox>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

const QString PlaceKey = QStringLiteral("autocal/window");
// Table and chart side by side at their natural sizes; RestoreWindowPlace fits it to the screen.
constexpr QSize DefaultSize{1280, 700};

bool SameCard(const cardmodel::CardKey &a, const cardmodel::CardKey &b)
{
    // Both parts must agree, so another model found at the same base address counts as a different
    // card.
    return a.deviceId == b.deviceId && a.cardBase == b.cardBase;
}

} // namespace

// The services parameter has been moved from by the time the run is built, so m_run takes its
// functions from m_services. That needs m_services to be declared before m_run in the class, as
// members are initialized in declaration order.
AutoCalWindow::AutoCalWindow(CalibrationWindowLink &link, Services services, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_link(link)
    , m_services(std::move(services))
    , m_run(new AutoCalRun(m_services.engine, m_services.openMeter, this))
{
    setObjectName(QStringLiteral("AutoCalForm"));
    setWindowTitle(QStringLiteral("Automatic Calibration"));
    // The connections and settings below use the controls, so this has to come before them.
    buildControls();

    connect(RangeBox, &QComboBox::activated, this, Guarded([this] { RangeBoxChange(); }));
    connect(StartButton, &QPushButton::clicked, this, Guarded([this] { StartButtonClick(); }));
    connect(VerifyButton, &QPushButton::clicked, this, Guarded([this] { VerifyButtonClick(); }));
    connect(RerunButton, &QPushButton::clicked, this, Guarded([this] { RerunButtonClick(); }));
    connect(CancelButton, &QPushButton::clicked, this, Guarded([this] { CancelButtonClick(); }));
    connect(FindButton, &QPushButton::clicked, this, Guarded([this] { FindButtonClick(); }));
    connect(HistoryButton, &QPushButton::clicked, this, &AutoCalWindow::historyWanted);
    connect(CertificateButton, &QPushButton::clicked, this, Guarded([this] { OpenCertificate(this, m_certificate); }));
    connect(Prompt, &AutoCalPrompt::answered, m_run, &AutoCalRun::answer);
    connect(m_run, &AutoCalRun::progressed, this, &AutoCalWindow::runProgressed);
    connect(m_run, &AutoCalRun::channelChanged, Results, &AutoCalResultsView::showChannel);
    connect(m_run, &AutoCalRun::probeWanted, Prompt, &AutoCalPrompt::askProbe);
    connect(m_run, &AutoCalRun::readingWanted, Prompt, &AutoCalPrompt::askReading);
    // Connected after the prompt's own slots: Qt calls slots in the order of connection, so the
    // question is in place before the window scrolls to it.
    connect(m_run, &AutoCalRun::probeWanted, this, &AutoCalWindow::revealPrompt);
    connect(m_run, &AutoCalRun::readingWanted, this, &AutoCalWindow::revealPrompt);
    connect(m_run, &AutoCalRun::finished, this, &AutoCalWindow::runFinished);

    const QSettings settings = autocal::programSettings();
    MeterBox->setCurrentText(settings.value(QStringLiteral("autocal/meter"), ManualResource).toString());
    ScannerCheck->setChecked(settings.value(QStringLiteral("autocal/scanner"), false).toBool());
    // QComboBox::activated fires on a choice by the user, not at startup, so the first diagram and
    // switch text are made by a direct call.
    RangeBoxChange();
    showCard();
    RestoreWindowPlace(this, PlaceKey, DefaultSize);
}

AutoCalWindow::~AutoCalWindow()
{
    // The search thread uses this window, and destroying a std::thread that is still joinable ends
    // the program. A search under way therefore holds up the destructor until it returns.
    if (m_discovery.joinable())
        m_discovery.join();
}

void AutoCalWindow::showCard()
{
    // During a run the window keeps showing the card the run was started on; a changed selection
    // is not taken over.
    if (running())
        return;
    const std::optional<cardmodel::FoundCard> card = m_link.selectedCard();
    const auto hex = [](uint16_t base) { return QString::fromStdString(cardmodel::hexText(base)); };
    // Zero without a card, which also makes chosenChannels return an empty list.
    m_channels = card ? card->channels : 0;
    // Results stay while the same card is selected and go once another card, or none, is: they
    // must not be read as the new card's.
    if (m_resultsCard && (!card || !SameCard(*m_resultsCard, card->key)))
        clearResults();
    CardLabel->setText(card ? QStringLiteral("Card: %1 at %2, calibration block at %3")
                                  .arg(QString::fromStdString(card->model), hex(card->key.cardBase), hex(card->calBase))
                            : QStringLiteral("No card found."));
    // Boxes beyond the card's channels are hidden but may stay ticked; chosenChannels stops at
    // m_channels and so leaves them out.
    for (int channel = 0; channel < ChannelCapacity; ++channel)
        ChannelChecks[channel]->setVisible(channel < m_channels);
    StartButton->setEnabled(card.has_value());
    VerifyButton->setEnabled(card.has_value());
    // Hidden, the window reads the store once shown.
    if (isVisible())
        Register->lookUp(card);
}

void AutoCalWindow::registerChanged()
{
    if (isVisible())
        Register->lookUp(m_link.selectedCard());
}

void AutoCalWindow::showStoreNotice(const QString &line)
{
    NoticeLabel->setText(line);
    NoticeLabel->show();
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
    // Channels come out in ascending order, numbered from 0.
    for (int channel = 0; channel < m_channels; ++channel) {
        if (ChannelChecks[channel]->isChecked())
            channels.push_back(channel);
    }
    return channels;
}

void AutoCalWindow::StartButtonClick()
{
    startFromControls(false);
}

void AutoCalWindow::VerifyButtonClick()
{
    startFromControls(true);
}

void AutoCalWindow::RerunButtonClick()
{
    // Filled by runFinished with the channels that failed or were indeterminate, and emptied by
    // clearResults.
    if (m_failed.empty())
        return;
    // The last run again, as it was asked for, on what it did not pass.
    RunRequest request = m_request;
    // The list is copied into a local request because startRun empties m_failed, through
    // clearResults, once the run has started.
    request.channels = m_failed;
    startRun(request);
}

void AutoCalWindow::startFromControls(bool verifyOnly)
{
    // Trimmed first, so that an entry of blanks counts as no resource.
    const QString resource = QString::fromStdString(meter::trimmedResource(MeterBox->currentText().toStdString()));
    if (resource.isEmpty()) {
        ShowErrorBox(this, QStringLiteral("Type the meter's resource, choose a meter that was found, or choose manual."));
        return;
    }
    const std::vector<int> channels = chosenChannels();
    if (channels.empty()) {
        ShowErrorBox(this, verifyOnly ? QStringLiteral("Choose at least one channel to verify.")
                                      : QStringLiteral("Choose at least one channel to calibrate."));
        return;
    }
    startRun({resource, RangeBox->currentIndex(), ScannerCheck->isChecked(), verifyOnly, channels,
              Details->PointsBox->value()});
}

void AutoCalWindow::startRun(const RunRequest &request)
{
    const std::optional<cardmodel::FoundCard> card = m_link.selectedCard();
    // The selection is asked for afresh, since the card may have changed or gone since the button
    // was enabled. This also keeps a second run from starting over the first.
    if (running() || !card)
        return;
    // A trim step belongs to the calibration window and is still working on the card, so the
    // operator has to finish it first.
    if (m_link.inTrimStep()) {
        ShowErrorBox(this, QStringLiteral("A trim step is running in the calibration window. Finish it with Done, "
                                          "then start the automatic calibration."));
        return;
    }
    // Without usable details nothing is stored and no card lock is asked for.
    const std::optional<RunDetails> details = Details->read();
    if (!details)
        return;
    // Stored before the standards are read, so the choice of meter and scanner is kept even when a
    // bad standards file stops the start.
    QSettings settings = autocal::privateSettings();
    settings.setValue(QStringLiteral("autocal/meter"), request.resource);
    settings.setValue(QStringLiteral("autocal/scanner"), request.scanner);
    Details->remember();

    autocal::RunSpec spec;
    // The standards are read anew for each run. An error ends the start here, before the card is
    // locked or the display changed.
    try {
        spec.standards = autocal::readStandards();
    } catch (const std::exception &error) {
        ShowErrorBox(this, QString::fromStdString(error.what()));
        return;
    }
    spec.allowOverdue = OverdueCheck->isChecked();
    spec.allowOverdueBy = "tick \"Allow an overdue reference meter\"";
    spec.cardBase = card->key.cardBase;
    spec.calBase = card->calBase;
    spec.deviceId = card->key.deviceId;
    spec.range = request.range;
    spec.channels = request.channels;
    spec.nplc = details->nplc;
    spec.points = request.points;
    spec.scanner = request.scanner;
    spec.verifyOnly = request.verifyOnly;
    // Kept for RerunButtonClick, which repeats this request with other channels.
    m_request = request;
    // Emptied first, so nothing from an earlier record carries over; runFinished passes it to
    // keepRecord when the run ends.
    m_info = {};
    m_info.operatorName = details->operatorName;
    m_info.environment = details->environment;
    m_info.laboratory = Details->laboratory();
    // The lock passes to the run, which holds it until its end. The display changes after this
    // call, so if taking the lock throws, the last results stay and the inputs remain enabled.
    m_run->start(m_link.lockCard(request.verifyOnly ? "calib (automatic verification)" : "calib (automatic calibration)"),
                 CardRegisters(*card), spec, request.resource.toStdString());

    clearResults();
    // Set after clearResults, which resets it. showCard compares it with the selection to decide
    // whether the results may stay.
    m_resultsCard = card->key;
    m_cancelled = false;
    Results->startRun(spec.channels, spec.range, spec.verifyOnly, spec.points);
    const QString meter = request.resource == ManualResource
                              ? QStringLiteral("you type each reading.")
                              : QStringLiteral("connecting to the meter at %1.").arg(request.resource);
    StatusLabel->setText((request.verifyOnly ? QStringLiteral("Verifying: ") : QStringLiteral("Starting: ")) + meter);
    // This and holdWorkflow are undone together in runFinished; a new way of ending a run has to
    // go through there, or the window stays disabled.
    setInputsEnabled(false);
    m_link.holdWorkflow();
}

void AutoCalWindow::CancelButtonClick()
{
    if (!running())
        return;
    // One request is enough, and the run does not end here: it puts the block back first and then
    // reports through runFinished, which restores the controls.
    CancelButton->setEnabled(false);
    // Makes FinalProgressFormat say "Cancelled at" rather than "Stopped at" when the run did not
    // reach its end.
    m_cancelled = true;
    Prompt->withdraw();
    StatusLabel->setText(QStringLiteral("Cancelling: the calibration block goes back as it was found."));
    m_run->cancel();
}

void AutoCalWindow::stopRun(const std::string &reason, bool displayGone)
{
    if (!running())
        return;
    // m_cancelled stays as it was, so a run ended from here without CancelButton reads "Stopped
    // at".
    m_run->cancel(reason);
    // Set before the wait, because runFinished reads it and may be called while the wait is going
    // on.
    m_displayGone = displayGone;
    if (displayGone)
        m_run->finishWithoutDisplay();
    else
        m_run->waitFinished();
}

void AutoCalWindow::FindButtonClick()
{
    // The thread stays joinable until metersFound joins it. The disabled button alone would not
    // prevent a second search, since a run ending meanwhile enables the inputs again, and
    // assigning to a joinable std::thread ends the program.
    if (!m_services.findMeters || m_discovery.joinable())
        return;
    FindButton->setEnabled(false);
    clearVerdict();
    StatusLabel->setText(QStringLiteral("Looking for meters on the network and the USB ports..."));
    // Discovery waits seconds for answers; the window goes on meanwhile.
    m_discovery = std::thread([this] {
        std::vector<meter::FoundMeter> found;
        try {
            found = m_services.findMeters();
        } catch (const std::exception &) {
            // Nothing found is what the person sees; a resource can still be typed.
        }
        // Widgets may be touched on the GUI thread alone, so the list is copied into a queued
        // call. Qt drops the call if the window is destroyed first.
        QMetaObject::invokeMethod(this, [this, found] { metersFound(found); }, Qt::QueuedConnection);
    });
}

void AutoCalWindow::metersFound(const std::vector<meter::FoundMeter> &found)
{
    // Posting this call was the thread's last step, so the join is short; it also makes the next
    // search possible.
    m_discovery.join();
    // A run may have started during the search; the button then stays off until runFinished
    // enables the inputs.
    FindButton->setEnabled(!running());
    // Saved before clear() can remove it, and put back below when no meter was found; otherwise
    // the first meter found is chosen.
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

void AutoCalWindow::MeterBoxChange()
{
    // A found meter's identity is its item's tool tip; a typed resource is known once a run asks.
    const int index = MeterBox->findText(MeterBox->currentText());
    // Text that matches no item gives an empty identity, and so does the manual entry, which
    // metersFound adds without a tool tip.
    const std::string identity =
        index < 0 ? std::string() : MeterBox->itemData(index, Qt::ToolTipRole).toString().toStdString();
    if (autocal::serialFromIdentity(identity).empty()) {
        showStanding(std::nullopt);
        return;
    }
    try {
        showStanding(autocal::meterStanding(identity, autocal::readStandards(), autocal::localToday()));
    } catch (const std::exception &error) {
        // The error goes into the label instead of a message box, so picking a meter is not
        // interrupted; startRun shows it in a box if the standards still cannot be read.
        StandardLabel->setText(QString::fromStdString(error.what()));
        StandardLabel->setStyleSheet(RedText);
    }
}

void AutoCalWindow::showStanding(const std::optional<autocal::MeterStanding> &standing)
{
    StandardLabel->setText(standing ? QString::fromStdString(autocal::standingText(*standing))
                                    : QStringLiteral("found by the serial number the meter reports when a run starts"));
    // No standing at all is shown in the plain style, not as a warning.
    StandardLabel->setStyleSheet(standing && standing->overdue ? QStringLiteral("color: #c00000; font-weight: bold")
                                                               : QString());
}

void AutoCalWindow::revealPrompt()
{
    // Once the question just shown has its place in the layout.
    QMetaObject::invokeMethod(this, [this] { m_scroll->ensureWidgetVisible(Prompt); }, Qt::QueuedConnection);
}

void AutoCalWindow::runProgressed(const QString &text, int done, int total)
{
    // A range of 0 to 0 would turn QProgressBar into a busy indicator, so a total of 0 counts as
    // 1. The value is clamped to the same range because the bar ignores one outside it: 12 of 10
    // shows as 10.
    Progress->setRange(0, std::max(total, 1));
    Progress->setValue(std::clamp(done, 0, std::max(total, 1)));
    StatusLabel->setText(text);
}

void AutoCalWindow::runFinished(const autocal::RunResult &result)
{
    // The record first: with the display gone, the first widget touched ends the program.
    std::optional<std::string> recordError;
    std::optional<Services::Certificate> certificate;
    if (m_services.keepRecord) {
        // A record that cannot be written must not leave the controls disabled or hide the
        // results, so its message is kept and raised as the last step.
        try {
            certificate = m_services.keepRecord(result, m_info);
        } catch (const std::exception &error) {
            recordError = error.what();
        }
    }
    if (m_displayGone)
        return;

    Prompt->withdraw();
    // This also switches RerunButton off, so the button is decided further down, once the failed
    // channels are known.
    setInputsEnabled(true);
    m_link.releaseWorkflow();
    registerChanged(); // the run's verdict may have moved the due date
    Results->showResult(result);
    if (result.meterStanding)
        showStanding(result.meterStanding);

    const QString verdict = RunVerdictText(result);
    VerdictLabel->setText(verdict);
    // The colour is picked by the exact words of RunVerdictText, so a change of wording there has
    // to be made here too. "FAIL" and "NOT ADJUSTED" both fall through to red.
    VerdictLabel->setStyleSheet(verdict == QStringLiteral("PASS")      ? QStringLiteral("color: #007000")
                                : verdict == QStringLiteral("NOT RUN") ? QStringLiteral("color: #606060")
                                : verdict == QStringLiteral("INDETERMINATE") ? QStringLiteral("color: #a05a00")
                                                                       : RedText);
    StatusLabel->setText(RunStatusText(result));
    showCertificate(certificate);
    // startRun emptied the list through clearResults, so it holds this run's channels alone.
    // Undecided ones are left out: with 1 failed, 2 indeterminate and 3 not run, the rerun takes 1
    // and 2.
    for (const autocal::ChannelResult &channel : result.channels) {
        if (channel.verdict == autocal::Verdict::Fail || channel.verdict == autocal::Verdict::Indeterminate)
            m_failed.push_back(channel.channel);
    }
    RerunButton->setEnabled(!m_failed.empty());
    RerunButton->setToolTip(m_failed.empty() ? QString()
                                             : QStringLiteral("%1 %2 again, as a new event.")
                                                   .arg(result.spec.verifyOnly ? QStringLiteral("Verify")
                                                                               : QStringLiteral("Calibrate"),
                                                        ChannelsText(m_failed)));
    const bool reachedEnd = RunReachedEnd(result);
    // A run that stopped early leaves the bar where it was, so the percentage in the label tells
    // how far it got.
    if (reachedEnd)
        Progress->setValue(Progress->maximum());
    Progress->setFormat(FinalProgressFormat(reachedEnd, m_cancelled));
    if (recordError)
        Application::ShowException(std::runtime_error(*recordError));
}

void AutoCalWindow::showCertificate(const std::optional<Services::Certificate> &certificate)
{
    // An empty path goes with the hidden button, so an earlier run's certificate cannot be opened
    // by mistake.
    m_certificate = certificate ? certificate->pdf : std::filesystem::path();
    CertificateLabel->setText(certificate ? QStringLiteral("Certificate %1").arg(QString::fromStdString(certificate->number))
                                          : QString());
    CertificateLabel->setVisible(certificate.has_value());
    CertificateButton->setVisible(certificate.has_value());
}

void AutoCalWindow::setInputsEnabled(bool enabled)
{
    for (QWidget *widget : {static_cast<QWidget *>(MeterBox), static_cast<QWidget *>(FindButton),
                            static_cast<QWidget *>(ScannerCheck), static_cast<QWidget *>(OverdueCheck),
                            static_cast<QWidget *>(RangeBox), static_cast<QWidget *>(Details),
                            static_cast<QWidget *>(StartButton), static_cast<QWidget *>(VerifyButton),
                            static_cast<QWidget *>(HistoryButton)})
        widget->setEnabled(enabled);
    // Off in both directions: whether a rerun makes sense depends on m_failed, which this method
    // does not look at.
    RerunButton->setEnabled(false);
    for (QCheckBox *check : ChannelChecks)
        check->setEnabled(enabled);
    // The opposite of the other controls: cancelling is possible just while they are disabled.
    CancelButton->setEnabled(!enabled);
}

void AutoCalWindow::clearVerdict()
{
    // Leaves the results table and certificate alone, so a meter search does not wipe the last
    // run.
    VerdictLabel->clear();
    StatusLabel->clear();
}

void AutoCalWindow::clearResults()
{
    clearVerdict();
    showCertificate(std::nullopt);
    Results->clear();
    // Forgetting the card together with its results keeps showCard from clearing again, which
    // would also wipe the status line.
    m_resultsCard.reset();
    m_failed.clear();
    RerunButton->setEnabled(false);
    RerunButton->setToolTip(QString());
    Progress->setRange(0, 1);
    Progress->setValue(0);
    Progress->setFormat(QStringLiteral("%p%"));
}

void AutoCalWindow::blockChanged()
{
    if (running())
        return;
    // The shown errors were measured with the block as it was before the restore. The notice comes
    // second because clearResults empties the status line.
    clearResults();
    StatusLabel->setText(QStringLiteral("The calibration block was restored from the history; start a run to "
                                        "measure the card as it is now."));
}

void AutoCalWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimized window is restored;
    // the lookup is for a show by the program, and makes up for those showCard and registerChanged
    // skip while hidden.
    if (!event->spontaneous())
        Register->lookUp(m_link.selectedCard());
}

void AutoCalWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The counterpart of showEvent: minimizing keeps the register line, hiding the window drops
    // it.
    if (!event->spontaneous())
        Register->drop();
}

void AutoCalWindow::closeEvent(QCloseEvent *event)
{
    // Closed by the person at the screen, the window asks first; closed with the calibration
    // window, or by the program, it goes at once. Either way the card's block goes back as
    // found before the window goes.
    if (running()) {
        if (event->spontaneous()
            && QMessageBox::question(this, windowTitle(),
                                     QStringLiteral("A calibration is running. Close the window and cancel it? "
                                                    "The calibration block goes back as it was found."),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        // The run may have ended by itself while the question was open; CancelButtonClick then
        // does nothing. Otherwise it withdraws any open question, and the wait serves the card
        // accesses that put the block back.
        CancelButtonClick();
        m_run->waitFinished();
    }
    // Only a window on the screen has a place of its own; a hidden one would keep where it
    // was put, off by its frame, not where it was left.
    if (isVisible())
        SaveWindowPlace(this, PlaceKey);
    event->accept();
}
