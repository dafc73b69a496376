#include "SessionFileDialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <array>

namespace {

constexpr std::array<QSettings::Format, 2> UserFormats{QSettings::NativeFormat, QSettings::IniFormat};

// Folder of the user's Qt settings files in format. QSettings has no getter for it; the
// file name of a settings object shows it (nothing is written until a value is set).
QString UserSettingsFolder(QSettings::Format format)
{
    return QFileInfo(QSettings(format, QSettings::UserScope, QStringLiteral("folder")).fileName()).path();
}

// While alive, the user's Qt settings live in a temporary folder, removed afterwards: what
// Qt reads there is empty and what it writes goes away.
class UserSettingsAside
{
public:
    UserSettingsAside()
    {
        for (size_t i = 0; i < UserFormats.size(); ++i) {
            m_folders[i] = UserSettingsFolder(UserFormats[i]);
            QSettings::setPath(UserFormats[i], QSettings::UserScope, m_aside.path());
        }
    }
    ~UserSettingsAside()
    {
        for (size_t i = 0; i < UserFormats.size(); ++i)
            QSettings::setPath(UserFormats[i], QSettings::UserScope, m_folders[i]);
    }
    UserSettingsAside(const UserSettingsAside &) = delete;
    UserSettingsAside &operator=(const UserSettingsAside &) = delete;

private:
    QTemporaryDir m_aside;
    std::array<QString, UserFormats.size()> m_folders;
};

QString &LastFolder()
{
    static QString folder; // empty until a file was chosen: the dialog's own start folder
    return folder;
}

// The dialog's file-name box, when it shows its own widgets.
QLineEdit *NameBox(QFileDialog &dialog)
{
    return dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

} // namespace

void SessionFileDialogDeleter::operator()(QFileDialog *dialog) const
{
    const UserSettingsAside aside;
    delete dialog;
}

SessionFileDialog NewSessionFileDialog(QWidget *parent, const QString &title, QFileDialog::AcceptMode mode)
{
    const UserSettingsAside aside;
    SessionFileDialog dialog(new QFileDialog(parent, title));
    // Its own widgets, made now: a platform dialog could keep a history of its own.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    return dialog;
}

int ExecSessionFileDialog(QFileDialog &dialog)
{
    if (QFileInfo(LastFolder()).isDir()) // it may be gone since
        dialog.setDirectory(LastFolder());
    if (QLineEdit *name = NameBox(dialog))
        name->clear();
    const int result = dialog.exec();
    // A completion list still open would lie over the window and take the next click.
    if (QLineEdit *name = NameBox(dialog); name && name->completer())
        name->completer()->popup()->hide();
    if (result == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        LastFolder() = QFileInfo(dialog.selectedFiles().constFirst()).absolutePath();
    return result;
}
