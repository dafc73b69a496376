// Trim encodings, register access on the simulated card and the calibration image file.
#include "CalImageFile.h"
#include "CalRegisters.h"
#include "UserError.h"

#include "SimCards.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "QtPrinting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Checks calibration access at three levels: the pure trim encodings, the port accesses
// CalRegisters makes on a simulated card, and the saving and loading of 256-byte images. The
// register tests mark the simulator's trace, drive the card and compare the recorded accesses with
// an expected sequence. The file tests work in a temporary folder of their own, so a directory
// listing shows just what a save left behind, and refusals are judged by the text of the
// UserError. The special-file tests reuse that fixture with a pipe, a device or a folder in the
// target's place.
SIM_CARDS("48F0@E800:E400");

namespace {

// Must agree with SIM_CARDS and with the second argument of the fixtures' CalRegisters, because
// expected ports are built as this base plus an offset.
constexpr uint32_t CalBase = 0xE400;

// ReadBack can differ from FieldValue because a byte holds only steps of 16: 100 is written as 6
// and comes back as 96.
struct EncodingCase
{
    TCalMode Mode;
    int FieldValue;
    uint8_t Byte;     // written for FieldValue
    int ReadBack;     // field value from Byte
};

class TrimEncoding : public ::testing::TestWithParam<EncodingCase>
{
};

TEST_P(TrimEncoding, BothDirections)
{
    const EncodingCase &c = GetParam();
    EXPECT_EQ(TrimByte(c.Mode, c.FieldValue), c.Byte);
    // Decodes the expected byte, not the result of TrimByte, so that matching errors in the two
    // directions cannot cancel out.
    EXPECT_EQ(TrimFieldValue(c.Mode, c.Byte), c.ReadBack);
}

// Full scale counts downwards: 63480 div 16 is 3967, which mod 256 is 127, and 255 - 127 gives
// byte 128. Reading back, 65520 - 128 * 16 is 63472, so the 8 below a whole step is lost.
INSTANTIATE_TEST_SUITE_P(
    Steps, TrimEncoding,
    ::testing::Values(EncodingCase{cmMinScale, 100, 6, 96}, EncodingCase{cmMinScale, 0, 0, 0},
                      EncodingCase{cmMinScale, 4080, 255, 4080}, EncodingCase{cmMinScale, 4095, 255, 4080},
                      // Only the low 16 bits count, and of them value div 16 mod 256.
                      EncodingCase{cmMinScale, 4096, 0, 0}, EncodingCase{cmMinScale, 65536 + 32, 2, 32},
                      EncodingCase{cmChooseRanges, 160, 10, 160}, EncodingCase{cmRangesSet, 160, 10, 160},
                      EncodingCase{cmFullScale, 61440, 255, 61440}, EncodingCase{cmFullScale, 65520, 0, 65520},
                      EncodingCase{cmFullScale, 63472, 128, 63472}, EncodingCase{cmFullScale, 63480, 128, 63472}));

TEST(TrimOffset, MinimumAndFullScaleBytesOfAChannelAndRange)
{
    EXPECT_EQ(TrimOffset(cmMinScale, 0, 0), 0x00);
    EXPECT_EQ(TrimOffset(cmFullScale, 0, 0), 0x01);
    // A channel takes 32 bytes, two for each of its 16 ranges, with the full-scale byte at the odd
    // offset. Only cmFullScale picks the odd one; the range-choosing step shares the minimum byte.
    EXPECT_EQ(TrimOffset(cmChooseRanges, 5, 3), 5 * 32 + 6);
    EXPECT_EQ(TrimOffset(cmFullScale, 6, 15), 6 * 32 + 31);
}

TEST(TrimLimitsFor, FullScaleStepHasItsOwnRange)
{
    // Both ranges span 4080, which is 255 steps of 16, so a trim byte covers either from end to
    // end.
    EXPECT_EQ(TrimLimitsFor(cmFullScale).Min, 61440);
    EXPECT_EQ(TrimLimitsFor(cmFullScale).Max, 65520);
    for (const TCalMode mode : {cmChooseRanges, cmRangesSet, cmMinScale}) {
        EXPECT_EQ(TrimLimitsFor(mode).Min, 0);
        EXPECT_EQ(TrimLimitsFor(mode).Max, 4080);
    }
}

class Registers : public ::testing::Test
{
protected:
    CalRegisters card{0xE800, 0xE400};
};

TEST_F(Registers, TrimAccessesWaitTenMillisecondsAndHitTheirOffsets)
{
    // Starts the trace here, so the size and the indexes below count only this test's accesses.
    SimCards::Instance().Mark();
    card.WriteRange(3, 5); // no wait
    card.WriteTrim(cmMinScale, 5, 3, 100);
    card.WriteTrim(cmFullScale, 5, 3, 61440);
    EXPECT_EQ(card.ReadTrim(cmMinScale, 5, 3), 96);
    // cmRangesSet reads the byte that cmMinScale wrote, since the two modes share an offset.
    EXPECT_EQ(card.ReadTrim(cmRangesSet, 5, 3), 96);
    EXPECT_EQ(card.ReadTrim(cmFullScale, 5, 3), 61440);

    const std::vector<PortAccess> trace = SimCards::Instance().Accesses();
    // Fatal on purpose: the fixed indexes below need these entries to exist.
    ASSERT_EQ(trace.size(), 6u);
    EXPECT_EQ(trace[0].Op, "outb");
    // The range register of a channel lies at 0xF0 plus the channel, here 0xF3 for channel 3.
    EXPECT_EQ(trace[0].Port, CalBase + 0xF3);
    EXPECT_EQ(trace[0].Value, 5u);
    // Offset 166 is 5 * 32 + 3 * 2, and 167 is its full-scale neighbour. The range write at
    // trace[0] is left out of the table, hence the i - 1 below.
    const struct
    {
        const char *Op;
        uint32_t Offset, Value;
    } expected[] = {{"outb", 166, 6}, {"outb", 167, 255}, {"inb", 166, 6}, {"inb", 166, 6}, {"inb", 167, 255}};
    for (size_t i = 1; i < trace.size(); ++i) {
        EXPECT_EQ(trace[i].Op, expected[i - 1].Op) << i;
        EXPECT_EQ(trace[i].Port, CalBase + expected[i - 1].Offset) << i;
        EXPECT_EQ(trace[i].Value, expected[i - 1].Value) << i;
        // Measures the gap to the previous access, so the first trim write is timed from the range
        // write. That proves the wait comes before the port is touched, not after.
        EXPECT_GE(trace[i].Micros - trace[i - 1].Micros, 10000u) << "no 10 ms wait before access " << i;
    }
}

TEST_F(Registers, OutputWordsSelectionReadsAndRanges)
{
    SimCards::Instance().Mark();
    card.SelectionReads();
    // The value is one bit too wide for a 16-bit port on purpose: only the low word 0x2345 may
    // reach the card.
    card.WriteOutput(15, 0x12345);
    card.WriteRange(15, 6);
    EXPECT_EQ(card.ReadRange(15), 6);
    const std::vector<PortAccess> trace = SimCards::Instance().Accesses();
    ASSERT_EQ(trace.size(), 5u);
    // Joins operation and hexadecimal port so that one comparison covers both. The selection reads
    // have to come in this order, offset 0x0F before 0x0A.
    EXPECT_EQ(trace[0].Op + QString::number(trace[0].Port, 16), "inbe80f");
    EXPECT_EQ(trace[1].Op + QString::number(trace[1].Port, 16), "inbe80a");
    // Output words are two bytes apart: channel 15 lies at 0xE800 + 2 * 15 = 0xE81E.
    EXPECT_EQ(trace[2].Op + QString::number(trace[2].Port, 16), "outwe81e");
    EXPECT_EQ(trace[2].Value, 0x2345u);
    EXPECT_EQ(trace[3].Port, CalBase + 0xFF);
}

class ImageFile : public ::testing::Test
{
protected:
    QString Path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // A file that cannot be opened gives an empty array, just as an empty file does, so callers
    // compare the size or the content and never test for an error.
    static QByteArray Contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // In a helper a failed ASSERT returns only from the helper; the calling test is marked as
        // failed but runs on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Because 7 is odd, the 256 bytes are all different, so a shifted, swapped or missing byte
    // shows up. With seed 3, index 0xE5 holds 229 * 7 + 3 = 1606, which is 70 mod 256.
    static CalImage Pattern(uint8_t seed)
    {
        CalImage image{};
        for (int i = 0; i < CalBlockSize; ++i)
            image[i] = static_cast<uint8_t>(i * 7 + seed);
        return image;
    }

