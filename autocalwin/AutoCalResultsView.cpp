#include "AutoCalResultsView.h"

#include "AutoCalText.h"
#include "ErrorChartView.h"
#include "Ranges.h"
#include "WholeLinesPane.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The diagnoses of several failed channels whole, each wrapped; more scroll.
constexpr int DiagnosisLines = 8;

// The chart's width below which its axes and legend do not fit beside the table.
constexpr int ChartWidthBeside = 440;
constexpr int TableMinHeight = 120; // beside the chart

// The points between the ends, when the run has them, go between the as-left errors and the verdict.
enum Column { ChannelColumn, FoundMin, FoundFull, TrimMin, TrimFull, LeftMin, LeftFull, BetweenColumn };

} // namespace

AutoCalResultsView::AutoCalResultsView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Table and chart side by side: stacked, they would not fit a laptop's screen.
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);

    auto *rows = new QWidget(m_splitter);
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    Table = new QTableWidget(rows);
    setHeadings(false);
    Table->verticalHeader()->hide();
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Rows as high as their text, so that a 16-channel card's rows fit without scrolling.
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
    Table->setMinimumHeight(TableMinHeight);
    rowsLayout->addWidget(Table, 1);

    Diagnoses = new WholeLinesPane(DiagnosisLines, rows);
    Diagnoses->setObjectName(QStringLiteral("Diagnoses"));
    Diagnoses->hide();
    rowsLayout->addWidget(Diagnoses);
    m_splitter->addWidget(rows);
    m_splitter->setStretchFactor(0, 0);
}

void AutoCalResultsView::setHeadings(bool current)
{
    // Headings of two lines, the unit in them: the columns stay as narrow as their numbers,
    // which leaves the chart its room.
    const QString unit = ErrorUnitText(current);
    QStringList headings{QStringLiteral("Channel"), QStringLiteral("As found\nmin (%1)").arg(unit),
                         QStringLiteral("As found\nfull (%1)").arg(unit), QStringLiteral("Min\ntrim"),
                         QStringLiteral("Full\ntrim"), QStringLiteral("As left\nmin (%1)").arg(unit),
                         QStringLiteral("As left\nfull (%1)").arg(unit)};
    if (m_between)
        headings << QStringLiteral("Worst point\nbetween (%1)").arg(unit);
    headings << QStringLiteral("Verdict");
    Table->setColumnCount(static_cast<int>(headings.size()));
    Table->setHorizontalHeaderLabels(headings);
}

int AutoCalResultsView::verdictColumn() const
{
    return m_between ? BetweenColumn + 1 : BetweenColumn;
}

void AutoCalResultsView::startRun(const std::vector<int> &channels, int range, bool verifyOnly, int points)
{
    clear();
    m_verifyOnly = verifyOnly;
    m_range = range;
    m_between = points > 2;
    setHeadings(cardmodel::rangeEnds(range).current);
    for (int channel : channels) {
        const int row = Table->rowCount();
        m_rowOfChannel[channel] = row;
        Table->insertRow(row);
        Table->setItem(row, ChannelColumn, new QTableWidgetItem(QString::number(channel)));
    }
}

void AutoCalResultsView::showChannel(const autocal::ChannelResult &channel)
{
    fillRow(channel, false, false);
}

