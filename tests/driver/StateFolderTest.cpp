// What the simulated cards do with what they find in their state folder and on their disk:
// planted links and special files, a folder others can write, damaged files, a full disk,
// and a trace file that cannot take lines.
#include "ChildProcess.h"
#include "SimDriverFixture.h"

#include "AnalogModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The tests first set the environment and prepare the state folder, then load the library and
// check its lines on standard error, its port values and the files it leaves. StateFiles adds one
// card at E800 and a separate folder with a file that must stay untouched. Tests that need a full
// disk or an unusable trace file load the library in a child process, and the parent judges the
// exit status and the recorded standard error. The environment must be complete before the library
// is loaded.
std::set<std::string> namesIn(const std::string &folder)
{
    // A set, so two listings can be compared whatever order the directory returns its entries in.
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The names in folder that start with prefix.
std::vector<std::string> namesStartingWith(const std::string &folder, const std::string &prefix)
{
    std::vector<std::string> found;
    // rfind from position 0 can match only at the start of the name, which makes this a plain
    // prefix test.
    for (const auto &name : namesIn(folder))
        if (name.rfind(prefix, 0) == 0)
            found.push_back(name);
    return found;
}

// A final newline adds no extra entry and empty text gives an empty list, so the size is the
// number of messages when each takes one line.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string factoryText() { return std::string(factoryE800.begin(), factoryE800.end()); }

class StateFiles : public SimDriverFixture {
protected:
    void SetUp() override
    {
        // Must come first: the base clears VELDRV_SIM_CARDS, and would remove the card list set on
        // the next line.
        SimDriverFixture::SetUp();
        setenv("VELDRV_SIM_CARDS", "48F0@E800:E400", 1);
        writeFile(victimFile(), "the user's own notes\n");
    }

    // A folder of the user's own, elsewhere, that nothing in the state folder may reach.
    std::string victimFile() const { return victim.file("notes.txt"); }

    TempDir victim;
};

// ---- Whatever is planted under a card file's name is moved aside, never written through ----

enum class Plant { LinkToAFile, LinkToAMissingFile, HardLinkToAFile, Pipe, Folder };

struct PlantCase {
    const char *name;
    const char *file; // the card file's name in the state folder
    Plant plant;
    friend void PrintTo(const PlantCase &c, std::ostream *os) { *os << c.name; }
};

class PlantedEntry : public StateFiles, public ::testing::WithParamInterface<PlantCase> {
protected:
    // An ASSERT in here leaves only this function, not the test that called it.
    void plant(const std::string &at) const
    {
        switch (GetParam().plant) {
        case Plant::LinkToAFile:
            fs::create_symlink(victimFile(), at);
            break;
        case Plant::LinkToAMissingFile:
            // The target does not exist. A library that opened the card file for creation through
            // this link would make it appear in the victim folder, where the comparison of names
            // finds it.
            fs::create_symlink(victim.file("created-by-the-library"), at);
            break;
        case Plant::HardLinkToAFile:
            // A hard link is a regular file in its own right, so only its link count tells it from
            // a card file. Both temporary folders must be on one file system, or this call throws.
            fs::create_hard_link(victimFile(), at);
            break;
        case Plant::Pipe:
            // Opening a pipe normally waits for the other end, so a library that simply opened
            // this one could hang.
            ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
            break;
        case Plant::Folder:
            fs::create_directory(at);
            break;
        }
    }
};

TEST_P(PlantedEntry, IsMovedAsideAndNothingBehindItIsTouched)
{
    const std::string file = state.file(GetParam().file);
    plant(file);
    // Taken before the library is loaded, so any name that appears afterwards is the library's
    // doing.
    const auto victimBefore = namesIn(victim.path());

    const auto said = linesOf(loadAndStart());
    const DriverApi &api = load();
    // One write for each card file: a range register, kept with the calibration block, and the
    // word of output 2 at 0xE800 + 2 * 2, kept in the live view.
    api.OutPortB(0xE4F2, 0x03);
    api.OutPort(0xE804, 0x1234);

    EXPECT_EQ(namesIn(victim.path()), victimBefore) << "a file was created behind a link";
    EXPECT_EQ(readFile(victimFile()), "the user's own notes\n");
    const auto aside = namesStartingWith(state.path(), std::string(GetParam().file) + ".damaged-");
    ASSERT_EQ(aside.size(), 1u);
    ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
    // The space matters: the new name begins with the old path too, but goes on with ".damaged-",
    // so only the old name itself can match here.
    EXPECT_NE(said[0].find(file + " "), std::string::npos) << said[0];
    EXPECT_NE(said[0].find(state.file(aside[0])), std::string::npos) << said[0];

    struct stat info{};
    // lstat, because stat would follow a link left in place and report the regular file behind it.
    ASSERT_EQ(lstat(file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // A count of 1 shows a newly made file; the planted hard link would still count 2.
    EXPECT_EQ(info.st_nlink, 1u);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(api.InPortB(0xE4F2), 0x03);
    // A second SimCard on the same folder reads the values through the files, so a library that
    // kept them only in its own memory fails here.
    EXPECT_EQ(observeCard()->rangeRegister(2), 0x03) << "the calibration block is not in its file";
    EXPECT_EQ(observeCard()->outputWord(2), 0x1234) << "the live view is not in its file";
}

// The lambda at the end names each test after its case. GoogleTest needs these names to be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Plants, PlantedEntry,
    ::testing::Values(PlantCase{"BlockLinkToAFile", "card-E800.bin", Plant::LinkToAFile},
                      PlantCase{"BlockLinkToAMissingFile", "card-E800.bin", Plant::LinkToAMissingFile},
                      PlantCase{"BlockHardLink", "card-E800.bin", Plant::HardLinkToAFile},
                      PlantCase{"BlockPipe", "card-E800.bin", Plant::Pipe},
                      PlantCase{"BlockFolder", "card-E800.bin", Plant::Folder},
                      PlantCase{"LiveLinkToAFile", "card-E800.live", Plant::LinkToAFile},
                      PlantCase{"LiveLinkToAMissingFile", "card-E800.live", Plant::LinkToAMissingFile},
                      PlantCase{"LiveHardLink", "card-E800.live", Plant::HardLinkToAFile},
                      PlantCase{"LivePipe", "card-E800.live", Plant::Pipe}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StateFiles, DamagedBlockIsKeptAsideWithItsContents)
{
    const std::string damaged(100, '\x42');
    writeFile(state.file("card-E800.bin"), damaged);
    const auto said = linesOf(loadAndStart());

    const auto aside = namesStartingWith(state.path(), "card-E800.bin.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(state.file(aside[0])), damaged);
    // The damaged bytes live on only under the new name; the card itself starts again from the
    // factory block.
    EXPECT_EQ(readFile(state.file("card-E800.bin")), factoryText());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("had 100 bytes instead of 256"), std::string::npos) << said[0];

    // The next load has to read the folder anew; a library still loaded would not look at the file
    // damaged below.
    unload();
    writeFile(state.file("card-E800.bin"), "x");
    loadAndStart();
    EXPECT_EQ(namesStartingWith(state.path(), "card-E800.bin.damaged-").size(), 2u)
        << "a second damaged file in the same second must not replace the first";
}

// ---- A folder others can write is not used at all -------------------------------------------

struct FolderCase {
    const char *name;
    mode_t mode;
    bool otherOwner; // handed to another user (needs root)
    const char *reason;
    friend void PrintTo(const FolderCase &c, std::ostream *os) { *os << c.name; }
};

class UntrustedFolder : public StateFiles, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(UntrustedFolder, KeepsTheCardsInMemoryWithOneLine)
{
    const FolderCase &c = GetParam();
    // Only root may give a folder away, and the skip leaves the test before anything is created.
    if (c.otherOwner && geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    const std::string folder = state.file("shared");
    fs::create_directory(folder);
    // Set with chmod because the mode given at creation is cut by the umask: under 022, a folder
    // meant to be 0777 would come out as 0755.
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    if (c.otherOwner) {
        // The test runs as root here, so this id is another user's. Root could still write to the
        // folder, so the refusal has to come from comparing owners, not from a failed write.
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    }
    setenv("VELDRV_SIM_DIR", folder.c_str(), 1);

    const auto said = linesOf(loadAndStart());
    ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
    EXPECT_NE(said[0].find(folder + " " + c.reason), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("in memory only"), std::string::npos) << said[0];
    // Refused means not written to at all: not even an empty card file may appear. The register
    // below must still keep its value, from memory.
    EXPECT_TRUE(namesIn(folder).empty());
    const DriverApi &api = load();
    api.OutPortB(0xE4F0, 0x05);
    EXPECT_EQ(api.InPortB(0xE4F0), 0x05);
}

// The sticky bit keeps others from removing files but not from adding them, so 01777 is refused
// like 0777. The last folder has the private mode 0700, which leaves its owner as the only reason.
INSTANTIATE_TEST_SUITE_P(Folders, UntrustedFolder,
                         ::testing::Values(FolderCase{"WritableByEveryone", 0777, false, "can be written by other users"},
                                           FolderCase{"WritableByTheGroup", 0770, false, "can be written by other users"},
                                           FolderCase{"SharedWithStickyBit", 01777, false, "can be written by other users"},
                                           FolderCase{"OfAnotherUser", 0700, true, "belongs to another user"}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- A full disk ----------------------------------------------------------------------------

struct FullDiskCase {
    const char *name;
    bool sparseLiveFile;  // a live file left sparse (by an older library) before the disk filled
    bool completeFiles;   // both card files complete before the disk filled
    size_t lines;         // lines on standard error
    friend void PrintTo(const FullDiskCase &c, std::ostream *os) { *os << c.name; }
};

class FullDisk : public StateFiles, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDisk, NeverCrashesAndKeepsWhatItCan)
{
    const FullDiskCase &c = GetParam();
    const std::string disk = state.file("disk");
    const std::string folder = disk + "/veldrv-sim";
    // Kept outside the full disk, or the messages about the lack of space could not be recorded.
    const std::string said = state.file("stderr.txt");
    fs::create_directory(disk);
    setenv("VELDRV_SIM_DIR", folder.c_str(), 1);
    // In a child, a crash reaches the parent as a status it can report instead of ending the whole
    // test program.
    const int status = runInChild(
        [&] {
            const bool mounted = mountFullDisk(disk, [&] {
                fs::create_directory(folder);
                if (c.sparseLiveFile) {
                    writeFile(folder + "/card-E800.live", "");
                    // Gives the file its length of 208 bytes without writing any, so no space is
                    // reserved for them and a later write needs room that the disk no longer has.
                    fs::resize_file(folder + "/card-E800.live", 208);
                }
                if (c.completeFiles) {
                    std::string error;
                    const veldrv::StateFolder opened(folder, error);
                    // Constructing the card is enough to make both files; it goes out of scope
                    // before the folder it points to.
                    veldrv::SimCard card({0x48F0, 0xE800, 0xE400}, &opened);
                }
            });
            if (!mounted)
                return noFullDisk;
            const DriverApi &api = load();
            api.OutPort(0xE806, 0x4321);
            api.OutPortB(0xE4F3, 0x02);
            // 0 needs both halves: the register just written reads back, and the calibration block
            // still starts with its factory byte. The separate status noFullDisk tells the parent
            // to skip rather than fail.
            return api.InPortB(0xE4F3) == 0x02 && api.InPortB(0xE400) == factoryE800[0] ? 0 : 1;
        },
        said);
    // WIFEXITED comes first because the exit status has a meaning only for a child that ended by
    // itself.
    if (WIFEXITED(status) && WEXITSTATUS(status) == noFullDisk)
        GTEST_SKIP() << "this machine does not let the test mount a small tmpfs (needs root)";
    ASSERT_TRUE(WIFEXITED(status)) << "the program was killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the card did not keep what was written";
    const auto lines = linesOf(readFile(said));
    EXPECT_EQ(lines.size(), c.lines) << ::testing::PrintToString(lines);
    for (const auto &line : lines)
        EXPECT_NE(line.find("No space left on device"), std::string::npos) << line;
}

// Two lines are expected when neither card file can be completed, one for each. Files that already
// have their space need nothing more from the disk, so the last case must stay silent.
INSTANTIATE_TEST_SUITE_P(Disks, FullDisk,
                         ::testing::Values(FullDiskCase{"NoFilesYet", false, false, 2},
                                           FullDiskCase{"SparseLiveFile", true, false, 2},
                                           FullDiskCase{"FilesMadeBeforeItFilled", false, true, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Trace files that cannot take lines ----------------------------------------------------

struct TraceCase {
    const char *name;
    // A function rather than a path: the cases are built before any test runs, when the temporary
    // folder they refer to does not exist yet.
    std::function<std::string(const TempDir &)> make; // makes the trace path, returns it
    const char *said;
    friend void PrintTo(const TraceCase &c, std::ostream *os) { *os << c.name; }
};

class UnusableTrace : public StateFiles, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(UnusableTrace, IsRefusedAtOnceWithOneLine)
{
    const std::string trace = GetParam().make(state);
    setenv("VELDRV_TRACE", trace.c_str(), 1);
    const std::string said = state.file("stderr.txt");
    const int status = runInChild(
        [&] {
            const DriverApi &api = load();
            api.OutPort(0xE804, 0x0FF0);
            // The refused trace must not disturb the card, so a port read still has to give its
            // usual value after the write.
            return api.InPortB(0xE80F) == 0x5A ? 0 : 1;
        },
        said);
    ASSERT_TRUE(WIFEXITED(status)) << "the first port access blocked or crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto lines = linesOf(readFile(said));
    // Two port accesses but one line: the refusal is reported once, not at each access.
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("VELDRV_TRACE: " + trace + " " + GetParam().said), std::string::npos) << lines[0];
}

// /dev/null would take lines without an error; it is refused for its kind, as the pipe and the
// folder are.
INSTANTIATE_TEST_SUITE_P(
    Traces, UnusableTrace,
    ::testing::Values(TraceCase{"PipeWithoutReader",
                                [](const TempDir &dir) {
                                    mkfifo(dir.file("fifo").c_str(), 0600);
                                    return dir.file("fifo");
                                },
                                "is not a regular file"},
                      TraceCase{"Device", [](const TempDir &) { return std::string("/dev/null"); },
                                "is not a regular file"},
                      TraceCase{"Folder", [](const TempDir &dir) { return dir.path(); }, "is not a regular file"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StateFiles, TraceOnAFullDiskSaysSoOnce)
{
    const std::string disk = state.file("disk");
    fs::create_directory(disk);
    setenv("VELDRV_TRACE", (disk + "/trace.txt").c_str(), 1);
    const std::string said = state.file("stderr.txt");
    const int status = runInChild(
        [&] {
            // Nothing is prepared before the disk fills, so the trace file has no space of its
            // own. The card files are in the state folder outside this disk and add no messages.
            if (!mountFullDisk(disk, [] {}))
                return noFullDisk;
            const DriverApi &api = load();
            // Three writes give three chances to complain, while the parent accepts exactly one
            // line.
            for (int i = 0; i < 3; ++i)
                api.OutPort(0xE804, 0x0FF0);
            return 0;
        },
        said);
    if (WIFEXITED(status) && WEXITSTATUS(status) == noFullDisk)
        GTEST_SKIP() << "this machine does not let the test mount a small tmpfs (needs root)";
    ASSERT_TRUE(WIFEXITED(status));
    const auto lines = linesOf(readFile(said));
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("cannot write " + disk + "/trace.txt: No space left on device"), std::string::npos)
        << lines[0];
}

} // namespace