    CalRegisters card{0xE800, 0xE400};
    // Removed with its contents when the test's fixture is destroyed, so files never carry over to
    // the next test.
    QTemporaryDir m_dir;
};

TEST_F(ImageFile, SavedBlockIsExactly256BytesAndLoadsBackWhole)
{
    const CalImage written = Pattern(3);
    card.WriteBlock(written);
    SaveCalImage(Path("cal.bin"), card.ReadBlock());
    const QByteArray bytes = Contents(Path("cal.bin"));
    ASSERT_EQ(bytes.size(), 256);
    EXPECT_EQ(uint8_t(bytes[0xE5]), written[0xE5]);

    // This pattern differs from the saved one in every byte, so the comparison below can pass only
    // if the load and the write restored the whole block.
    card.WriteBlock(Pattern(99));
    card.WriteBlock(LoadCalImage(Path("cal.bin")));
    EXPECT_EQ(card.ReadBlock(), written); // 0xE0..0xEF included
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files) == QStringList{"cal.bin"}) << "no temporary file left";
}

TEST_F(ImageFile, SaveReplacesAnExistingFile)
{
    // Longer than an image, so a save that overwrote the start without cutting off the rest would
    // leave 1000 bytes.
    Write(Path("old.bin"), QByteArray(1000, 'x'));
    SaveCalImage(Path("old.bin"), Pattern(1));
    EXPECT_EQ(Contents(Path("old.bin")).size(), 256);
}

