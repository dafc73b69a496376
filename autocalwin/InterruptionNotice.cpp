/*
 * Asks whether to put back the block that an interrupted run found, and restores it when the user
 * agrees. The card is looked up by its base address, then its history entries and a way to read
 * its present block go to the history code, which decides whether an interruption is still
 * unresolved. Without a card, a readable history or such an entry, the function returns silently.
 * The card is locked after the user has agreed, not while the question is open.
 */
#include "InterruptionNotice.h"

#include "CalibrationWindowLink.h"

#include "HexText.h"
#include "HistoryNotice.h"
#include "RegisterAccess.h"
#include "Restore.h"

#include "MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

void OfferRestoreAfterInterruption(QWidget *parent, std::uint16_t cardBase,
                                   const std::function<cardmodel::CardLock()> &lockCard)
{
    const std::optional<cardmodel::FoundCard> card = cardmodel::cardAt(cardBase);
    if (!card)
        return;
    std::optional<autocal::HistoryEntry> interrupted;
    try {
        // The block is passed as a function, so the registers are read when the history code calls
        // it. An exception from that read also ends in the handler below.
        interrupted = autocal::unresolvedInterruption(autocal::listEntries(card->key),
                                                      [&] { return CardRegisters(*card).ReadBlock(); });
    } catch (const std::exception &) {
        return; // the History window says what is wrong with the history
    }
    if (!interrupted)
        return;
    const QString base = QString::fromStdString(cardmodel::hexText(card->key.cardBase));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Interrupted Calibration"),
                    QString::fromStdString(autocal::interruptionText(*interrupted, card->key.cardBase)) +
                        QStringLiteral("\n\nRestore the block it found now? Later, restore it with \"%1\" or from the "
                                       "History window.")
                            .arg(QString::fromStdString(autocal::restoreLastCommand(card->key.cardBase))),
                    QMessageBox::NoButton, parent);
    QPushButton *restoreNow = box.addButton(QStringLiteral("&Restore now"), QMessageBox::AcceptRole);
    // Later is the default button, so pressing Enter at once writes nothing to the card.
    box.setDefaultButton(box.addButton(QStringLiteral("&Later"), QMessageBox::RejectRole));
    box.exec();
    if (box.clickedButton() != restoreNow)
        return;
    try {
        // Taken before the registers are written: if lockCard throws, the restore is skipped and
        // the handler below shows the reason.
        const cardmodel::CardLock lock = lockCard();
        autocal::RegisterAccess access(CardRegisters(*card));
        const autocal::HistoryEntry backup = autocal::restoreBlock(access, card->key, autocal::readAsFound(*interrupted));
        QMessageBox::information(parent, QStringLiteral("Interrupted Calibration"),
                                 QStringLiteral("The block the run found is back on the card at %1. The block it held "
                                                "is kept in %2.")
                                     .arg(base, QString::fromStdString(backup.folder.string())));
    } catch (const std::exception &error) {
        ShowErrorBox(parent, QStringLiteral("The block could not be restored: %1").arg(QString::fromUtf8(error.what())));
    }
}
