/*
 * Keeps each calibration event in a folder of its own and rebuilds the listing from folder names
 * and the files inside. An event starts in beginEntry, may gain a block in keepAsLeft, and loses
 * its mark in settleEntry; each step reaches the disk before the hook hears of it. Reading goes
 * the other way: eventNames parses the names, newerFirst orders them, and describeEntry checks
 * each folder and derives its state. No index is kept, so the name pattern and the code that
 * builds names must agree. The installed hook is the one state shared in memory.
 */
#include "History.h"

#include "DurableFile.h"
#include "HexText.h"
#include "HistoryFiles.h"
#include "HistoryMark.h"
#include "UtcText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <regex>
#include <stdexcept>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace autocal {
namespace {

constexpr const char *AsFoundName = "as-found.bin";
constexpr const char *AsLeftName = "as-left.bin";
constexpr const char *MarkName = "in-progress";
constexpr size_t MarkLimit = 4096;

// parseName accepts just the kinds listed here, so a new kind has to be added both here and in
// kindText, or its folders are not recognised as events.
constexpr std::array<EntryKind, 4> Kinds{EntryKind::Auto, EntryKind::Verify, EntryKind::Load, EntryKind::Restore};

// "000012-20261216T070102Z-auto"; before sequence numbers "20261216T070102Z-auto", with "-N"
// when an earlier event took the same second.
const std::regex &entryNamePattern()
{
    // Group 1 is the sequence, 2 to 7 the date and time, 8 the kind and 9 the same-second suffix.
    // The sequence has either six digits with a leading zero or no leading zero at all, which is
    // what "%06ld" prints: 12 gives "000012" and 1234567 stays as it is. The cap of 18 digits
    // keeps std::stol within a 64-bit long.
    static const std::regex pattern(
        R"(^(?:([1-9]\d{0,17}|0\d{5})-)?(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})Z-([a-z]+)(?:-([1-9]\d{0,5}))?$)");
    return pattern;
}

struct ParsedName {
    HistoryEntry entry;
    std::string stamp;  // "20261216T070102Z": sorts as the time does
    int sameSecond = 1; // 1, 2, 3 ... within one second, in names without a sequence number
};

std::optional<ParsedName> parseName(const std::filesystem::path &folder)
{
    const std::string name = folder.filename().string();
    std::smatch m;
    if (!std::regex_match(name, m, entryNamePattern()))
        return std::nullopt;
    ParsedName parsed;
    const auto kind = std::find_if(Kinds.begin(), Kinds.end(), [&](EntryKind k) { return kindText(k) == m[8].str(); });
    // A name carries a sequence number or a same-second suffix, not both:
    // "000012-20261216T070102Z-auto-2" is refused.
    if (kind == Kinds.end() || (m[1].matched && m[9].matched))
        return std::nullopt;
    parsed.entry.folder = folder;
    parsed.entry.kind = *kind;
    parsed.entry.timeUtc = m[2].str() + "-" + m[3].str() + "-" + m[4].str() + "T" + m[5].str() + ":" + m[6].str() + ":" +
                           m[7].str() + "Z";
    parsed.entry.sequence = m[1].matched ? std::stol(m[1].str()) : 0;
    parsed.stamp = m[2].str() + m[3].str() + m[4].str() + "T" + m[5].str() + m[6].str() + m[7].str() + "Z";
    parsed.sameSecond = m[9].matched ? std::stoi(m[9].str()) : 1;
    return parsed;
}

// "48F0-E800" back to its card.
std::optional<CardKey> cardOfFolder(const std::filesystem::path &cardFolder)
{
    // The digit limits make the values fit 32 and 16 bits, so the casts below lose nothing.
    // Lower-case hex does not match.
    static const std::regex pattern(R"(^([0-9A-F]{1,8})-([0-9A-F]{1,4})$)");
    const std::string name = cardFolder.filename().string();
    std::smatch m;
    if (!std::regex_match(name, m, pattern))
        return std::nullopt;
    return CardKey{static_cast<uint32_t>(std::stoul(m[1].str(), nullptr, 16)),
                   static_cast<uint16_t>(std::stoul(m[2].str(), nullptr, 16))};
}

std::string stampOf(std::chrono::system_clock::time_point when)
{
    return cardmodel::utcText(std::chrono::system_clock::to_time_t(when), "%Y%m%dT%H%M%SZ");
}

std::string homeFolder()
{
    // An empty HOME counts as unset and falls through to the user database.
    if (const char *home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd *user = ::getpwuid(::getuid()); user && user->pw_dir)
        return user->pw_dir;
    throw std::runtime_error("Cannot find the home folder for the calibration history");
}

bool isPlainFile(const std::filesystem::path &path)
{
    const auto status = entryStatus(path);
    return status && S_ISREG(status->st_mode);
}

// The mark is looked at first: while it exists the event is Running or Interrupted, whatever other
// files the folder holds. It needs kind and sequence already filled in from the name.
EntryState stateOf(const HistoryEntry &entry)
{
    if (entryStatus(entry.folder / MarkName)) {
        std::optional<ProcessIdentity> writer;
        try {
            writer = parseMark(readHistoryFile(entry.folder / MarkName, MarkLimit));
        } catch (const std::runtime_error &) {
            // A mark that cannot be read tells of nobody still running.
        }
        return writer && isRunning(*writer) ? EntryState::Running : EntryState::Interrupted;
    }
    // Numbered runs drop their mark only when the block is final, and write the record after.
    const bool recorded = entry.kind == EntryKind::Auto || entry.kind == EntryKind::Verify;
    // Load and restore events have no record to miss, and events without a number are not judged
    // by it, so both end up Closed.
    if (recorded && entry.sequence > 0 && !entryStatus(entry.folder / "record.json"))
        return EntryState::RecordMissing;
    return EntryState::Closed;
}

// The event in folder, once its name has been read; a line in leftOut instead when the folder
// or its block is not to be trusted, nothing when its start was cut off before the block was
// kept (or it is being made right now).
std::optional<HistoryEntry> describeEntry(ParsedName parsed, std::vector<std::string> &leftOut)
{
    HistoryEntry &entry = parsed.entry;
    const auto status = entryStatus(entry.folder);
    if (!status || !(S_ISDIR(status->st_mode) || S_ISLNK(status->st_mode)))
        return std::nullopt;
    const std::string why = whyUnsafeFolder(*status);
    const bool otherOwner = S_ISDIR(status->st_mode) && status->st_uid != ::geteuid();
    // A folder of another user is still listed when group and others cannot write to it.
    // whyUnsafeFolder reports the owner before it looks at the write bits, so the bits are tested
    // again here. With another owner, mode 0755 is listed with otherOwner set, while 0775 goes to
    // leftOut.
    if (!why.empty() && !(otherOwner && !(status->st_mode & (S_IWGRP | S_IWOTH)))) {
        leftOut.push_back(entry.folder.string() + " " + why + "; left out");
        return std::nullopt;
    }
    if (otherOwner) {
        entry.otherOwner = userName(status->st_uid);
        entry.trusted = status->st_uid == 0; // root can write anything anyway
    }
    const auto asFound = entryStatus(entry.folder / AsFoundName);
    if (!asFound)
        return std::nullopt;
    if (!S_ISREG(asFound->st_mode)) {
        leftOut.push_back((entry.folder / AsFoundName).string() + (S_ISLNK(asFound->st_mode) ? " is a link" : " is not a plain file") +
                          "; left out");
        return std::nullopt;
    }
    entry.card = cardOfFolder(entry.folder.parent_path());
    // This comes after the ownership checks, so marks are not read in folders that were left out.
    entry.state = stateOf(entry);
    return entry;
}

// Every name in cardFolder that is an event's, whatever it is.
std::vector<ParsedName> eventNames(const std::filesystem::path &cardFolder)
{
    std::vector<ParsedName> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(cardFolder, error), end; !error && it != end; it.increment(error))
        if (auto parsed = parseName(it->path()))
            names.push_back(std::move(*parsed));
    return names;
}

