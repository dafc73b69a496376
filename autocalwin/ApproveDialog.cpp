/*
 * Takes the path of a key file and a passphrase, and has the certificate approved and signed with
 * them. Pressing Approve reads the key file at once, on the GUI thread, then hands key, passphrase
 * and certificate number to a StoreWork job, which looks up the draft and approves it. The job
 * ends in one of two callbacks: success stores the closing text and accepts the dialog, failure
 * shows the message and unlocks the fields for another try. The fields stay locked from the start
 * of the job until it fails, or until the dialog closes on success.
 */
#include "ApproveDialog.h"

#include "LoginName.h"
#include "ProblemLabel.h"
#include "Review.h"
#include "StoreWork.h"
#include "TextColours.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Far beyond a PEM key.
constexpr qint64 KeyLimit = 1 << 20;

// The key file's text; throws std::runtime_error naming the file when it cannot be read.
std::string ReadKey(const QString &path)
{
    // The empty path is tested first, so that it gets the same message as a file that will not
    // open.
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the key " + path.toStdString());
    // One byte more than the limit is asked for: a file of exactly 1048576 bytes passes, a longer
    // one yields 1048577 and is refused without being read whole.
    const QByteArray text = file.read(KeyLimit + 1);
    if (text.size() > KeyLimit)
        throw std::runtime_error(path.toStdString() + " is too large for a key");
    return text.toStdString();
}

} // namespace

ApproveDialog::ApproveDialog(const std::string &number, QWidget *parent)
    : QDialog(parent)
    , m_number(number)
    , m_work(new StoreWork(this))
{
    setObjectName(QStringLiteral("ApproveDialog"));
    setWindowTitle(QStringLiteral("Approve Certificate"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Approve certificate %1 as %2 and sign it with your key.")
                                   .arg(QString::fromStdString(number), QString::fromStdString(autocal::loginName())),
                               this);
    // Plain text, so that a number or login name containing something like <b> shows as it is
    // written instead of as formatting.
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    auto *form = new QFormLayout;
    auto *keyRow = new QHBoxLayout;
    KeyEdit = new QLineEdit(this);
    KeyEdit->setPlaceholderText(QStringLiteral("the PEM file of your signing key"));
    KeyEdit->setMinimumWidth(320);
    BrowseButton = new QPushButton(QStringLiteral("&Browse..."), this);
    keyRow->addWidget(KeyEdit, 1);
    keyRow->addWidget(BrowseButton);
    auto *keyLabel = new QLabel(QStringLiteral("&Key file:"), this);
    keyLabel->setBuddy(KeyEdit);
    form->addRow(keyLabel, keyRow);
    PassphraseEdit = new QLineEdit(this);
    PassphraseEdit->setEchoMode(QLineEdit::Password);
    PassphraseEdit->setPlaceholderText(QStringLiteral("for an encrypted key"));
    auto *passphraseLabel = new QLabel(QStringLiteral("&Passphrase:"), this);
    passphraseLabel->setBuddy(PassphraseEdit);
    form->addRow(passphraseLabel, PassphraseEdit);
    layout->addLayout(form);

    ProblemLabel = newProblemLabel(this);
    layout->addWidget(ProblemLabel);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ApproveButton = buttons->button(QDialogButtonBox::Ok);
    ApproveButton->setText(QStringLiteral("&Approve"));
    layout->addWidget(buttons);

    connect(BrowseButton, &QPushButton::clicked, this, &ApproveDialog::browse);
    // A path set by browse() emits textChanged just as typing does, so choosing a file enables the
    // button too.
    connect(KeyEdit, &QLineEdit::textChanged, this, [this] { ApproveButton->setEnabled(!KeyEdit->text().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &ApproveDialog::approve);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The field starts empty and has emitted no change yet, so the button's first state is set by
    // hand.
    ApproveButton->setEnabled(false);
}

void ApproveDialog::browse()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Signing Key"), KeyEdit->text(),
                                                      QStringLiteral("PEM keys (*.pem *.key);;All files (*)"));
    // A cancelled file dialog returns an empty path; the one already typed is then kept.
    if (!path.isEmpty())
        KeyEdit->setText(path);
}

void ApproveDialog::approve()
{
    // The button is disabled without a key path and while a job runs, so this also keeps a second
    // job from starting beside the first.
    if (!ApproveButton->isEnabled())
        return;
    records::SigningKey key;
    try {
        key = {ReadKey(KeyEdit->text()), PassphraseEdit->text().toStdString()};
    } catch (const std::runtime_error &error) {
        // Nothing was locked or started yet, so the message is all there is to do.
        ProblemLabel->setText(QString::fromStdString(error.what()));
        return;
    }
    setWriting(true);
    // The number and the key are copied into the job, which therefore reads no widget while it
    // runs off the GUI thread.
    m_work->start<records::Approval>(
        [number = m_number, key](records::Store &store) {
            return records::approve(store, records::findDraft(store, number), autocal::loginName(), key);
        },
        [this](const records::Approval &approval) {
            // The first ten characters of timeUtc are its date; the time of day is left out. The
            // text is set before accept(), so that whoever acts on the dialog's closing finds it
            // filled.
            m_approvalText = QStringLiteral("Certificate %1 approved by %2 on %3 and signed.")
                                 .arg(QString::fromStdString(approval.certificateNumber),
                                      QString::fromStdString(approval.name),
                                      QString::fromStdString(approval.timeUtc.substr(0, 10)));
            accept();
        },
        [this](std::exception_ptr error) {
            // Unlocking also turns the label from grey back to red; the message below then
            // replaces the progress text.
            setWriting(false);
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &thrown) {
                ProblemLabel->setText(QString::fromStdString(thrown.what()));
            }
        });
}

// Locks or unlocks the inputs around a job. Unlocking enables Approve without looking at the path:
// it was not empty when the job started, and the field could not be edited since.
void ApproveDialog::setWriting(bool writing)
{
    for (QWidget *field : std::initializer_list<QWidget *>{KeyEdit, BrowseButton, PassphraseEdit, ApproveButton})
        field->setEnabled(!writing);
    ProblemLabel->setStyleSheet(writing ? QStringLiteral("color: #606060") : RedText);
    if (writing)
        ProblemLabel->setText(QStringLiteral("Checking and signing..."));
}