TEST_F(ImageFile, LongerFileGivesItsFirst256Bytes)
{
    const CalImage image = Pattern(5);
    // The tail is a constant 0x55, unlike the pattern, so reading from the wrong end of the file
    // would be noticed.
    Write(Path("long.bin"), QByteArray(reinterpret_cast<const char *>(image.data()), 256) + QByteArray(300, '\x55'));
    EXPECT_EQ(LoadCalImage(Path("long.bin")), image);
}

TEST_F(ImageFile, ShorterFileIsRefusedWithItsNameAndSize)
{
    // Covers the empty file, the shortest non-empty one and the one that is a single byte short.
    for (const int size : {0, 1, 255}) {
        Write(Path("short.bin"), QByteArray(size, '\x01'));
        try {
            LoadCalImage(Path("short.bin"));
            ADD_FAILURE() << size << " bytes were accepted";
        } catch (const UserError &error) {
            EXPECT_TRUE(error.text().contains(QDir::toNativeSeparators(Path("short.bin")))) << error.what();
            // The leading space stops size 1 from matching the end of a longer number, and leaving
            // off the plural s accepts both "byte" and "bytes".
            EXPECT_TRUE(error.text().contains(QStringLiteral(" %1 byte").arg(size))) << error.what();
            EXPECT_TRUE(error.text().contains(QStringLiteral("not a calibration image"))) << error.what();
        }
    }
}

TEST_F(ImageFile, MissingFileCannotBeOpened)
{
    try {
        LoadCalImage(Path("missing.bin"));
        ADD_FAILURE();
    } catch (const UserError &error) {
        EXPECT_EQ(error.text(), "Cannot open file " + QDir::toNativeSeparators(Path("missing.bin")));
    }
}