bool newerFirst(const ParsedName &a, const ParsedName &b)
{
    // Events without a number have sequence 0 and so sort after the numbered ones. Among them the
    // stamp decides, then the suffix as a number, which puts "-10" before "-2" where text order
    // would not.
    if (a.entry.sequence != b.entry.sequence)
        return a.entry.sequence > b.entry.sequence;
    return a.stamp != b.stamp ? a.stamp > b.stamp : a.sameSecond > b.sameSecond;
}

CalImage readImage(const std::filesystem::path &path)
{
    const std::string bytes = readHistoryFile(path, CalBlockSize);
    // The limit passed above already refuses a longer file; this catches a shorter one, which
    // would otherwise leave zeros at the end of the image.
    if (bytes.size() != CalBlockSize)
        throw std::runtime_error(path.string() + " is not a 256-byte calibration block");
    CalImage image{};
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return image;
}

void writeImage(const std::filesystem::path &path, const CalImage &image)
{
    writeFileDurably(path, std::string_view(reinterpret_cast<const char *>(image.data()), image.size()));
}

// The folder, created when missing and checked either way.
void makeSafeFolder(const std::filesystem::path &folder)
{
    // entryStatus does not follow links, so a dangling link counts as present and is refused below
    // instead of having a folder made through it.
    if (!entryStatus(folder))
        makePrivateFolders(folder);
    requireSafeFolder(folder);
}

