#pragma once
#include <QFileDialog>

#include <memory>

// File dialogs whose memory lasts one run of the program. QFileDialog reads its history and
// last folder from the user's Qt settings file when it is created and writes them back when
// it is destroyed; these are created and destroyed with those settings set aside, so a run
// leaves nothing under the home folder. Each opening starts with an empty name in the
// folder last used by any of them, and nothing of a dialog stays on screen after it closes.

struct SessionFileDialogDeleter
{
    void operator()(QFileDialog *dialog) const;
};
using SessionFileDialog = std::unique_ptr<QFileDialog, SessionFileDialogDeleter>;

// A dialog over parent; destroy it before parent (a member of the parent's class does that).
SessionFileDialog NewSessionFileDialog(QWidget *parent, const QString &title, QFileDialog::AcceptMode mode);

// Shows the dialog modally, as QDialog::exec does, starting in the last folder used with an
// empty name; an accepted file's folder becomes the last folder used.
int ExecSessionFileDialog(QFileDialog &dialog);
