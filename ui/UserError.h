#pragma once
#include <QString>

#include <stdexcept>

// An error whose text is meant for the user; thrown by a handler, it reaches the
// application's standard error box (see Application).
class UserError : public std::runtime_error
{
public:
    explicit UserError(const QString &text)
        : std::runtime_error(text.toStdString())
    {
    }

    QString text() const { return QString::fromUtf8(what()); }

    // "Cannot open file NAME" / "Cannot create file NAME", NAME in the platform's notation.
    static UserError CannotOpenFile(const QString &fileName);
    static UserError CannotCreateFile(const QString &fileName);
};
