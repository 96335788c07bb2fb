/*
 * Checks CFileStream's open modes, its separate read and write positions, its end-of-file, fail
 * and read-error states, text-mode line ends, delimited field and token reads, buffered writes,
 * and faults injected at the system-call seam, then the number and time text helpers. Each fixture
 * test runs inside WorkDirTest, so relative names such as "a.map" are created and read there.
 * Faults are set through static CFileStream members that match an operation and a file name, and
 * every test that injects one clears it with ClearFault before it ends. The number and time tests
 * need no files and use plain TEST.
 */
#include "platform/FileStream.h"
#include "platform/TimeText.h"

#include "tests/support/TestEnvironment.h"

#include <clocale>
#include <cmath>
#include <sys/stat.h>

namespace {

using travik::test::ReadFileBytes;
using travik::test::WriteFileBytes;

// Adds nothing to WorkDirTest. It only gives these tests a fixture name of their own.
class FileStreamTest : public travik::test::WorkDirTest {};

TEST_F(FileStreamTest, MapModeNeedsAnExistingFileAndNeverTruncates)
{
    CFileStream stream;
    // Map mode opens only a file that already exists, and a failed open must not leave an empty
    // file behind.
    EXPECT_FALSE(stream.Open("missing.map", CFileStream::kMapFile));
    EXPECT_FALSE(std::filesystem::exists("missing.map"));
    EXPECT_FALSE(stream.Open("missing.map", CFileStream::kMapFileReadOnly));

    WriteFileBytes("a.map", std::string("\x01\x02\x03\x04", 4));
    ASSERT_TRUE(stream.Open("a.map", CFileStream::kMapFile));
    // Writing "\x78\x00" with an explicit length of 2 stores the zero byte too. The expected 01 78
    // 00 04 shows the bytes are overwritten in place and the file keeps its four-byte size.
    stream.SeekWrite(1);
    ASSERT_TRUE(stream.Write("\x78\x00", 2));
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(ReadFileBytes("a.map"), std::string("\x01\x78\x00\x04", 4));
}

TEST_F(FileStreamTest, ReadOnlyModeRefusesWrites)
{
    WriteFileBytes("a.map", "abcd");
    CFileStream stream;
    ASSERT_TRUE(stream.Open("a.map", CFileStream::kMapFileReadOnly));
    // A write refused in read-only mode leaves the file exactly as it was.
    EXPECT_FALSE(stream.Write("zz", 2));
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(ReadFileBytes("a.map"), "abcd");
}

TEST_F(FileStreamTest, ReadAndWritePositionsAreSeparate)
{
    WriteFileBytes("a.bin", "0123456789");
    CFileStream stream;
    ASSERT_TRUE(stream.Open("a.bin", CFileStream::kMapFile));
    // Worked trace: reading 2 bytes from 2 gives "23" and moves the read position to 4. Writing
    // "ab" at 6 moves the write position to 8. The next read of 3 bytes covers 4..6 and gives
    // "45a", and the read after that covers 7..9 and gives "b89", leaving the read position at 10.
    stream.SeekRead(2);
    stream.SeekWrite(6);
    std::string got;
    stream.Read(got, 2);
    EXPECT_TRUE(stream.Write("ab", 2));
    stream.Read(got, 3);
    EXPECT_EQ(got, "45a");
    stream.Read(got, 3);
    EXPECT_EQ(got, "b89") << "a read after a write sees the written bytes";
    EXPECT_EQ(stream.ReadPosition(), 10);
    EXPECT_EQ(stream.WritePosition(), 8);
}

TEST_F(FileStreamTest, ShortReadSetsEndOfFileUntilTheNextSeek)
{
    WriteFileBytes("a.bin", "abc");
    CFileStream stream;
    ASSERT_TRUE(stream.Open("a.bin", CFileStream::kMapFile));
    char buffer[8] = {};
    // Asking for 8 bytes from a 3-byte file returns the count actually read. That short read is
    // what sets Eof.
    EXPECT_EQ(stream.Read(buffer, 8), 3);
    EXPECT_TRUE(stream.Eof());
    EXPECT_EQ(stream.Read(buffer, 1), 0);
    stream.SeekRead(1);
    EXPECT_FALSE(stream.Eof());
    EXPECT_EQ(stream.Read(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "bc");
    // A read position past the end reads nothing.
    stream.SeekRead(1000);
    EXPECT_EQ(stream.Read(buffer, 4), 0);
}

TEST_F(FileStreamTest, ClosedStreamReadsNothingAndLosesWrites)
{
    CFileStream stream;
    char buffer[4];
    EXPECT_EQ(stream.Read(buffer, 4), 0);
    EXPECT_FALSE(stream.Write("ab", 2));
    CString token;
    EXPECT_FALSE(stream.ReadToken(token));
    // Closing a stream that was never opened counts as success.
    EXPECT_TRUE(stream.Close());
}

TEST_F(FileStreamTest, TextModeWritesCrLfAndReadsItAsOneLineEnd)
{
    CFileStream stream;
    ASSERT_TRUE(stream.Open("t.txt", CFileStream::kScratchText));
    // 4000000000 is above the largest 32-bit signed int, so this checks that the unsigned overload
    // keeps its value rather than wrapping to a negative number.
    stream << "one\n" << -12 << "|" << 4000000000u << "\n";
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(ReadFileBytes("t.txt"), "one\r\n-12|4000000000\r\n");

    ASSERT_TRUE(stream.Open("t.txt", CFileStream::kDataFile));
    CString field;
    // The CR LF written above ends this field as one line end, so no stray CR is left in "one".
    EXPECT_TRUE(stream.ReadField(field, 100, '\n'));
    EXPECT_EQ(field, "one");
    EXPECT_TRUE(stream.ReadField(field, 100, '|'));
    EXPECT_EQ(field, "-12");
    EXPECT_TRUE(stream.ReadField(field, 100, '|'));
    // The third field runs to the end of the file. Its CR LF comes back as a single "\n", and
    // reaching the end still counts as success.
    EXPECT_EQ(field, "4000000000\n") << "no '|' before the end: the rest is the field";
    EXPECT_TRUE(stream.Eof());
}

TEST_F(FileStreamTest, ScratchTextModeTruncatesAndDataModeKeepsContent)
{
    WriteFileBytes("keep.data", "old|");
    WriteFileBytes("wipe.txt", "old");
    CFileStream stream;
    ASSERT_TRUE(stream.Open("keep.data", CFileStream::kDataFile));
    CString field;
    stream.ReadField(field, 10, '|');
    EXPECT_EQ(field, "old");
    EXPECT_TRUE(stream.Close());
    ASSERT_TRUE(stream.Open("wipe.txt", CFileStream::kScratchText));
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(ReadFileBytes("wipe.txt"), "");
    // Data mode creates a file that is missing, unlike map mode.
    ASSERT_TRUE(stream.Open("new.data", CFileStream::kDataFile));
    EXPECT_TRUE(std::filesystem::exists("new.data"));
}

TEST_F(FileStreamTest, FieldReadStopsAtTheLimitAndFails)
{
    WriteFileBytes("f.data", "abcdef|gh|");
    CFileStream stream;
    ASSERT_TRUE(stream.Open("f.data", CFileStream::kDataFile));
    CString field;
    // A limit of 4 allows at most 3 characters. "abcdef" is longer, so the field stops at "abc"
    // and the call fails.
    EXPECT_FALSE(stream.ReadField(field, 4, '|'));
    EXPECT_EQ(field, "abc");
    EXPECT_TRUE(stream.Fail());
    EXPECT_FALSE(stream.ReadField(field, 4, '|')) << "a failed stream reads nothing more";
    // Offset 7 is the 'g' just after "abcdef|". The seek also clears the fail state, which is what
    // lets the next read work.
    stream.SeekRead(7);
    EXPECT_TRUE(stream.ReadField(field, 3, '|')) << "exactly limit-1 characters then the delimiter";
    EXPECT_EQ(field, "gh");
    // Only the end of the file follows the last '|', so no field is read and Eof is set.
    EXPECT_FALSE(stream.ReadField(field, 10, '|'));
    EXPECT_TRUE(stream.Eof());

    // A last field that fills the limit exactly and meets the end of the
    // file is read, and the end is seen, so a reader's loop comes to an end.
    WriteFileBytes("g.data", "ab|cd");
    ASSERT_TRUE(stream.Open("g.data", CFileStream::kDataFile));
    EXPECT_TRUE(stream.ReadField(field, 3, '|'));
    EXPECT_EQ(field, "ab");
    EXPECT_TRUE(stream.ReadField(field, 3, '|'));
    EXPECT_EQ(field, "cd");
    EXPECT_TRUE(stream.Eof());
    EXPECT_FALSE(stream.Fail());
    // Once the end has been seen, a further read fails and empties the field.
    EXPECT_FALSE(stream.ReadField(field, 3, '|'));
    EXPECT_EQ(field, "");
}

TEST_F(FileStreamTest, TokensSkipWhiteSpace)
{
    // Spaces, tab, CR and LF all count as white space between tokens. Trailing blanks give no
    // third token.
    WriteFileBytes("t.txt", "  1.5\r\n\tnext  ");
    CFileStream stream;
    ASSERT_TRUE(stream.Open("t.txt", CFileStream::kDataFile));
    CString token;
    EXPECT_TRUE(stream.ReadToken(token));
    EXPECT_EQ(token, "1.5");
    EXPECT_TRUE(stream.ReadToken(token));
    EXPECT_EQ(token, "next");
    EXPECT_FALSE(stream.ReadToken(token));
    EXPECT_EQ(token, "");
}

TEST_F(FileStreamTest, BinaryWriteTruncatesAndCreateModeKeepsContent)
{
    WriteFileBytes("m.meta", "0123456789");
    CFileStream stream;
    // This create mode keeps the existing bytes, while kWriteBinaryNew below truncates them.
    ASSERT_TRUE(stream.Open("m.meta", CFileStream::kReadWriteBinaryCreate));
    std::string got;
    stream.Read(got, 10);
    EXPECT_EQ(got, "0123456789");
    EXPECT_TRUE(stream.Close());
    ASSERT_TRUE(stream.Open("m.meta", CFileStream::kWriteBinaryNew));
    EXPECT_TRUE(stream.Write("a\nb", 3));
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(ReadFileBytes("m.meta"), "a\nb") << "binary mode writes a line feed as it is";
}

// A read the file system refuses is not the end of the file, in binary
// reads and in the character reads of text mode alike.
TEST_F(FileStreamTest, ARefusedReadIsAnErrorNotTheEndOfTheFile)
{
    // The explicit length of 16 covers every character of the literal: ten digits, "\n", "|abc"
    // and a final "\n".
    WriteFileBytes("a.bin", std::string("0123456789\n|abc\n", 16));
    CFileStream stream;
    ASSERT_TRUE(stream.Open("a.bin", CFileStream::kMapFileReadOnly));
    // From the tests that follow, the third value is how many bytes the seam lets through. Here 4
    // of the 10 requested bytes arrive before the refusal.
    CFileStream::InjectFault({CFileStream::Fault::Op::Read, "a.bin", 4, 0, 5});
    char buffer[10] = {};
    EXPECT_EQ(stream.Read(buffer, 10), 4);
    EXPECT_TRUE(stream.Fail());
    EXPECT_TRUE(stream.ReadError());
    EXPECT_FALSE(stream.Eof());
    // The count keeps rising across resets, so a caller can compare it before and after an
    // operation.
    EXPECT_EQ(stream.ReadErrorCount(), 1);
    // A seek clears the state, never the count an operation compares.
    stream.SeekRead(0);
    EXPECT_FALSE(stream.ReadError());
    EXPECT_EQ(stream.ReadErrorCount(), 1);
    CFileStream::ClearFault();
    EXPECT_EQ(stream.Read(buffer, 10), 10);
    // 16 bytes in all, so the second read gets the last 6 and reaches the end.
    EXPECT_EQ(stream.Read(buffer, 10), 6);
    EXPECT_TRUE(stream.Eof());
    EXPECT_FALSE(stream.ReadError());

    CFileStream text;
    ASSERT_TRUE(text.Open("a.bin", CFileStream::kDataFile));
    CFileStream::InjectFault({CFileStream::Fault::Op::Read, "a.bin", 0, 0, 5});
    // GetChar returns -1 both at the end and on an error. Only Eof and ReadError tell the two
    // cases apart.
    EXPECT_EQ(text.GetChar(), -1);
    EXPECT_FALSE(text.Eof());
    EXPECT_TRUE(text.ReadError());
    CString field;
    // A field read that meets a refused read fails without claiming the end of the file, so a loop
    // that stops on Eof alone would not stop here.
    EXPECT_FALSE(text.ReadField(field, 64, '|'));
    EXPECT_FALSE(text.Eof());
    CFileStream::ClearFault();
}

TEST_F(FileStreamTest, WritesAreCutAtTheByteAndSyncAndCloseReportFailure)
{
    CFileStream stream;
    ASSERT_TRUE(stream.Open("out.bin", CFileStream::kReadWriteBinaryCreate));
    CFileStream::InjectFault({CFileStream::Fault::Op::Write, "out.bin", 3, 0, 28});
    EXPECT_FALSE(stream.Write("abcdef", 6));
    // The write position advances only by the 3 bytes that got through, not by the 6 requested.
    EXPECT_EQ(stream.WritePosition(), 3);
    EXPECT_EQ(CFileStream::FaultPassed(), 3);
    // With 1 as the fourth value, the first Sync passes and the second meets the fault.
    CFileStream::InjectFault({CFileStream::Fault::Op::Sync, "out.bin", 0, 1, 5});
    EXPECT_TRUE(stream.Sync());
    EXPECT_FALSE(stream.Sync());
    CFileStream::InjectFault({CFileStream::Fault::Op::Close, "out.bin", 0, 0, 5});
    EXPECT_FALSE(stream.Close());
    // Even a failed Close leaves the stream closed.
    EXPECT_FALSE(stream.IsOpen());
    CFileStream::ClearFault();
    EXPECT_EQ(ReadFileBytes("out.bin"), "abc");
    // Another file is not touched by the fault.
    CFileStream::InjectFault({CFileStream::Fault::Op::Close, "out.bin", 0, 0, 5});
    ASSERT_TRUE(stream.Open("other.bin", CFileStream::kWriteBinaryNew));
    EXPECT_TRUE(stream.Write("x", 1));
    EXPECT_TRUE(stream.Sync());
    EXPECT_TRUE(stream.Close());
    CFileStream::ClearFault();
    // The null device keeps nothing, so it has nothing to push to a disk.
    ASSERT_TRUE(stream.Open("/dev/null", CFileStream::kWriteBinaryNew));
    EXPECT_TRUE(stream.Write("x", 1));
    EXPECT_TRUE(stream.Sync());
    EXPECT_TRUE(stream.Close());
}

// A buffered stream writes in blocks, yet its own reads, its size and the
// seam that counts bytes at the system call see every byte in its place,
// and the failure is told by the write or flush that meets it.
TEST_F(FileStreamTest, BufferedWritesGoOutInBlocksAndEveryFailureIsTold)
{
    // The map's writes are on disk as soon as Write returns.
    WriteFileBytes("m.map", "0123456789");
    CFileStream map;
    ASSERT_TRUE(map.Open("m.map", CFileStream::kMapFile));
    ASSERT_TRUE(map.Write("ab", 2));
    // Map mode is not buffered, so the file changes before Close.
    EXPECT_EQ(ReadFileBytes("m.map"), "ab23456789");

    // Text mode across the block's edge: each line end becomes CR LF, and
    // the write position counts the bytes as written.
    CFileStream text;
    ASSERT_TRUE(text.Open("t.data", CFileStream::kDataFile));
    // Each line is kWriteBlock/3 characters, but each grows by one byte on disk when "\n" becomes
    // CR LF. Four such lines overflow one block.
    const std::string line = std::string(CFileStream::kWriteBlock / 3 - 1, 'x') + "\n";
    std::string expected;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(text.Write(line));
        expected += line.substr(0, line.size() - 1) + "\r\n";
    }
    EXPECT_EQ(text.WritePosition(), static_cast<int64_t>(expected.size()));
    // After four writes only the first three converted lines are on disk. The fourth is still in
    // the buffer.
    EXPECT_TRUE(ReadFileBytes("t.data") == expected.substr(0, 3 * (line.size() + 1))) << "three lines fill a block";
    // FileSize counts the buffered bytes too, and after the call the disk holds all four lines.
    EXPECT_EQ(text.FileSize(), static_cast<int64_t>(expected.size()));
    EXPECT_TRUE(ReadFileBytes("t.data") == expected);

    // A read after a write sees the bytes written over what it cached.
    text.SeekRead(1);
    EXPECT_EQ(text.GetChar(), 'x');
    text.SeekWrite(1);
    // Overwrites offsets 1 and 2. The read position is at 2 after the GetChar above, so the next
    // character must be the new '|' and not the cached 'x'.
    ASSERT_TRUE(text.Write("y|"));
    EXPECT_EQ(text.GetChar(), '|');
    CString field;
    text.SeekRead(0);
    EXPECT_TRUE(text.ReadField(field, 8, '|'));
    EXPECT_EQ(field, "xy");
    EXPECT_TRUE(text.Close());

    // The seam lets 5 bytes through; the write that fills the block meets it.
    CFileStream out;
    ASSERT_TRUE(out.Open("out.bin", CFileStream::kWriteBinaryNew));
    CFileStream::InjectFault({CFileStream::Fault::Op::Write, "out.bin", 5, 0, 28});
    const std::string half(CFileStream::kWriteBlock / 2, 'h');
    // Half a block stays in the buffer, so no byte has reached the seam yet.
    EXPECT_TRUE(out.Write(half));
    EXPECT_EQ(CFileStream::FaultPassed(), 0);
    // This write fills the block, and the flush it triggers is cut after 5 bytes. The write
    // position then counts only those 5 bytes.
    EXPECT_FALSE(out.Write(half));
    EXPECT_TRUE(out.Fail());
    EXPECT_EQ(CFileStream::FaultPassed(), 5);
    EXPECT_EQ(out.WritePosition(), 5);
    EXPECT_EQ(ReadFileBytes("out.bin"), "hhhhh");
    // A seek that flushes a failing write keeps the failure.
    EXPECT_TRUE(out.Write("abc", 3));
    out.SeekWrite(0);
    EXPECT_TRUE(out.Fail());
    // Sync and Close tell of a flush that fails.
    EXPECT_TRUE(out.Write("abc", 3));
    EXPECT_FALSE(out.Sync());
    EXPECT_TRUE(out.Write("abc", 3));
    EXPECT_FALSE(out.Close());
    CFileStream::ClearFault();
    // None of the bytes buffered after the failure reach the file.
    EXPECT_EQ(ReadFileBytes("out.bin"), "hhhhh");
}

// FormatGeneralNumber rounds to six significant digits and gives the exponent at least three
// digits. For example, 123456.7 rounds to 123457, while 1234567 needs seven digits and so switches
// to 1.23457e+006. The float 0.1, widened to double, still prints as "0.1" because of the
// six-digit rounding.
TEST(NumberText, GeneralFormHasSixDigitsAndThreeExponentDigits)
{
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {1.0, "1"}, {0.5, "0.5"}, {0.01, "0.01"}, {-2.5, "-2.5"}, {static_cast<double>(0.1f), "0.1"},
        {123456.7, "123457"}, {1234567.0, "1.23457e+006"}, {10000000000.0, "1e+010"},
        {0.00001, "1e-005"}, {-0.0, "-0"}, {1e100, "1e+100"}, {1.5e-300, "1.5e-300"},
        {HUGE_VAL, "inf"}, {-HUGE_VAL, "-inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatGeneralNumber(c.value), c.text) << c.text;
}

TEST(NumberText, GeneralFormIgnoresTheProcessLocale)
{
    // setlocale may overwrite the string it returns on a later call, so the name is copied before
    // any locale is changed.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    int tried = 0;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (!std::setlocale(LC_NUMERIC, name)) continue;
        ++tried;
        EXPECT_EQ(FormatGeneralNumber(0.5), "0.5") << name;
    }
    // The locale is restored before the possible skip, so later tests run under the original one.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (tried == 0) GTEST_SKIP() << "no locale with a decimal comma is installed (e.g. de_DE.UTF-8), so the "
                                    "process locale cannot be shown to be ignored";
}

TEST(TimeText, TwentyFourCharactersWithBlankPaddedDay)
{
    // Setting TZ and calling tzset fixes the time zone, so the expected text does not depend on
    // the machine.
    setenv("TZ", "UTC", 1);
    tzset();
    // A single-digit day is padded with a blank, which keeps the line at 24 characters.
    EXPECT_EQ(FormatTimeLine(1796695395), "Tue Dec  8 02:03:15 2026");
    EXPECT_EQ(FormatTimeLine(0), "Thu Jan  1 00:00:00 1970");
    EXPECT_EQ(FormatTimeLine(1798761599), "Thu Dec 31 23:59:59 2026");
    EXPECT_EQ(CurrentTimeLine().GetLength(), 24);
}

} // namespace
