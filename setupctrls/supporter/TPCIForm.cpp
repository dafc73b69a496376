/*
 * Assembles the window in a fixed order: controls first, then the fit around them, then anchors
 * and position. It is shown before it is returned, so the caller fills a list that is already on
 * screen.
 */
#include "TPCIForm.h"

#include "Anchors.h"
#include "DesignFonts.h"
#include "FormLayout.h"
#include "MemoLines.h"

#include <QPlainTextEdit>
#include <QPushButton>

TPCIForm::TPCIForm(QWidget *owner) : TSupportForm(owner) {}

TPCIForm *BuildPCIForm(QWidget *owner, const QString &cardName)
{
    auto *form = new TPCIForm(owner);
    form->setObjectName(QStringLiteral("PCIForm"));
    form->setWindowTitle(cardName + QStringLiteral(" Cards installed"));

    form->PCIMemo = NewMemo(form, QStringLiteral("PCIMemo"));
    form->PCIMemo->setFont(DesignFont(QStringLiteral("Tahoma"), 10, true));

    // Centred in the window's first width, and not centred again after the fit.
    constexpr int kCloseWidth = 73;
    // The base class opens the window 320 wide, which puts the button at x = (320 - 73) / 2 = 123.
    form->CloseButton = form->AddButton(QStringLiteral("CloseButton"), QStringLiteral("Close"),
                                        QRect((form->width() - kCloseWidth) / 2, 105, kCloseWidth, 25));
    form->setCancelButton(form->CloseButton);
    QWidget::setTabOrder(form->CloseButton, form->PCIMemo);
    form->CloseButton->setFocus();

    FitToControls(form);
    setControlAnchors(form->PCIMemo, TAnchors(akLeft) | akTop | akRight | akBottom);
    setControlAnchors(form->CloseButton, TAnchors(akBottom));
    PlaceBelowMenu(form, owner);
    form->show();
    return form;
}
