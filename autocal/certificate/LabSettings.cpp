/*
 * Checks, loads and saves a laboratory's name and address under two keys of one settings file.
 * Saving runs the check first and throws before the file is opened, so an unfit laboratory leaves
 * the stored one as it was. Loading returns what the keys hold without the check.
 */
#include "LabSettings.h"

#include "LoginName.h"
#include "SettingsFile.h"

#include <algorithm>
#include <stdexcept>

namespace autocal {

std::string laboratoryProblem(const Laboratory &laboratory)
{
    if (const std::string problem = textProblem(laboratory.name, MaxLaboratoryName, false); !problem.empty())
        return "the laboratory's name " + problem;
    if (const std::string problem = textProblem(laboratory.address, MaxLaboratoryAddress, true); !problem.empty())
        return "the laboratory's address " + problem;
    // Five lines hold four line breaks, so a fifth break means a sixth line, even an empty one at
    // the end.
    if (std::count(laboratory.address.begin(), laboratory.address.end(), '\n') >= MaxAddressLines)
        return "the laboratory's address has more than " + std::to_string(MaxAddressLines) + " lines";
    return {};
}

Laboratory loadLaboratory()
{
    const QSettings file = programSettings();
    return {file.value(QStringLiteral("laboratory/name")).toString().toStdString(),
            file.value(QStringLiteral("laboratory/address")).toString().toStdString()};
}

void saveLaboratory(const Laboratory &laboratory)
{
    if (const std::string problem = laboratoryProblem(laboratory); !problem.empty())
        throw std::invalid_argument(problem);
    QSettings file = privateSettings();
    file.setValue(QStringLiteral("laboratory/name"), QString::fromStdString(laboratory.name));
    file.setValue(QStringLiteral("laboratory/address"), QString::fromStdString(laboratory.address));
    // QSettings writes later on its own; syncing now makes status() tell of this write.
    file.sync();
    if (file.status() != QSettings::NoError)
        throw std::runtime_error("could not write the laboratory to " + file.fileName().toStdString());
}

} // namespace autocal