// Held while a sequence number is chosen and its folder made, so two programs never take one
// number; released with the descriptor.
class FolderLock {
public:
    // Locks the card's folder itself, so no lock file is needed and different cards do not wait
    // for each other. flock waits until the holder lets go. It belongs to this one open
    // descriptor, so two threads of one process exclude each other as well.
    explicit FolderLock(const std::filesystem::path &folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0) {
            // Saved because close may change errno. The descriptor is closed by hand, since no
            // destructor runs for an object whose constructor throws.
            const int error = errno;
            if (m_fd >= 0)
                ::close(m_fd);
            throw std::runtime_error("Cannot lock folder " + folder.string() + ": " + std::strerror(error));
        }
    }
    ~FolderLock() { ::close(m_fd); }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd;
};

HistoryHook &hook()
{
    // Starts with both functions empty, which is why the callers test a function before calling
    // it.
    static HistoryHook installed;
    return installed;
}

} // namespace

void setHistoryHook(HistoryHook newHook)
{
    hook() = std::move(newHook);
}

void historyChanged(const HistoryEntry &entry)
{
    if (hook().changed)
        hook().changed(entry);
}

std::optional<EventSeal> eventSeal(const HistoryEntry &entry)
{
    return hook().seal ? hook().seal(entry) : std::nullopt;
}

std::string kindText(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Auto: return "auto";
    case EntryKind::Verify: return "verify";
    case EntryKind::Load: return "load";
    case EntryKind::Restore: return "restore";
    }
    return "auto";
}

std::filesystem::path historyRoot()
{
    // Relative values are to be ignored, as for every XDG variable.
    const char *data = std::getenv("XDG_DATA_HOME");
    const std::filesystem::path base =
        data && *data == '/' ? std::filesystem::path(data) : std::filesystem::path(homeFolder()) / ".local" / "share";
    return base / "kordel-cards" / "history";
}

std::filesystem::path cardHistoryFolder(const CardKey &card)
{
    // The result has to match cardOfFolder's pattern, or historyCards would pass over the card.
    return historyRoot() / (cardmodel::hexText(card.deviceId) + "-" + cardmodel::hexText(card.cardBase));
}

