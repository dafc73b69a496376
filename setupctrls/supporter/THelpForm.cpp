/*
 * Builds the instructions window and runs its Start button. BuildHelpForm lays out the title, the
 * text and the button at a fixed design size, sets the anchors and then enlarges the form to suit
 * the screen. The form centres itself on the main window when first shown, and Start hides it and
 * passes a tour event to the board picture.
 */
#include "THelpForm.h"

#include "Anchors.h"
#include "DesignFonts.h"
#include "FormLayout.h"
#include "HelpDocument.h"
#include "MainWindowParts.h"
#include "RtfReader.h"
#include "StartTour.h"
#include "TBoardImage.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRichWidth = 305;
constexpr int kStartWidth = 172;
constexpr int kStartHeight = 24;
const QColor kRichBackground(221, 221, 221);

int RoundHalfEven(double value)
{
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(value));   // the default rounding mode rounds halves to even
}

} // namespace

THelpForm::THelpForm(QWidget *owner) : TSupportForm(owner) {}

void THelpForm::StartButtonClick(QObject *)
{
    hide();
    QWidget *mainWindow = parentWidget();
    if (!mainWindow)
        return;
    // Only direct children of the client area are searched, and the first board found gets the
    // event; without a board the form is just hidden.
    for (QObject *child : ClientArea(mainWindow)->children()) {
        if (auto *board = qobject_cast<TBoardImage *>(child)) {
            TStartTourEvent startTour;
            // sendEvent returns after the event has been handled, so an event on the stack is
            // enough.
            QCoreApplication::sendEvent(board, &startTour);
            return;
        }
    }
}

void THelpForm::showEvent(QShowEvent *event)
{
    // Done on the first show only, so later shows do not centre the form again.
    if (!placed_ && parentWidget()) {
        placed_ = true;
        const QRect mainFrame = parentWidget()->window()->frameGeometry();
        move(mainFrame.center() - QPoint(width() / 2, height() / 2));
    }
    TSupportForm::showEvent(event);
}

double HelpScreenScale(const QSize &screen)
{
    // The tighter direction decides: 1920 x 1080 gives 2.4 both ways, while 1280 x 1024 gives 1.6
    // from the width. The form never shrinks below its design size.
    const double scale = std::min(screen.height() / 450.0, screen.width() / 800.0);
    return std::max(scale, 1.0);
}

QSize ScaleClientSize(const QSize &client, double scale)
{
    return QSize(RoundHalfEven(client.width() * scale), RoundHalfEven(client.height() * scale));
}

// The form is returned hidden, already filled and scaled; showing it is left to the caller.
THelpForm *BuildHelpForm(QWidget *owner, const QString &companyName, const QString &cardName,
                         const QString &seriesSuffix, bool multiPort, bool listHint)
{
    auto *form = new THelpForm(owner);
    form->setObjectName(QStringLiteral("HelpForm"));
    form->setWindowTitle(QStringLiteral("Instructions for Settings utility"));

    form->HelpLabel = new QLabel(QStringLiteral("How to use this program"), form);
    form->HelpLabel->setObjectName(QStringLiteral("HelpLabel"));
    form->HelpLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    form->HelpLabel->setFont(DesignFont(QStringLiteral("Verdana"), 12, true));
    form->HelpLabel->resize(form->width(), QFontMetrics(form->HelpLabel->font()).height());
    AlignToTop(form->HelpLabel);

    form->HelpRich = new QTextEdit(form);
    form->HelpRich->setObjectName(QStringLiteral("HelpRich"));
    form->HelpRich->setGeometry(0, 24, kRichWidth, 72);
    form->HelpRich->setReadOnly(true);
    form->HelpRich->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    form->HelpRich->setLineWrapMode(QTextEdit::WidgetWidth);
    QPalette palette = form->HelpRich->palette();
    palette.setColor(QPalette::Base, kRichBackground);
    form->HelpRich->setPalette(palette);
    ReadRtf(BuildHelpDocument(companyName, cardName, seriesSuffix, multiPort, listHint),
            *form->HelpRich->document());
    form->HelpRich->moveCursor(QTextCursor::Start);   // the reader starts at the title

    // With a label 20 high the button starts at 20 + 72 + 16 = 108.
    const int startTop = form->HelpLabel->height() + form->HelpRich->height() + 16;
    form->StartButton = form->AddButton(QStringLiteral("StartButton"), QStringLiteral("Start"),
                                        QRect(0, startTop, kStartWidth, kStartHeight));
    form->setDefaultButton(form->StartButton);
    form->setCancelButton(form->StartButton);
    QWidget::setTabOrder(form->StartButton, form->HelpRich);
    form->StartButton->setFocus();
    // Naming the form as context ends the connection when the form is destroyed.
    QObject::connect(form->StartButton, &QPushButton::clicked, form,
                     [form] { form->StartButtonClick(form->StartButton); });

    ResizeClient(form, QSize(kRichWidth, form->height()));
    FitToControls(form);
    // FitToControls ends the form at the button's lower edge, so the height is set again to leave
    // 8 pixels below it.
    ResizeClient(form, QSize(form->width(), startTop + kStartHeight + 8));

    // These anchors are set after the design size is final and before the scaling, so the last
    // resize stretches the text box with the form.
    setControlAnchors(form->HelpRich, TAnchors(akLeft) | akTop | akRight | akBottom);
    // Centred at the design width: (305 - 172) / 2 puts the button at x = 66.
    form->StartButton->move((form->width() - kStartWidth) / 2, form->StartButton->y());
    setControlAnchors(form->StartButton, TAnchors(akBottom));

    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen, QSize() has negative sides and the scale comes out as 1.
    const double scale = HelpScreenScale(screen ? screen->size() : QSize());
    ResizeClient(form, ScaleClientSize(form->size(), scale));
    return form;
}
