/*
 * Both functions block in QMessageBox's own event loop until the user answers.
 */
#include "MessageBoxes.h"

#include <QMessageBox>

void ShowErrorBox(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, QStringLiteral("Error"), text, QMessageBox::Ok);
}

bool AskConfirmation(QWidget *parent, const QString &text)
{
    // Escape counts as No, so only an explicit Yes gives true.
    return QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                                 QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}