TEST_F(ImageFile, UnwritableTargetCannotBeCreated)
{
    QDir(m_dir.path()).mkdir(QStringLiteral("folder"));
    // The first target is itself a folder and the second lies in a folder that does not exist.
    // Neither depends on permission bits, so both are refused for root as well.
    for (const char *name : {"folder", "no-such-folder/cal.bin"}) {
        try {
            SaveCalImage(Path(name), Pattern(0));
            ADD_FAILURE() << name;
        } catch (const UserError &error) {
            EXPECT_EQ(error.text(), "Cannot create file " + QDir::toNativeSeparators(Path(name)));
        }
    }
}

// Runs body with no file allowed to grow past 100 bytes, as on a full disk.
template <typename Body>
void WithFullDisk(Body body)
{
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // The default action of SIGXFSZ ends the process. Ignored, the signal lets the write past the
    // limit fail with an error that the save can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, since an unprivileged process could not raise a lowered hard
    // limit again.
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    // The limit holds for the whole process and is lifted only after body returns, so body has to
    // catch its own exceptions.
    body();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
}

TEST_F(ImageFile, FailedSaveLeavesTheExistingFileAsItWas)
{
    // An ordinary file is replaced, one with a second name is written in place: neither may
    // lose its old contents to a save that cannot complete.
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "with a second name" : "with one name");
        // Written before the limit applies. At 300 bytes it is longer than both the 100-byte limit
        // and an image, so a truncated or partly overwritten file cannot equal it.
        const QByteArray old(300, 'o');
        Write(Path("keep.bin"), old);
        if (secondName) {
            ASSERT_EQ(link(QFile::encodeName(Path("keep.bin")), QFile::encodeName(Path("other.bin"))), 0);
        }
        // Records that the exception came; without it, a save that silently did nothing would pass
        // the content check.
        bool thrown = false;
        WithFullDisk([&] {
            try {
                SaveCalImage(Path("keep.bin"), Pattern(0));
            } catch (const UserError &error) {
                thrown = true;
                EXPECT_EQ(error.text(), "Cannot create file " + QDir::toNativeSeparators(Path("keep.bin")));
            }
        });
        EXPECT_TRUE(thrown);
        EXPECT_EQ(Contents(Path("keep.bin")), old);
        const QStringList expected = secondName ? QStringList{"keep.bin", "other.bin"} : QStringList{"keep.bin"};
        // Hidden is included so that a leftover temporary file whose name starts with a dot is
        // listed too.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), expected) << "no temporary file left";
        QFile::remove(Path("other.bin"));
    }
}

// Special files in the temporary folder; a row whose file cannot be made here is skipped.
struct SpecialFile
{
    // Also becomes the test's name suffix, so it may hold only letters, digits and underscores.
    const char *Name;
    mode_t Type;
    const char *Kind;   // as the load's message names it
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const SpecialFile &file, std::ostream *out)
{
    *out << file.Name;
}

class ImageFileOnSpecialFile : public ImageFile, public ::testing::WithParamInterface<SpecialFile>
{
protected:
    // Makes the special file; false when this machine does not let us.
    bool Make()
    {
        const SpecialFile &file = GetParam();
        const QByteArray path = QFile::encodeName(Path(file.Name));
        // mknod does not make directories, so the folder row needs mkdir.
        if (file.Type == S_IFDIR)
            return mkdir(path, 0700) == 0;
        // 1:5 is /dev/zero, which a load that opens it reads as a block of zeros.
        return mknod(path, file.Type | 0600, file.Type == S_IFCHR ? makedev(1, 5) : 0) == 0;
    }

