/*
 * Puts together the support text from the company name and the phrase on how to call, and builds a
 * window around it with a memo and a Close button. The window is returned hidden, and Esc presses
 * Close through the base class.
 */
#include "TTechForm.h"

#include "Anchors.h"
#include "FormLayout.h"
#include "MemoLines.h"

#include <QPlainTextEdit>
#include <QPushButton>

TTechForm::TTechForm(QWidget *owner) : TSupportForm(owner) {}

QString TechSupportText(const QString &companyName, const QString &callHow)
{
    // callHow lands in mid-sentence, after "You can call us" and before "for any", so it must be a
    // phrase without a full stop.
    return QStringLiteral("There are several ways to get technical support. First and fastest is to skim the "
                          "relevant sections of the manual. However, some questions require personal assistance, "
                          "and ")
        + companyName + QStringLiteral(" stands ready to provide that help. You can call us ") + callHow
        + QStringLiteral(" for any of your product questions.\r\n\r\nIn order to provide the best and fastest "
                         "support possible, we ask that you be at your computer when you call, and have the ")
        + companyName + QStringLiteral(" product manual and Software Master CD at hand.");
}

TTechForm *BuildTechForm(QWidget *owner, const QString &companyName, const QString &callHow)
{
    auto *form = new TTechForm(owner);
    form->setObjectName(QStringLiteral("TechForm"));
    form->setWindowTitle(QStringLiteral("Technical Support"));

    form->TechMemo = NewMemo(form, QStringLiteral("TechMemo"));
    SetMemoText(form->TechMemo, TechSupportText(companyName, callHow));

    form->CloseButton = form->AddButton(QStringLiteral("CloseButton"), QStringLiteral("Close"), QRect(165, 105, 73, 25));
    form->setCancelButton(form->CloseButton);
    QWidget::setTabOrder(form->CloseButton, form->TechMemo);
    form->CloseButton->setFocus();

    FitToControls(form);
    setControlAnchors(form->TechMemo, TAnchors(akLeft) | akTop | akRight | akBottom);
    // Centred by the width after the fit, replacing the first x of 165; a width of 273 would give
    // (273 - 73) / 2 = 100.
    form->CloseButton->move((form->width() - form->CloseButton->width()) / 2, form->CloseButton->y());
    setControlAnchors(form->CloseButton, TAnchors(akBottom));
    return form;
}
