// Answers modal dialogs while a test runs: every message box is recorded and closed
// with its first button, every file dialog gets the next file name queued typed into its
// name box (or is cancelled when none is). Headless tests never hang on a box nobody expected.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

struct SeenBox
{
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon;
    int Buttons; // how many buttons it offered
};

class ModalWatcher : public QObject
{
public:
    ModalWatcher()
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { Answer(); });
        m_poll.start();
    }

    // The name the next file dialog is to accept.
    void QueueFile(const QString &fileName) { m_files << fileName; }
    // The button the next message box is answered with, instead of its first.
    void QueueAnswer(QMessageBox::StandardButton button) { m_answers << button; }

    std::vector<SeenBox> Boxes;
    QStringList DialogTitles;
    QStringList DialogNames;   // what each file dialog's name box held when it opened
    QStringList DialogFolders; // the folder each file dialog opened in
    // Called with each file dialog before it is answered, as a user's typing would be.
    std::function<void(QFileDialog &)> BeforeAnswer;
    // When set, a message box is answered only once this returns true for it (say, once it is
    // seen on the screen); it is asked again meanwhile.
    std::function<bool(QMessageBox &)> ReadyToAnswer;

private:
    void Answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (ReadyToAnswer && !ReadyToAnswer(*box))
                return;
            Boxes.push_back({box->windowTitle(), box->text(), box->icon(), int(box->buttons().size())});
            QAbstractButton *queued = m_answers.isEmpty() ? nullptr : box->button(m_answers.takeFirst());
            (queued ? queued : box->buttons().value(0))->click();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            DialogTitles << dialog->windowTitle();
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            DialogNames << (name ? name->text() : QString());
            DialogFolders << dialog->directory().absolutePath();
            if (BeforeAnswer)
                BeforeAnswer(*dialog);
            if (m_files.isEmpty()) {
                dialog->reject();
            } else {
                // Into the name box, as a user types it: selectFile leaves a focused box alone.
                const QString file = m_files.takeFirst();
                if (name)
                    name->setText(file);
                else
                    dialog->selectFile(file);
                static_cast<QDialog *>(dialog)->accept(); // runs QFileDialog::accept
            }
        }
    }

    QTimer m_poll;
    QStringList m_files;
    QList<QMessageBox::StandardButton> m_answers;
};