HistoryEntry beginEntry(const CardKey &card, EntryKind kind, const CalImage &asFound,
                        std::chrono::system_clock::time_point when)
{
    makeSafeFolder(historyRoot());
    const auto cardFolder = cardHistoryFolder(card);
    makeSafeFolder(cardFolder);
    // Taken before the names are read and held until the return, the hook call included. A hook
    // that began another event of the same card from there would wait for this lock forever.
    const FolderLock lock(cardFolder);
    long sequence = 0;
    for (const auto &other : eventNames(cardFolder))
        sequence = std::max(sequence, other.entry.sequence);
    char number[24];
    // One above the highest number found: after "000011" comes "000012", and gaps are not filled.
    // A history without numbered events has a highest of 0 and starts at "000001".
    std::snprintf(number, sizeof number, "%06ld", sequence + 1);
    const auto folder = cardFolder / (std::string(number) + "-" + stampOf(when) + "-" + kindText(kind));
    if (!createPrivateFolder(folder))
        throw std::runtime_error("Cannot create folder " + folder.string() + ": it exists already");
    // Reading the name back gives the same time, kind and sequence a later listing will show. The
    // result is used unchecked, so the name built above must keep matching entryNamePattern.
    HistoryEntry entry = parseName(folder)->entry;
    entry.card = card;
    // The mark comes first: from the moment the block is kept, a run may write the card.
    writeFileDurably(folder / MarkName, markText(thisProcess()));
    entry.state = EntryState::Running;
    writeImage(folder / AsFoundName, asFound);
    historyChanged(entry);
    return entry;
}

void keepAsLeft(const HistoryEntry &entry, const CalImage &asLeft)
{
    // Belongs before settleEntry: once the mark is gone, the event reads as having a final block.
    writeImage(entry.folder / AsLeftName, asLeft);
    historyChanged(entry);
}

void settleEntry(const HistoryEntry &entry)
{
    // Only the disk changes; the caller's entry keeps the state it had. A second call does no
    // harm, as a missing mark counts as removed.
    removeFileDurably(entry.folder / MarkName);
    historyChanged(entry);
}

std::vector<CardKey> historyCards()
{
    const auto root = historyRoot();
    if (!entryStatus(root))
        return {};
    requireSafeFolder(root);
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        folders.push_back(it->path());
    // Directory order is unspecified, so the folders are sorted by name as text.
    std::sort(folders.begin(), folders.end());
    std::vector<CardKey> cards;
    for (const auto &folder : folders)
        if (const auto card = cardOfFolder(folder))
            cards.push_back(*card);
    return cards;
}

HistoryListing readHistory(const CardKey &card)
{
    HistoryListing listing;
    const auto root = historyRoot();
    const auto cardFolder = cardHistoryFolder(card);
    // A missing root or card folder means no history yet and gives an empty listing. The root is
    // checked before the card folder, since whoever can change the root can replace what lies
    // below it.
    if (!entryStatus(root))
        return listing;
    requireSafeFolder(root);
    if (!entryStatus(cardFolder))
        return listing;
    requireSafeFolder(cardFolder);
    auto names = eventNames(cardFolder);
    std::sort(names.begin(), names.end(), newerFirst);
    for (auto &name : names)
        if (auto entry = describeEntry(std::move(name), listing.leftOut))
            listing.entries.push_back(std::move(*entry));
    return listing;
}

std::vector<HistoryEntry> listEntries(const CardKey &card)
{
    return readHistory(card).entries;
}

std::optional<HistoryEntry> entryFromFolder(const std::filesystem::path &folder)
{
    // A path with a trailing slash has an empty last part, so "…Z-auto/" is reduced to "…Z-auto"
    // before its name is read.
    const auto named = folder.filename().empty() ? folder.parent_path() : folder;
    const auto status = entryStatus(named);
    if (!status || !(S_ISDIR(status->st_mode) || S_ISLNK(status->st_mode)))
        return std::nullopt;
    auto parsed = parseName(named);
    if (!parsed)
        return std::nullopt;
    std::vector<std::string> leftOut;
    auto entry = describeEntry(std::move(*parsed), leftOut);
    // There is no listing to carry the line here, so it becomes the exception's text. An event
    // without its as-found block adds no line and gives nothing.
    if (!leftOut.empty())
        throw std::runtime_error(leftOut.front());
    return entry;
}

CalImage readAsFound(const HistoryEntry &entry)
{
    return readImage(entry.folder / AsFoundName);
}

std::optional<CalImage> readAsLeft(const HistoryEntry &entry)
{
    const auto path = entry.folder / AsLeftName;
    // Only a missing block gives nothing; one that is a link or has the wrong size throws from
    // readImage.
    if (!entryStatus(path))
        return std::nullopt;
    return readImage(path);
}

bool hasAsLeft(const HistoryEntry &entry)
{
    return isPlainFile(entry.folder / AsLeftName);
}

} // namespace autocal
