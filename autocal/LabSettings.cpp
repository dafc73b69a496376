/*
 * Reads and writes the laboratory's name and address through QSettings; both functions open the
 * same store by way of settings() and must use the same keys.
 */
#include "LabSettings.h"

#include <QSettings>

#include <stdexcept>

namespace autocal {
namespace {

QSettings settings() { return QSettings(QStringLiteral("Kordel"), QStringLiteral("calib")); }

} // namespace

Laboratory loadLaboratory()
{
    const QSettings file = settings();
    return {file.value(QStringLiteral("laboratory/name")).toString().toStdString(),
            file.value(QStringLiteral("laboratory/address")).toString().toStdString()};
}

void saveLaboratory(const Laboratory &laboratory)
{
    QSettings file = settings();
    file.setValue(QStringLiteral("laboratory/name"), QString::fromStdString(laboratory.name));
    file.setValue(QStringLiteral("laboratory/address"), QString::fromStdString(laboratory.address));
    // setValue changes only the values in memory. sync writes them out now, so that status can
    // show a failure while the caller can still be told.
    file.sync();
    if (file.status() != QSettings::NoError)
        throw std::runtime_error("could not write the laboratory to " + file.fileName().toStdString());
}

} // namespace autocal
