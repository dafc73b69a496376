/*
 * Turns the list of reference meters into JSON text and back, and reads and rewrites the file
 * holding it. Reading checks the folder, takes a file that does not exist as an empty list, and
 * passes every entry through makeStandard and addStandard, so a hand-edited file meets the same
 * rules as typed input. A change holds an exclusive lock on the folder from before the read until
 * after the write. Readers take no lock and rely on the file being replaced whole.
 */
#include "StandardsFile.h"

#include "DurableFile.h"
#include "History.h"
#include "HistoryFiles.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace autocal {
namespace {

// Far beyond any lab's list of meters; a larger file is not ours.
constexpr size_t MaxRegistrySize = 4 << 20;

// A key that is absent yields an undefined value, which is not a string either, so both cases end
// in the same message. An empty string passes here and is left to makeStandard.
std::string stringField(const QJsonObject &object, const char *key, const std::string &where)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        throw StandardError("field " + where + "." + key + " is missing or not a string");
    return value.toString().toStdString();
}

// The registry's folder must be the user's own: whoever can change the list decides which
// meter counts as calibrated.
void requireSafeRegistryFolder(const std::filesystem::path &folder)
{
    // A folder that does not exist has nothing to judge: readStandards then finds no file and
    // returns an empty list, while changeStandards has created the folder before it asks.
    const auto status = entryStatus(folder);
    if (!status)
        return;
    if (const std::string why = whyUnsafeFolder(*status); !why.empty())
        throw std::runtime_error("the folder " + folder.string() + " of the reference meters' registry " + why +
                                 "; it is not used (it must be a folder of your own that only you can write)");
}

} // namespace

std::filesystem::path standardsFile()
{
    return historyRoot().parent_path() / "standards.json";
}

// Dates and accuracies are stored as text, not as numbers or nested objects, because
// standardFromObject hands them to makeStandard, which takes them as typed.
QJsonObject standardObject(const Standard &standard)
{
    QJsonArray accuracy;
    for (const Accuracy &item : standard.accuracy)
        accuracy.append(QString::fromStdString(accuracyText(item)));
    return QJsonObject{{"serial", QString::fromStdString(standard.serial)},
                       {"certificate", QString::fromStdString(standard.certificate)},
                       {"calibrated", QString::fromStdString(dateText(standard.calibrated))},
                       {"due", QString::fromStdString(dateText(standard.due))},
                       {"accuracy", accuracy}};
}

// Only the JSON types are checked here; what the values may be is left to makeStandard. Keys it
// does not ask for are ignored.
Standard standardFromObject(const QJsonObject &object, const std::string &where)
{
    StandardText text{stringField(object, "serial", where), stringField(object, "certificate", where),
                      stringField(object, "calibrated", where), stringField(object, "due", where), {}};
    const QJsonValue accuracy = object.value(QLatin1String("accuracy"));
    // An empty list gets past this test and is refused by makeStandard, which wants at least one
    // accuracy.
    if (!accuracy.isArray())
        throw StandardError("field " + where + ".accuracy is missing or not a list");
    for (const QJsonValue &item : accuracy.toArray()) {
        if (!item.isString())
            throw StandardError("field " + where + ".accuracy holds something that is not a string");
        text.accuracy.push_back(item.toString().toStdString());
    }
    try {
        return makeStandard(text);
    } catch (const StandardError &error) {
        // makeStandard names the field but cannot know which entry it belongs to, so the position
        // is put in front. The type errors above carry it already and are thrown outside this try.
        throw StandardError(where + ": " + error.what());
    }
}

std::string standardsJson(const std::vector<Standard> &standards)
{
    QJsonArray list;
    for (const Standard &standard : standards)
        list.append(standardObject(standard));
    return QJsonDocument(QJsonObject{{"format", StandardsFormat}, {"standards", list}})
        .toJson(QJsonDocument::Indented)
        .toStdString();
}

std::vector<Standard> parseStandardsJson(const std::string &text)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw StandardError("not a registry of reference meters (not a JSON object)");
    const QJsonObject root = document.object();
    const QJsonValue format = root.value(QLatin1String("format"));
    // JSON has one number type, so whole numbers are told apart by value: 1 passes, 1.5 differs
    // from its truncation 1, and 0 is below the first format.
    if (!format.isDouble() || format.toDouble() < 1 || format.toDouble() != static_cast<int>(format.toDouble()))
        throw StandardError("field format is missing or not a whole number");
    // Tested before the list is looked at, so that a newer layout is reported as such and not as a
    // broken field.
    if (format.toInt() > StandardsFormat)
        throw StandardError("made by a newer program (registry format " + std::to_string(format.toInt()) +
                            "; this program reads format " + std::to_string(StandardsFormat) + ")");
    const QJsonValue list = root.value(QLatin1String("standards"));
    if (!list.isArray())
        throw StandardError("field standards is missing or not a list");
    std::vector<Standard> standards;
    const QJsonArray array = list.toArray();
    for (int i = 0; i < array.size(); ++i) {
        const std::string where = "standards[" + std::to_string(i) + "]";
        if (!array[i].isObject())
            throw StandardError("field " + where + " is not an object");
        // Adding one at a time refuses a serial listed twice, also when the two differ only in
        // case.
        addStandard(standards, standardFromObject(array[i].toObject(), where));
    }
    return standards;
}

std::vector<Standard> readStandards(const std::filesystem::path &file)
{
    requireSafeRegistryFolder(file.parent_path());
    if (!entryStatus(file))
        return {};
    const std::string text = readHistoryFile(file, MaxRegistrySize);
    try {
        return parseStandardsJson(text);
    } catch (const StandardError &error) {
        // Rethrown as a plain runtime_error, so a StandardError leaving changeStandards comes from
        // the change itself and not from a registry that cannot be read.
        throw std::runtime_error("the registry of reference meters " + file.string() + " is not used: " +
                                 error.what());
    }
}

// The change must not call changeStandards for the same folder: the inner call would open the
// folder anew and wait forever for the lock the outer one holds.
void changeStandards(const std::function<void(std::vector<Standard> &)> &change, const std::filesystem::path &file)
{
    const auto folder = file.parent_path();
    makePrivateFolders(folder);
    requireSafeRegistryFolder(folder);
    // The folder's own lock: the registry file itself is replaced by every change.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("Cannot open folder " + folder.string() + ": " + std::strerror(errno));
    // Closes the descriptor on every way out, exceptions included, and the lock goes with it.
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Waits until another holder lets go; a signal may interrupt the wait, which is then taken up
    // again.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            throw std::runtime_error("Cannot lock folder " + folder.string() + ": " + std::strerror(errno));
    }
    // Read only once the lock is held. Two programs that each read the old list and added a meter
    // would otherwise overwrite one another's entry.
    std::vector<Standard> standards = readStandards(file);
    change(standards);
    writeFileDurably(file, standardsJson(standards));
}

} // namespace autocal
