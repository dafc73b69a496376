/*
 * Asks for a card's asset tag and writes it through StoreWork. Each edit runs tagEdited, which
 * decides whether Set can be pressed; pressing it runs assign(false), which locks the input and
 * starts a job whose Outcome comes back to assigned. There a change closes the dialog, while a
 * holder leads to a question that may start a second round with assign(true). A failure unlocks
 * the input and keeps the dialog open.
 */
#include "SetTagDialog.h"

#include "Assets.h"
#include "CardRegister.h"
#include "HexText.h"
#include "ProblemLabel.h"
#include "StoreWork.h"
#include "TextColours.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

// What an assignment came to: done, or the tag is on the card holder and stays there until
// the user says to move it.
struct SetTagDialog::Outcome
{
    std::optional<records::TagChange> change;
    // Filled only when change is empty.
    std::string holder;
};

SetTagDialog::SetTagDialog(const records::CardInfo &card, const QString &currentTag, QWidget *parent)
    : QDialog(parent)
    , m_card(card)
    , m_currentTag(currentTag)
    , m_work(new StoreWork(this))
{
    setObjectName(QStringLiteral("SetTagDialog"));
    setWindowTitle(QStringLiteral("Set Asset Tag"));
    auto *layout = new QVBoxLayout(this);
    auto *prompt = new QLabel(QStringLiteral("&Asset tag of the %1 at %2:")
                                  .arg(QString::fromStdString(card.model),
                                       QString::fromStdString(cardmodel::hexText(card.key.ioBase))),
                              this);
    TagEdit = new QLineEdit(currentTag, this);
    TagEdit->setPlaceholderText(QStringLiteral("e.g. LAB-0042"));
    TagEdit->setMinimumWidth(320);
    prompt->setBuddy(TagEdit);
    ProblemLabel = newProblemLabel(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OkButton = buttons->button(QDialogButtonBox::Ok);
    OkButton->setText(QStringLiteral("&Set"));
    layout->addWidget(prompt);
    layout->addWidget(TagEdit);
    layout->addWidget(ProblemLabel);
    layout->addWidget(buttons);

    connect(TagEdit, &QLineEdit::textChanged, this, &SetTagDialog::tagEdited);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { assign(false); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    TagEdit->selectAll();
    // The initial text was set before the connection, so the first check is made by hand.
    tagEdited();
}

void SetTagDialog::tagEdited()
{
    const std::string tag = TagEdit->text().toStdString();
    // An empty tag shows no problem but still keeps Set disabled, as does the unchanged one:
    // opened with LAB-0042, the dialog enables Set only at another valid tag.
    const std::string problem = tag.empty() ? std::string() : records::tagProblem(tag);
    ProblemLabel->setText(QString::fromStdString(problem));
    ProblemLabel->setStyleSheet(RedText);
    OkButton->setEnabled(!tag.empty() && problem.empty() && TagEdit->text() != m_currentTag);
}

void SetTagDialog::assign(bool move)
{
    if (!OkButton->isEnabled() && !move)
        return;
    setWriting(true);
    // The job gets copies of the card and the tag, since it runs on a pool thread where the
    // widgets must not be touched.
    m_work->start<Outcome>(
        [card = m_card, tag = TagEdit->text().toStdString(), move](records::Store &store) {
            Outcome outcome;
            try {
                outcome.change = records::assignTag(store, card, tag, move);
            } catch (const records::TagTakenError &) {
                // A taken tag is an outcome to ask about, not a failure; the holder is looked up
                // here because the store is open only within the job.
                outcome.holder = records::cardText(records::findAsset(store, tag).card.key);
            }
            return outcome;
        },
        [this](const Outcome &outcome) { assigned(outcome); },
        [this](std::exception_ptr error) {
            // Unlocking comes first: it runs tagEdited, which would overwrite the error's text.
            setWriting(false);
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &thrown) {
                // The tag stays typed in for another try.
                ProblemLabel->setText(QString::fromStdString(thrown.what()));
            }
        });
}

void SetTagDialog::assigned(const Outcome &outcome)
{
    const QString tag = TagEdit->text();
    if (outcome.change) {
        // Kept before accept, so that changeText is ready when the dialog closes.
        m_changeText = QString::fromStdString(records::tagChangeText(*outcome.change, tag.toStdString(), m_card.key.ioBase));
        accept();
        return;
    }
    // Unlocked before the question, so that after a refusal another tag can be typed; a move locks
    // it again.
    setWriting(false);
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QStringLiteral("The asset tag %1 is on the card %2.\n\nWas that card moved here? Then move the tag "
                                   "to the %3 at %4: the asset's history goes with it.")
                        .arg(tag, QString::fromStdString(outcome.holder), QString::fromStdString(m_card.model),
                             QString::fromStdString(cardmodel::hexText(m_card.key.ioBase))),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Keeps markup characters in a tag or model from being read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Move Tag"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Keep It There"));
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() == QMessageBox::Yes)
        assign(true);
    else
        ProblemLabel->setText(QStringLiteral("The asset tag %1 stays on the card %2.")
                                  .arg(tag, QString::fromStdString(outcome.holder)));
}

void SetTagDialog::setWriting(bool writing)
{
    TagEdit->setEnabled(!writing);
    // Provisional when unlocking: tagEdited below decides again from the text.
    OkButton->setEnabled(!writing);
    if (writing) {
        ProblemLabel->setText(QStringLiteral("Writing the asset tag to the records store..."));
        ProblemLabel->setStyleSheet(QStringLiteral("color: #606060"));
    } else {
        tagEdited();
    }
}
