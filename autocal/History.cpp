/*
 * Keeps the calibration blocks of each card as files in one folder per event and finds them again
 * from the folder names alone; there is no index. beginEntry builds a name from the UTC second,
 * the kind and a sequence number, creates the folder and stores the as-found block, and keepAsLeft
 * may add a second block later. listEntries and entryFromFolder go the other way through
 * parseName, so the names beginEntry makes must keep matching entryNamePattern. Programs may share
 * the tree: whoever succeeds in creating a folder owns its name.
 */
#include "History.h"

#include "DurableFile.h"
#include "HexText.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

#include <pwd.h>
#include <unistd.h>

namespace autocal {
namespace {

constexpr const char *AsFoundName = "as-found.bin";
constexpr const char *AsLeftName = "as-left.bin";

// parseName accepts only the kinds listed here. A new EntryKind needs a place both here and in
// kindText, because beginEntry relies on its own new name being parsed.
constexpr std::array<EntryKind, 4> Kinds{EntryKind::Auto, EntryKind::Verify, EntryKind::Load, EntryKind::Restore};

// "20261216T070102Z-auto", with "-N" when an earlier event took the same second.
const std::regex &entryNamePattern()
{
    // Compiled once, on first use. The sequence has at most six digits and no leading zero, so
    // std::stoi in parseName cannot overflow and "-0" or "-01" is refused.
    static const std::regex pattern(R"(^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})Z-([a-z]+)(?:-([1-9]\d{0,5}))?$)");
    return pattern;
}

// stamp and sequence together are the sort key of listEntries; HistoryEntry itself does not carry
// the sequence.
struct ParsedName {
    HistoryEntry entry;
    std::string stamp; // "20261216T070102Z": sorts as the time does
    int sequence = 1;  // 1, 2, 3 ... within one second
};

std::optional<ParsedName> parseName(const std::filesystem::path &folder)
{
    const std::string name = folder.filename().string();
    std::smatch m;
    if (!std::regex_match(name, m, entryNamePattern()))
        return std::nullopt;
    ParsedName parsed;
    // Group 7 is the kind. Comparing through kindText keeps the words for it in one place; an
    // unknown word means the folder is not an event.
    const auto kind = std::find_if(Kinds.begin(), Kinds.end(), [&](EntryKind k) { return kindText(k) == m[7].str(); });
    if (kind == Kinds.end())
        return std::nullopt;
    parsed.entry.folder = folder;
    parsed.entry.kind = *kind;
    parsed.entry.timeUtc = m[1].str() + "-" + m[2].str() + "-" + m[3].str() + "T" + m[4].str() + ":" + m[5].str() + ":" +
                           m[6].str() + "Z";
    // Eight digits, "T", six digits and "Z" make 16 characters.
    parsed.stamp = name.substr(0, 16);
    parsed.sequence = m[8].matched ? std::stoi(m[8].str()) : 1;
    return parsed;
}

std::string stampOf(std::chrono::system_clock::time_point when)
{
    // A time_t holds whole seconds, so events within one second get the same stamp and only the
    // sequence tells them apart.
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

std::string homeFolder()
{
    // An empty HOME counts as unset. With no user entry either, the function throws instead of
    // returning a relative path.
    if (const char *home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd *user = ::getpwuid(::getuid()); user && user->pw_dir)
        return user->pw_dir;
    throw std::runtime_error("Cannot find the home folder for the calibration history");
}

// The events in cardFolder; with complete, only those whose as-found block is there (a folder
// without it is an event whose start was cut off, or is being made right now).
std::vector<ParsedName> parsedEntries(const std::filesystem::path &cardFolder, bool complete)
{
    std::vector<ParsedName> entries;
    std::error_code error;
    // The forms that take an error code do not throw, so a card without a history folder yields an
    // empty list. A failed check on one folder skips just that folder, as increment sets error
    // anew; a failure of increment ends the loop with the entries found so far.
    for (std::filesystem::directory_iterator it(cardFolder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_directory(error) ||
            (complete && !std::filesystem::is_regular_file(it->path() / AsFoundName, error)))
            continue;
        if (auto parsed = parseName(it->path()))
            entries.push_back(std::move(*parsed));
    }
    return entries;
}

CalImage readImage(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot open file " + path.string());
    CalImage image{};
    in.read(reinterpret_cast<char *>(image.data()), image.size());
    // A short count means the file is cut off, and peek finds a file that is too long; only one of
    // exactly the image's size passes.
    if (in.gcount() != static_cast<std::streamsize>(image.size()) || in.peek() != std::char_traits<char>::eof())
        throw std::runtime_error(path.string() + " is not a 256-byte calibration block");
    return image;
}

void writeImage(const std::filesystem::path &path, const CalImage &image)
{
    writeFileDurably(path, std::string_view(reinterpret_cast<const char *>(image.data()), image.size()));
}

} // namespace

// These words are part of the folder names on disk: changing one would make existing folders of
// that kind unreadable to parseName.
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
    // Testing the first character for '/' turns away relative values and the empty string alike.
    // With /srv/data the root is /srv/data/kordel-cards/history.
    const std::filesystem::path base =
        data && *data == '/' ? std::filesystem::path(data) : std::filesystem::path(homeFolder()) / ".local" / "share";
    return base / "kordel-cards" / "history";
}

std::filesystem::path cardHistoryFolder(const CardKey &card)
{
    return historyRoot() / (cardmodel::hexText(card.deviceId) + "-" + cardmodel::hexText(card.cardBase));
}

HistoryEntry beginEntry(const CardKey &card, EntryKind kind, const CalImage &asFound,
                        std::chrono::system_clock::time_point when)
{
    const auto cardFolder = cardHistoryFolder(card);
    makePrivateFolders(cardFolder);
    const std::string stamp = stampOf(when);
    // The sequence counts every kind within the second, so the listing's order is the order
    // in which events began.
    int sequence = 1;
    // Folders still without an as-found block are included, since their names are taken as well.
    // If the second already has "-auto" and "-verify-2", a restore becomes "-restore-3".
    for (const auto &other : parsedEntries(cardFolder, false))
        if (other.stamp == stamp)
            sequence = std::max(sequence, other.sequence + 1);
    for (;; ++sequence) {
        std::string name = stamp + "-" + kindText(kind);
        if (sequence > 1)
            name += "-" + std::to_string(sequence);
        const auto folder = cardFolder / name;
        if (!createPrivateFolder(folder))
            continue; // another program took this name meanwhile
        // The name was just built in the form the pattern accepts, so the result is used without a
        // check. Parsing it back gives timeUtc the same form as in a listing.
        HistoryEntry entry = parseName(folder)->entry;
        // Until this file is there, listEntries leaves the folder out. If writing throws, the
        // folder stays behind and its number remains used.
        writeImage(folder / AsFoundName, asFound);
        return entry;
    }
}

void keepAsLeft(const HistoryEntry &entry, const CalImage &asLeft)
{
    writeImage(entry.folder / AsLeftName, asLeft);
}

std::vector<HistoryEntry> listEntries(const CardKey &card)
{
    auto parsed = parsedEntries(cardHistoryFolder(card), true);
    // Stamps have a fixed width, so comparing them as text orders them by time. The sequence is
    // compared as a number, which puts 10 after 9 where text would not.
    std::sort(parsed.begin(), parsed.end(), [](const ParsedName &a, const ParsedName &b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.sequence > b.sequence;
    });
    std::vector<HistoryEntry> entries;
    entries.reserve(parsed.size());
    std::transform(std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()),
                   std::back_inserter(entries), [](ParsedName &&p) { return std::move(p.entry); });
    return entries;
}

std::optional<HistoryEntry> entryFromFolder(const std::filesystem::path &folder)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return std::nullopt;
    // A path that ends in a slash has an empty filename, and the event's name is then the last
    // part of its parent path. Unlike listEntries, this does not ask for an as-found block, so
    // readAsFound may still throw for the result.
    auto parsed = parseName(folder.filename().empty() ? folder.parent_path() : folder);
    if (!parsed)
        return std::nullopt;
    return parsed->entry;
}

CalImage readAsFound(const HistoryEntry &entry)
{
    return readImage(entry.folder / AsFoundName);
}

std::optional<CalImage> readAsLeft(const HistoryEntry &entry)
{
    const auto path = entry.folder / AsLeftName;
    std::error_code error;
    // A missing file means that no as-left block was kept; one of the wrong size makes readImage
    // throw.
    if (!std::filesystem::exists(path, error))
        return std::nullopt;
    return readImage(path);
}

} // namespace autocal
