/*
 * Reads a card's drift through StoreWork and shows it as a chart with a range box, a channel box
 * and a line of notes. lookUp keeps the asset and read fetches its drift; the result comes back to
 * showDrift, which refills the boxes, the chart and the notes together. Choosing a range reads the
 * store again, while choosing a channel just redraws the drift the chart already holds.
 */
#include "DriftPage.h"

#include "DriftChartView.h"
#include "Ranges.h"
#include "StoreWork.h"
#include "TextColours.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString Grey = QStringLiteral("color: #606060");

} // namespace

DriftPage::DriftPage(QWidget *parent)
    : QWidget(parent)
    , m_work(new StoreWork(this))
{
    auto *layout = new QVBoxLayout(this);
    auto *choices = new QHBoxLayout;
    RangeBox = new QComboBox(this);
    RangeBox->setObjectName(QStringLiteral("DriftRangeBox"));
    ChannelBox = new QComboBox(this);
    ChannelBox->setObjectName(QStringLiteral("DriftChannelBox"));
    auto *rangeLabel = new QLabel(QStringLiteral("&Range:"), this);
    rangeLabel->setBuddy(RangeBox);
    auto *channelLabel = new QLabel(QStringLiteral("C&hannel:"), this);
    channelLabel->setBuddy(ChannelBox);
    choices->addWidget(rangeLabel);
    choices->addWidget(RangeBox);
    choices->addSpacing(12);
    choices->addWidget(channelLabel);
    choices->addWidget(ChannelBox);
    choices->addStretch(1);
    layout->addLayout(choices);
    Chart = new DriftChartView(this);
    layout->addWidget(Chart, 1);
    NoteLabel = new QLabel(this);
    NoteLabel->setObjectName(QStringLiteral("DriftNoteLabel"));
    NoteLabel->setTextFormat(Qt::PlainText);
    NoteLabel->setWordWrap(true);
    NoteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    NoteLabel->hide();
    layout->addWidget(NoteLabel);

    // activated fires on the user's choice and not on changes made by code, so refilling the boxes
    // in showDrift and fillChannels starts no further read.
    connect(RangeBox, &QComboBox::activated, this, [this](int index) { read(RangeBox->itemData(index).toInt()); });
    connect(ChannelBox, &QComboBox::activated, this,
            [this](int index) { Chart->showChannel(ChannelBox->itemData(index).toInt()); });
    lookUp(std::nullopt);
}

void DriftPage::lookUp(const std::optional<records::Asset> &asset)
{
    m_asset = asset;
    if (!asset) {
        // Dropped before the page is emptied, so that a late result for the previous card cannot
        // fill it again.
        m_work->drop();
        showDrift({}, -1);
        return;
    }
    read(-1);
}

void DriftPage::waitForAsset()
{
    lookUp(std::nullopt);
    showReading();
}

void DriftPage::showReading()
{
    NoteLabel->setText(QStringLiteral("Reading the records store..."));
    NoteLabel->setStyleSheet(Grey);
    NoteLabel->show();
}

void DriftPage::drop()
{
    m_work->drop();
}

void DriftPage::read(int range)
{
    if (!m_asset)
        return;
    showReading();
    RangeBox->setEnabled(false);
    // A negative range stands for the one charted now, which is itself -1 while the chart is
    // empty.
    const int shown = range >= 0 ? range : Chart->range();
    m_work->start<std::pair<records::Drift, int>>(
        [asset = *m_asset, shown](records::Store &store) {
            // The asset is captured by value because m_asset may change while this runs. With
            // nothing charted, shown is -1 and range 0 is read to learn which ranges exist. If
            // these are 1 and 4, -1 is not among them and the drift is read again on range 1.
            records::Drift drift = records::drift(store, asset, std::max(shown, 0));
            // The range shown so far when the card has runs on it, else the first it has.
            const auto &ranges = drift.ranges;
            if (ranges.empty())
                return std::pair(std::move(drift), -1);
            if (std::find(ranges.begin(), ranges.end(), shown) == ranges.end())
                return std::pair(records::drift(store, asset, ranges.front()), ranges.front());
            return std::pair(std::move(drift), shown);
        },
        [this](const std::pair<records::Drift, int> &read) { showDrift(read.first, read.second); },
        [this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &thrown) {
                // read switched the box off. It comes back even with a single range, since
                // choosing that one again fires activated and so retries the read.
                RangeBox->setEnabled(RangeBox->count() > 0);
                NoteLabel->setText(QString::fromStdString(thrown.what()));
                NoteLabel->setStyleSheet(RedText);
            }
        });
}

void DriftPage::showDrift(const records::Drift &drift, int range)
{
    RangeBox->clear();
    for (const int each : drift.ranges)
        RangeBox->addItem(QString::fromStdString(cardmodel::rangeText(each)), each);
    // For range -1 findData finds nothing and returns -1, which leaves the box without a
    // selection.
    RangeBox->setCurrentIndex(RangeBox->findData(range));
    RangeBox->setEnabled(RangeBox->count() > 1);
    Chart->setDrift(drift, range);
    // Must follow setDrift: fillChannels takes the drift and the shown channel from the chart,
    // which may just have fallen back to AllChannels.
    fillChannels();
    QStringList notes;
    for (const std::string &line : drift.leftOut)
        notes << QString::fromStdString(line);
    NoteLabel->setText(notes.join(QLatin1Char('\n')));
    NoteLabel->setStyleSheet(QString());
    NoteLabel->setVisible(!notes.isEmpty());
}

void DriftPage::fillChannels()
{
    ChannelBox->clear();
    const records::Drift &drift = Chart->drift();
    if (drift.channels.size() > 1) {
        const std::optional<int> worst = worstChannel(drift);
        ChannelBox->addItem(worst ? QStringLiteral("All (worst: %1)").arg(*worst) : QStringLiteral("All"), AllChannels);
    }
    for (const auto &channel : drift.channels)
        ChannelBox->addItem(QString::number(channel.first), channel.first);
    // A sole channel gets no All entry, so findData gives -1 for AllChannels and the maximum picks
    // index 0, that channel.
    ChannelBox->setCurrentIndex(std::max(0, ChannelBox->findData(Chart->shownChannel())));
    ChannelBox->setEnabled(ChannelBox->count() > 1);
}
