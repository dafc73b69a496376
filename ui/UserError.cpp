/*
 * Builds the texts of file errors and returns them as exception objects; throwing is left to the
 * caller.
 */
#include "UserError.h"

#include <QDir>

UserError UserError::CannotOpenFile(const QString &fileName)
{
    // On Windows C:/a.txt is shown as C:\a.txt; on Unix the name stays as it is.
    return UserError(QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(fileName)));
}

UserError UserError::CannotCreateFile(const QString &fileName)
{
    return UserError(QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(fileName)));
}
