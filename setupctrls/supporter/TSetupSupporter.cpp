/*
 * Runs once, in a chain: an idle call starts the set-up, the set-up builds the windows and arms a
 * timer, and the timer's tick brings the help window to the front. Whether the owner supplied a
 * card callback decides whether pciForm_ exists and whether cards are searched for. helpPending_
 * is the wish to show the help and helpTimer_ the running timer; UpdateTimer brings the second in
 * line with the first, so the flag must be set before the call.
 */
#include "TSetupSupporter.h"

#include "ApplicationIdle.h"
#include "DesignFonts.h"
#include "FormLayout.h"
#include "LLVELDRV.h"
#include "MainWindowParts.h"
#include "MemoLines.h"
#include "THelpForm.h"
#include "TPCIForm.h"
#include "TTechForm.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimerEvent>

#include <chrono>
#include <stdexcept>

namespace {

constexpr std::chrono::milliseconds kHelpDelay(100);

} // namespace

TSetupSupporter::TSetupSupporter(QWidget *owner) : QObject(owner) {}

TSetupSupporter::~TSetupSupporter()
{
    if (helpTimer_ != 0)
        killTimer(helpTimer_);
}

QString TSetupSupporter::CardName() const
{
    return useCardNameB_ ? cardNameB_ : cardNameA_;
}

QString TSetupSupporter::SeriesSuffix() const
{
    return bSeries_ ? QStringLiteral(" Series") : QString();
}

QWidget *TSetupSupporter::MainWindow() const
{
    // The cast is unchecked: it holds because the constructor takes a QWidget as parent, so this
    // object must not be moved under a parent that is not a widget.
    return static_cast<QWidget *>(parent());
}

void TSetupSupporter::AppIdle(QObject *, bool &)
{
    // Taken out first, so that an idle moment during the set-up cannot start it a second time.
    ClearApplicationIdleHandler();
    DoSetup();
}

void TSetupSupporter::DoSetup()
{
    const QString cardName = CardName();
    const QString seriesSuffix = SeriesSuffix();

    AddHeaderLabel();
    helpForm_ = BuildHelpForm(MainWindow(), companyName_, cardName, seriesSuffix, multiPort_,
                              bool(OnGetCardString));
    techForm_ = BuildTechForm(MainWindow(), companyName_, callHow_);
    connect(techForm_->CloseButton, &QPushButton::clicked, this,
            [this, button = techForm_->CloseButton] { CloseButtonClick(button); });

    // Without a card callback nothing is searched, so this stays true; the branch for no cards,
    // which uses pciForm_, is reached only after that window was built.
    bool found = true;
    if (OnGetCardString) {
        AddDisplayPCICommand(cardName);
        pciForm_ = BuildPCIForm(MainWindow(), cardName);
        connect(pciForm_->CloseButton, &QPushButton::clicked, this,
                [this, button = pciForm_->CloseButton] { CloseButtonClick(button); });
        found = ListCards();
    }

    if (found) {
        headerLabel_->setText(cardName + seriesSuffix + QStringLiteral(" Settings Program"));
    } else {
        SetMemoText(pciForm_->PCIMemo, QStringLiteral("No Card Found"));
        headerLabel_->setText(QStringLiteral("No ") + cardName + (bSeries_ ? QStringLiteral(" Series Card") : QString())
                              + QStringLiteral(" Found"));
    }
    // Notes go below the list and also below "No Card Found"; empty notes add no line.
    if (pciForm_ && OnGetCardListNotes) {
        const QString notes = OnGetCardListNotes(this);
        if (!notes.isEmpty())
            AppendMemoLines(pciForm_->PCIMemo, notes);
    }

    helpPending_ = true;
    UpdateTimer();
}

void TSetupSupporter::AddHeaderLabel()
{
    headerLabel_ = new QLabel(ClientArea(MainWindow()));
    headerLabel_->setObjectName(QStringLiteral("HeaderLabel"));
    headerLabel_->setFont(DesignFont(QStringLiteral("Tahoma"), 18, true));
    QPalette palette = headerLabel_->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    headerLabel_->setPalette(palette);
    headerLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    headerLabel_->resize(headerLabel_->width(), QFontMetrics(headerLabel_->font()).height());
    AlignToTop(headerLabel_);
    headerLabel_->show();
}

void TSetupSupporter::AddDisplayPCICommand(const QString &cardName)
{
    QMenuBar *menu = MainMenu(MainWindow());
    if (!menu)
        return;
    for (QAction *item : menu->actions()) {
        // The menu is matched by its exact caption, mnemonic sign included; a bar without it gets
        // no command.
        if (item->text() != QLatin1String("&File"))
            continue;
        QMenu *file = item->menu();
        if (!file)
            return;
        auto *command = new QAction(QStringLiteral("Display ") + cardName + QStringLiteral(" Cards Installed"), file);
        command->setObjectName(QStringLiteral("DisplayPCI"));
        connect(command, &QAction::triggered, this, [this, command] { DisplayPCIClick(command); });
        const QList<QAction *> entries = file->actions();
        // insertAction with a null position appends, so the command comes first in a filled menu
        // and also enters an empty one.
        file->insertAction(entries.isEmpty() ? nullptr : entries.first(), command);
        return;
    }
}

bool TSetupSupporter::ListCards()
{
    LLVELDRV::BindDriverLibrary();
    // A count of zero or below skips the loop and reports no cards, as does a run in which each
    // text came back empty.
    const std::int32_t count = LLVELDRV::BoundNumCards();
    bool found = false;
    if (count > 0) {
        pciForm_->PCIMemo->clear();
        for (std::int32_t index = 0; index < count; ++index) {
            const QString text = OnGetCardString(this, index);
            if (text.isEmpty())
                continue;
            AppendMemoLines(pciForm_->PCIMemo, text);
            found = true;
        }
    }
    return found;
}

void TSetupSupporter::DisplayPCIClick(QObject *)
{
    if (!pciForm_)
        return;
    pciForm_->show();
    pciForm_->raise();
    pciForm_->activateWindow();
}

void TSetupSupporter::CloseButtonClick(QObject *Sender)
{
    if (auto *button = qobject_cast<QWidget *>(Sender))
        button->window()->hide();
}

void TSetupSupporter::UpdateTimer()
{
    if (helpTimer_ != 0) {
        killTimer(helpTimer_);
        helpTimer_ = 0;
    }
    if (!helpPending_)
        return;
    helpTimer_ = startTimer(kHelpDelay);
    if (helpTimer_ == 0)
        throw std::runtime_error("Not enough timers available");
}

void TSetupSupporter::timerEvent(QTimerEvent *)
{
    if (!helpPending_)
        return;
    if (helpForm_) {
        helpForm_->show();
        helpForm_->raise();
        helpForm_->activateWindow();
    }
    // A Qt timer repeats until killed; clearing the flag before UpdateTimer makes this tick the
    // last.
    helpPending_ = false;
    UpdateTimer();
}
