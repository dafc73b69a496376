/*
 * Looks up one card in the records store in the background and shows the outcome in a row of two
 * labels. lookUp empties m_asset, puts up a waiting line and hands the query to m_work; its answer
 * ends in showAsset, its failure in showError, and both emit read(). The row has two forms, a
 * single wrapping line (showLine) or tag and due date side by side (showAsset), and each method
 * sets whatever the other changed.
 */
#include "CardRegisterLine.h"

#include "CardRegister.h"
#include "StoreWork.h"
#include "TextColours.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {


QString Text(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

CardRegisterLine::CardRegisterLine(QWidget *parent)
    : QWidget(parent)
    , m_work(new StoreWork(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    TagLabel = new QLabel(this);
    TagLabel->setObjectName(QStringLiteral("TagLabel"));
    DueLabel = new QLabel(this);
    DueLabel->setObjectName(QStringLiteral("DueLabel"));
    for (QLabel *label : {TagLabel, DueLabel}) {
        // A tag may hold '<' and '&'.
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    layout->addWidget(TagLabel);
    layout->addSpacing(16);
    // The due date takes what is left, so that the line keeps to the left; the pass it comes
    // from never widens the window (the tip shows it whole where the line is short).
    DueLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(DueLabel, 1);
}

// Sets wrapping, stretch, style and the hidden due date together; showAsset has to undo each of
// them, so a property added here needs its counterpart there.
void CardRegisterLine::showLine(const QString &line, const QString &style)
{
    // The store's line names a path or URL and the driver's reason: it takes the whole width
    // and wraps rather than widen the window.
    TagLabel->setWordWrap(true);
    // layout() returns a plain QLayout, which has no stretch factors; the cast holds because the
    // constructor installs a QHBoxLayout.
    static_cast<QBoxLayout *>(layout())->setStretchFactor(TagLabel, 1);
    TagLabel->setText(line);
    TagLabel->setStyleSheet(style);
    DueLabel->hide();
}

void CardRegisterLine::lookUp(const std::optional<cardmodel::FoundCard> &card)
{
    // Cleared before anything else, so asset() never gives the previous card's entry while the new
    // one is being read.
    m_asset.reset();
    if (!card) {
        // Without this, an earlier lookup could still fill the line after the card was deselected.
        // This path ends without read().
        m_work->drop();
        showLine(QString(), QString());
        return;
    }
    showLine(QStringLiteral("Reading the records store..."), QStringLiteral("color: #606060"));
    // Captured by value below, since the query runs on another thread and may outlast this call
    // and its card.
    const records::CardKey key{records::thisStation(), card->key.deviceId, card->key.cardBase};
    m_work->start<std::optional<records::Asset>>(
        [key](records::Store &store) -> std::optional<records::Asset> {
            const std::vector<records::Asset> assets = records::assets(store);
            const records::Asset *asset = records::assetAt(assets, key);
            // assetAt points into the local vector, so the entry is copied out before the vector
            // goes.
            return asset ? std::optional(*asset) : std::nullopt;
        },
        [this](const std::optional<records::Asset> &asset) { showAsset(asset); },
        [this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &thrown) {
                showError(Text(thrown.what()));
            }
        });
}

void CardRegisterLine::drop()
{
    m_work->drop();
}

bool CardRegisterLine::reading() const
{
    return m_work->busy();
}

void CardRegisterLine::showAsset(const std::optional<records::Asset> &asset)
{
    m_asset = asset;
    // Taken once, so that the due text and its red colour cannot disagree when midnight UTC passes
    // between them.
    const std::string today = records::todayUtc();
    TagLabel->setWordWrap(false);
    static_cast<QBoxLayout *>(layout())->setStretchFactor(TagLabel, 0);
    TagLabel->setStyleSheet(QString());
    TagLabel->setText((asset && !asset->tag.empty() ? QStringLiteral("Asset tag: %1").arg(Text(asset->tag))
                                                    : QStringLiteral("No asset tag"))
                      + QStringLiteral(", calibration interval %1")
                            .arg(Text(records::intervalText(asset ? asset->interval : records::DefaultInterval))));
    // A card without an entry passes a null pointer here and to isOverdue, and shows
    // DefaultInterval above.
    DueLabel->setText(QStringLiteral("Due: %1").arg(Text(records::dueText(asset ? &*asset : nullptr, today))));
    DueLabel->setToolTip(DueLabel->text());
    DueLabel->setStyleSheet(records::isOverdue(asset ? &*asset : nullptr, today) ? RedText + QStringLiteral("; font-weight: bold") : QString());
    DueLabel->show();
    emit read();
}

void CardRegisterLine::showError(const QString &line)
{
    // m_asset is still empty from lookUp, so asset() gives nothing after a failure.
    showLine(line, RedText);
    emit read();
}
