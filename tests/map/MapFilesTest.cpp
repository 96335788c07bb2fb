/*
 * Tests the global state of the open map and the second map, and the functions that open, close
 * and log them. It checks the texts and flags as they stand before anything is loaded, and the
 * format of log entries with their time lines masked. It also checks that opening a missing or
 * existing file creates or changes nothing, and which globals each close resets and which it
 * keeps. The last tests cover entries dropped while no log is open and the limit on how many tags
 * are loaded.
 */
#include "map/MapFiles.h"
#include "map/MapState.h"

#include "tests/support/TestEnvironment.h"

#include <regex>

namespace {

using travik::test::CloseAndReadLog;
using travik::test::OpenTestLog;
using travik::test::ReadFileBytes;
using travik::test::WriteFileBytes;

// Each entry: a 24-character time line, CR LF, then the message line.
const std::regex kTimeLine("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");

// Every time line is replaced by "TIME" so a log can be compared exactly whatever the clock says.
std::string MaskTimes(const std::string& log) { return std::regex_replace(log, kTimeLine, "TIME"); }

class MapFilesTest : public travik::test::WorkDirTest {};

TEST_F(MapFilesTest, StartsWithEveryTextInItsInitialState)
{
    // Each name-like text starts as "None" rather than empty, while the header texts start empty.
    for (const CString* text : {&g_strMapFileName, &g_strMapNickname, &g_strMapFormat, &g_strMapType, &g_strMagic,
                                &g_strInputMapFileName, &g_strInputMagic, &g_strMetaFileName})
        EXPECT_EQ(*text, "None");
    EXPECT_EQ(g_strStringIndexText, "No map loaded.");
    EXPECT_TRUE(g_MapHeader.m_strVersion.IsEmpty());
    EXPECT_TRUE(g_MapHeader.m_strEofPosition.IsEmpty());
    EXPECT_EQ(g_IndexHeader.m_nTagCount, 0);
    EXPECT_EQ(g_InputIndexHeader.m_nTagCount, 0);
    EXPECT_EQ(g_hTagClassSet[0], nullptr);
    EXPECT_FALSE(g_MapFile.IsOpen());
    EXPECT_FALSE(g_bTagChanged || g_bMapChanged || g_bReadOnlyMode || g_bUpdateNameLocation || g_bTagListFilled);
}

TEST_F(MapFilesTest, LogEntriesAreTimeLineThenTabbedMessageWithCrLf)
{
    OpenTestLog();
    LogEntry("\tfirst\n");
    LogEntryAfterBlankLines("\tsecond\n");
    std::string log = CloseAndReadLog();
    // Each "\n" in a message is written as CR LF, and LogEntryAfterBlankLines puts two blank CR LF
    // lines before its time line.
    EXPECT_EQ(MaskTimes(log), "TIME\r\n\tfirst\r\n\r\n\r\nTIME\r\n\tsecond\r\n");
    // The time line is exactly 24 characters long, ending just before the first CR LF.
    EXPECT_EQ(log.find("\r\n"), 24u);
}

TEST_F(MapFilesTest, OpeningAMissingMapLogsTheFailureAndCreatesNothing)
{
    OpenTestLog();
    // OpenMapFile takes its name from the global, so the test sets it first; a missing file must
    // not be created by the attempt.
    g_strMapFileName = "gone.map";
    OpenMapFile();
    EXPECT_FALSE(g_MapFile.IsOpen());
    EXPECT_FALSE(std::filesystem::exists("gone.map"));
    // "None" is tried as a file name like any other; it fails, and no file of that name is made.
    g_strInputMapFileName = "None";
    OpenInputMapFile();
    EXPECT_FALSE(g_InputMapFile.IsOpen());
    EXPECT_FALSE(std::filesystem::exists("None"));
    EXPECT_EQ(MaskTimes(CloseAndReadLog()),
              "TIME\r\n\tMapFile 'gone.map' opened unsuccessfully.\r\n"
              "TIME\r\n\tInput MapFile 'None' opened unsuccessfully.\r\n");
}

TEST_F(MapFilesTest, OpeningAnExistingMapChangesNoByte)
{
    std::string bytes;
    // 4096 bytes of a wrapping pattern, so any byte the open calls rewrote would show in the
    // comparison.
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>(i * 7);
    WriteFileBytes("a.map", bytes);
    OpenTestLog();
    g_strMapFileName = "a.map";
    OpenMapFile();
    EXPECT_TRUE(g_MapFile.IsOpen());
    g_bReadOnlyMode = true;
    CloseMapFile();
    // CloseMapFile resets the file name to "None", so it is set again before the read-only open.
    g_strMapFileName = "a.map";
    OpenMapFileReadOnly();
    EXPECT_TRUE(g_MapFile.IsOpen());
    g_strInputMapFileName = "a.map";
    OpenInputMapFile();
    // Closing the stream directly writes no log entry, unlike CloseMapFile, which is why the
    // expected log shows only one map close.
    EXPECT_TRUE(g_MapFile.Close());
    CloseInputMapFile();
    EXPECT_EQ(ReadFileBytes("a.map"), bytes);
    EXPECT_EQ(MaskTimes(CloseAndReadLog()),
              "TIME\r\n\tMapFile 'a.map' opened successfully.\r\n"
              "TIME\r\n\tMapFile closed successfully.\r\n"
              "TIME\r\n\tMapFile 'a.map' opened successfully in Read-Only mode.\r\n"
              "TIME\r\n\tInput MapFile 'a.map' opened successfully.\r\n"
              "TIME\r\n\tInput MapFile closed successfully.\r\n");
}

TEST_F(MapFilesTest, CloseMapFileResetsTheOpenMapButKeepsTables)
{
    WriteFileBytes("a.map", "data");
    g_strMapFileName = "a.map";
    OpenMapFile();
    // Every part of the open map's state is given a value first, so the checks below can tell what
    // CloseMapFile resets from what it keeps.
    g_strMapNickname = "Nick";
    g_strMapType = "Multiplayer";
    g_strMapFormat = "Xbox";
    g_strMagic = "8040A000";
    g_strStringIndexText = "chunk";
    g_nEofSpace = 77;
    g_MapHeader = MapHeaderInfo {"5", "1000", "200", "name", "date", "1"};
    g_IndexHeader = IndexHeaderInfo {"40440028", 3};
    g_Tags[2].m_strName = "kept\\tag";
    g_TagClasses[5][0] = "bitm";
    g_strInputMapFileName = "second.map";
    g_strInputMagic = "ABC";
    g_InputMapHeader.m_strVersion = "7";
    g_bTagChanged = true;

    // Resets the open map's names, magic, string index text, end-of-file space, map header and
    // index header; the tag tables, the second map's state and the changed flag stay as they were.
    CloseMapFile();

    EXPECT_FALSE(g_MapFile.IsOpen());
    for (const CString* text : {&g_strMapFileName, &g_strMapNickname, &g_strMapFormat, &g_strMapType, &g_strMagic})
        EXPECT_EQ(*text, "None");
    EXPECT_EQ(g_strStringIndexText, "No map loaded.");
    EXPECT_EQ(g_nEofSpace, 0);
    for (const CString* text : {&g_MapHeader.m_strVersion, &g_MapHeader.m_strEofPosition,
                                &g_MapHeader.m_strIndexOffset, &g_MapHeader.m_strMapName,
                                &g_MapHeader.m_strBuildDate, &g_MapHeader.m_strMapType})
        EXPECT_TRUE(text->IsEmpty());
    EXPECT_TRUE(g_IndexHeader.m_strIndexMagic.IsEmpty());
    EXPECT_EQ(g_IndexHeader.m_nTagCount, 0);
    EXPECT_EQ(g_Tags[2].m_strName, "kept\\tag");
    EXPECT_EQ(g_TagClasses[5][0], "bitm");
    EXPECT_EQ(g_strInputMapFileName, "second.map");
    EXPECT_EQ(g_strInputMagic, "ABC");
    EXPECT_EQ(g_InputMapHeader.m_strVersion, "7");
    EXPECT_TRUE(g_bTagChanged);
}

TEST_F(MapFilesTest, CloseInputMapFileResetsOnlyTheSecondMapsHeaderAndCount)
{
    OpenTestLog();
    g_strInputMapFileName = "second.map";
    g_strInputMagic = "ABC";
    g_InputMapHeader = MapHeaderInfo {"7", "1000", "200", "name", "date", "1"};
    g_InputIndexHeader = IndexHeaderInfo {"40440028", 3};
    g_InputTags[0].m_strName = "kept";
    // A value in the open map's header shows that closing the second map leaves the first map's
    // state alone.
    g_MapHeader.m_strEofPosition = "99";

    CloseInputMapFile();

    // Only the index offset, end-of-file position, map name and index header are cleared; the
    // version and build date are kept.
    EXPECT_TRUE(g_InputMapHeader.m_strIndexOffset.IsEmpty());
    EXPECT_TRUE(g_InputMapHeader.m_strEofPosition.IsEmpty());
    EXPECT_TRUE(g_InputMapHeader.m_strMapName.IsEmpty());
    EXPECT_EQ(g_InputMapHeader.m_strVersion, "7");
    EXPECT_EQ(g_InputMapHeader.m_strBuildDate, "date");
    EXPECT_TRUE(g_InputIndexHeader.m_strIndexMagic.IsEmpty());
    EXPECT_EQ(g_InputIndexHeader.m_nTagCount, 0);
    EXPECT_EQ(g_strInputMapFileName, "second.map");
    EXPECT_EQ(g_strInputMagic, "ABC");
    EXPECT_EQ(g_InputTags[0].m_strName, "kept");
    EXPECT_EQ(g_MapHeader.m_strEofPosition, "99");
    EXPECT_EQ(MaskTimes(CloseAndReadLog()), "TIME\r\n\tInput MapFile closed successfully.\r\n");
}

TEST_F(MapFilesTest, EntriesAreLostWithoutNoticeWhenTheLogIsNotOpen)
{
    // With no log open, the failed open and the close write nothing and no Log.txt is made, yet
    // the close still resets the name.
    g_strMapFileName = "gone.map";
    OpenMapFile();
    CloseMapFile();
    EXPECT_FALSE(std::filesystem::exists("Log.txt"));
    EXPECT_EQ(g_strMapFileName, "None");
}

TEST_F(MapFilesTest, LoadedTagCountNeverExceedsTheTable)
{
    IndexHeaderInfo header;
    // The count is clamped to 0 through 5000: 5001 and 65535 load 5000 tags, and -4 loads none.
    for (auto [count, loaded] : {std::pair {0, 0}, {3, 3}, {5000, 5000}, {5001, 5000}, {65535, 5000}, {-4, 0}}) {
        header.m_nTagCount = count;
        EXPECT_EQ(LoadedTagCount(header), loaded) << count;
    }
}

} // namespace