void AutoCalResultsView::fillRow(const autocal::ChannelResult &channel, bool final, bool rolledBack)
{
    const auto row = m_rowOfChannel.find(channel.channel);
    if (row == m_rowOfChannel.end())
        return;
    const auto trimText = [](const std::optional<int> &trim) { return trim ? QString::number(*trim) : QString(); };
    QStringList cells{
        QString::number(channel.channel),
        ErrorText(channel.minScale.asFoundError, channel.minScale.asFoundUncertainty),
        ErrorText(channel.fullScale.asFoundError, channel.fullScale.asFoundUncertainty),
        trimText(channel.minScale.trim),
        trimText(channel.fullScale.trim),
        ErrorText(channel.minScale.asLeftError, channel.minScale.asLeftUncertainty),
        ErrorText(channel.fullScale.asLeftError, channel.fullScale.asLeftUncertainty),
    };
    // The points between as the verdict judges them: as found in a verification and on a card
    // returned as found, as left otherwise.
    const bool asFound = m_verifyOnly || (final && rolledBack);
    if (m_between)
        cells << WorstBetweenText(channel, asFound, m_range);
    cells << ChannelVerdictText(channel, final, rolledBack, m_verifyOnly);
    for (int column = 0; column < cells.size(); ++column)
        Table->setItem(row->second, column, new QTableWidgetItem(cells[column]));
    if (m_between)
        Table->item(row->second, BetweenColumn)->setToolTip(BetweenListText(channel, asFound, m_range));
    QTableWidgetItem *verdict = Table->item(row->second, verdictColumn());
    if (channel.verdict == autocal::Verdict::Fail)
        verdict->setForeground(Qt::red);
    else if (channel.verdict == autocal::Verdict::Indeterminate) {
        verdict->setForeground(QColor(0xb0, 0x60, 0x00));
        verdict->setToolTip(QStringLiteral("The error lies too near the test limit to decide within the "
                                           "measurement uncertainty: not a pass."));
    }
    if (final && rolledBack)
        verdict->setToolTip(QStringLiteral("The run kept none of its new trims: the card holds the trims it was "
                                           "found with, and this is its verdict as found."));
    if (channel.verdict == autocal::Verdict::Fail && !channel.diagnosis.empty()) {
        m_diagnoses[channel.channel] = channel.diagnosis;
        showDiagnoses();
    }
}

void AutoCalResultsView::showDiagnoses()
{
    QStringList lines;
    for (const auto &[channel, diagnosis] : m_diagnoses)
        lines << QString::fromStdString(diagnosis);
    Diagnoses->setText(lines.join(QLatin1Char('\n')));
    Diagnoses->setVisible(!lines.isEmpty());
}

void AutoCalResultsView::showResult(const autocal::RunResult &result)
{
    const bool rolledBack = result.returnedAsFound;
    for (const autocal::ChannelResult &channel : result.channels)
        fillRow(channel, true, rolledBack);
    // Channels the run never reached.
    for (const auto &[channel, row] : m_rowOfChannel) {
        const bool reached = std::any_of(result.channels.begin(), result.channels.end(),
                                         [channel = channel](const auto &reported) { return reported.channel == channel; });
        if (!reached) {
            autocal::ChannelResult notRun;
            notRun.channel = channel;
            fillRow(notRun, true, rolledBack);
        }
    }

    const bool measured = std::any_of(result.channels.begin(), result.channels.end(), [](const auto &channel) {
        return channel.minScale.asFoundError || channel.fullScale.asFoundError;
    });
    if (measured) {
        Chart = new ErrorChartView(result, m_splitter);
        m_splitter->addWidget(Chart);
        m_splitter->setStretchFactor(1, 1);
        Chart->show();
        arrange(true);
    }
}

int AutoCalResultsView::tableWidth() const
{
    return Table->horizontalHeader()->length() + 2 * Table->frameWidth() + Table->verticalScrollBar()->sizeHint().width();
}

void AutoCalResultsView::arrange(bool anew)
{
    if (!Chart)
        return;
    // The table keeps its whole width, verdicts included; the chart takes the rest where that
    // holds its axes and legend, else it goes under the table (in a window too small for both).
    const int table = tableWidth();
    const Qt::Orientation orientation
        = width() >= table + m_splitter->handleWidth() + ChartWidthBeside ? Qt::Horizontal : Qt::Vertical;
    if (!anew && orientation == m_splitter->orientation())
        return;
    m_splitter->setOrientation(orientation);
    // Over the chart, the table is as high as its rows, so that the window, which then scrolls,
    // does not scroll them a second time.
    Table->setMinimumHeight(orientation == Qt::Horizontal ? TableMinHeight
                                                          : Table->horizontalHeader()->height()
                                                                + Table->verticalHeader()->length()
                                                                + 2 * Table->frameWidth());
    if (orientation == Qt::Horizontal)
        m_splitter->setSizes({table, std::max(width() - table, Chart->minimumWidth())});
    else
        m_splitter->setSizes({Table->minimumHeight(), Chart->minimumHeight()});
}

void AutoCalResultsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(false);
}

void AutoCalResultsView::clear()
{
    Table->setRowCount(0);
    m_rowOfChannel.clear();
    m_diagnoses.clear();
    Diagnoses->clear();
    Diagnoses->hide();
    delete Chart;
    Chart = nullptr;
}
