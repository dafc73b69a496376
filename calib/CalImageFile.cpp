#include "CalImageFile.h"

#include "UserError.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

void SaveCalImage(const QString &fileName, const CalImage &image)
{
    QSaveFile file(fileName);
    // Unbuffered, so that a short write shows here: a buffered one can be lost in commit().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        || file.write(reinterpret_cast<const char *>(image.data()), CalBlockSize) != CalBlockSize
        || !file.commit())
        throw UserError::CannotCreateFile(fileName);
}

CalImage LoadCalImage(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError::CannotOpenFile(fileName);
    // Bytes after the block are ignored, so they are not read either.
    const QByteArray bytes = file.read(CalBlockSize);
    if (file.error() != QFileDevice::NoError)
        throw UserError::CannotOpenFile(fileName);
    if (bytes.size() < CalBlockSize) {
        throw UserError(QStringLiteral("The file %1 is not a calibration image: it holds %2 %3, "
                                       "a calibration image holds %4")
                            .arg(QDir::toNativeSeparators(fileName))
                            .arg(bytes.size())
                            .arg(bytes.size() == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"))
                            .arg(CalBlockSize));
    }
    CalImage image{};
    std::copy_n(reinterpret_cast<const uint8_t *>(bytes.constData()), CalBlockSize, image.begin());
    return image;
}