    // Uses lstat so that the entry itself is judged, not what a link points to. A vanished entry
    // gives 0, which matches none of the types in the table.
    mode_t TypeOnDisk() const
    {
        struct stat info{};
        return lstat(QFile::encodeName(Path(GetParam().Name)), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
    }

    // Opening the other end of a named pipe releases a reader blocked in open().
    void ReleaseBlockedReader() const
    {
        // O_NONBLOCK makes the open fail at once when no reader is waiting, where a plain open
        // would block this thread too.
        const int fd = open(QFile::encodeName(Path(GetParam().Name)), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
    }
};

TEST_P(ImageFileOnSpecialFile, LoadIsRefusedAtOnceNamingTheFile)
{
    if (!Make())
        GTEST_SKIP() << "cannot make " << GetParam().Name << " here";
    // Loads on a thread of its own, because opening a pipe without a writer can block forever and
    // would hang the whole test run.
    auto load = std::async(std::launch::async, [this] {
        try {
            LoadCalImage(Path(GetParam().Name));
            return QStringLiteral("loaded");
        } catch (const UserError &error) {
            return error.text();
        }
    });
    if (load.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Needed before load.get(): that call, like the destructor of the future, waits for the
        // thread to finish.
        ReleaseBlockedReader();
        ADD_FAILURE() << "the load blocked";
    }
    EXPECT_EQ(load.get(), QStringLiteral("Cannot open file %1: it is %2, not a calibration image")
                              .arg(QDir::toNativeSeparators(Path(GetParam().Name)), QString::fromLatin1(GetParam().Kind)));
}

TEST_P(ImageFileOnSpecialFile, SaveIsRefusedAndLeavesItAsItWas)
{
    if (!Make())
        GTEST_SKIP() << "cannot make " << GetParam().Name << " here";
    try {
        SaveCalImage(Path(GetParam().Name), Pattern(0));
        ADD_FAILURE() << "saved";
    } catch (const UserError &error) {
        EXPECT_EQ(error.text(), "Cannot create file " + QDir::toNativeSeparators(Path(GetParam().Name)));
    }
    // A save that renamed a new file over the entry would leave a regular file here.
    EXPECT_EQ(TypeOnDisk(), GetParam().Type);
    // Qt lists pipes and devices only with System, and the folder row needs Dirs. The single
    // expected name also rules out a leftover temporary file.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{GetParam().Name});
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImageFileOnSpecialFile,
                         ::testing::Values(SpecialFile{"pipe", S_IFIFO, "a named pipe"},
                                           SpecialFile{"zero", S_IFCHR, "a character device"},
                                           SpecialFile{"folder", S_IFDIR, "a folder"}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(ImageFile, SaveOverAFileWithOtherNamesKeepsThemOneFile)
{
    Write(Path("cal.bin"), QByteArray(1000, 'x'));
    ASSERT_EQ(link(QFile::encodeName(Path("cal.bin")), QFile::encodeName(Path("link.bin"))), 0);
    const CalImage image = Pattern(9);
    SaveCalImage(Path("cal.bin"), image);
    const QByteArray expected(reinterpret_cast<const char *>(image.data()), CalBlockSize);
    EXPECT_EQ(Contents(Path("cal.bin")), expected);
    // Replacing by rename would give cal.bin a new inode and leave the old 1000 bytes under
    // link.bin.
    EXPECT_EQ(Contents(Path("link.bin")), expected) << "the other name lost the file";
    struct stat info{};
    ASSERT_EQ(stat(QFile::encodeName(Path("cal.bin")), &info), 0);
    EXPECT_EQ(info.st_nlink, 2u);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"cal.bin", "link.bin"}));
}

TEST_F(ImageFile, SaveOverAFileOfAnotherOwnerKeepsItsOwner)
{
    Write(Path("theirs.bin"), QByteArray(10, 'x'));
    constexpr uid_t otherUser = 65534;
    // Giving a file away needs privilege, and a run as that very user would prove nothing, so both
    // cases skip. The gid of -1 leaves the group unchanged.
    if (geteuid() == otherUser || chown(QFile::encodeName(Path("theirs.bin")), otherUser, gid_t(-1)) != 0)
        GTEST_SKIP() << "cannot give a file to another user here";
    SaveCalImage(Path("theirs.bin"), Pattern(4));
    EXPECT_EQ(Contents(Path("theirs.bin")), QByteArray(reinterpret_cast<const char *>(Pattern(4).data()), CalBlockSize));
    struct stat info{};
    ASSERT_EQ(stat(QFile::encodeName(Path("theirs.bin")), &info), 0);
    // A newly made replacement would belong to the user running the test, so a kept owner shows
    // that the existing file was written in place.
    EXPECT_EQ(info.st_uid, otherUser);
}

} // namespace
