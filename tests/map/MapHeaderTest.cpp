/*
 * Tests that reading a map's header turns its stored fields into text and that the detections
 * derived from that text are correct. Each case builds a map in memory with the test MapBuilder,
 * opens it through the fixture, and reads the header into the global g_MapHeader. The Detect and
 * Compute calls then work only on those globals and fill g_strMapFormat, g_strMapType,
 * g_strMapNickname and g_nEofSpace. Each case calls ResetMapState or ResetMapLoadState first,
 * because the header, file and detection results are all shared globals.
 */
#include "map/HexCodec.h"
#include "map/MapFiles.h"
#include "map/MapHeader.h"
#include "map/MapState.h"
#include "platform/TreeCtrl.h"
#include "tests/support/MapBuilder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {
using namespace travik::test;

// Fixture whose Read helper opens a built map and then parses its header. The header is read from
// the file that is open at the time, so the open has to come first.
class MapHeaderTest : public WorkDirTest {
protected:
    void Read(const MapBuilder& map)
    {
        OpenBuiltMap(map);
        ReadMapHeader();
    }
};

TEST_F(MapHeaderTest, VersionTextsAndFormats)
{
    struct Case {
        uint16_t version;
        const char* text;
        const char* format;
    };
    const Case cases[] = {
        {5, "5", "Xbox"},    {7, "7", "PC"},        {0, "0", "Unknown"},       {0xF, "f", "Unknown"},
        {0x10, "0010", "Unknown"}, {0x105, "0105", "Unknown"}, {0xFFFF, "ffff", "Unknown"},
    };
    for (const Case& c : cases) {
        // Clears the previous case's header and detection globals so that each row is checked on
        // its own.
        ResetMapState();
        Read(MapBuilder::Xbox().Version(c.version));
        // A two-byte value below 0x10 gives one lowercase hex digit; from 0x10 up it gives four
        // digits with leading zeros, so 0x105 gives "0105".
        EXPECT_EQ(g_MapHeader.m_strVersion, c.text) << c.version;
        // The format depends only on the parsed version: 5 gives Xbox, 7 gives PC, and every other
        // value gives Unknown.
        DetectMapFormat();
        EXPECT_EQ(g_strMapFormat, c.format) << c.version;
    }
}

TEST_F(MapHeaderTest, TypeTextsAndTypes)
{
    struct Case {
        uint16_t type;
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        {0, "0", "Campaign"}, {1, "1", "Multiplayer"}, {2, "2", "User Interface"},
        {3, "3", "Unknown"},  {0x100, "0100", "Unknown"},
    };
    for (const Case& c : cases) {
        ResetMapState();
        Read(MapBuilder::Pc().MapType(c.type));
        EXPECT_EQ(g_MapHeader.m_strMapType, c.text);
        // Only types 0, 1 and 2 have names, and 0x100 falls through to Unknown. That row also
        // checks that the type text is padded to four digits the same way the version is.
        DetectMapType();
        EXPECT_EQ(g_strMapType, c.name);
    }
}

TEST_F(MapHeaderTest, FourByteFieldsAndTexts)
{
    MapBuilder map = MapBuilder::Xbox();
    map.Patch(0x08, std::string("\x78\x56\x34\x12", 4))     // 0x78 read exactly
        .Patch(0x10, std::string("\x00\xA0\x68\x01", 4))    // 0168A000
        .Patch(0x06, "\x01\x02")                            // beside the version: never read
        .Patch(0x20, std::string(32, 'n'))                  // a name with no zero byte
        .Patch(0x40, std::string("01.00\0junk", 10));
    Read(map);
    // The four-byte fields are little-endian: bytes 78 56 34 12 give 0x12345678. Unlike the
    // two-byte fields, they drop leading zeros, so 0x0168A000 gives "168a000".
    EXPECT_EQ(g_MapHeader.m_strEofPosition, "12345678");
    EXPECT_EQ(g_MapHeader.m_strIndexOffset, "168a000");
    EXPECT_EQ(g_MapHeader.m_strVersion, "5");
    // A 32-byte name with no terminating zero is still read as all 32 bytes.
    EXPECT_EQ(g_MapHeader.m_strMapName, CString(std::string(32, 'n')));
    // The build date stops at its first zero byte, so the "junk" after it is not read.
    EXPECT_EQ(g_MapHeader.m_strBuildDate, "01.00");

    ResetMapState();
    Read(MapBuilder::Xbox().Patch(0x10, std::string(4, '\0')));
    // A zero offset reads as the empty string, and HexToInt turns the empty string back into 0.
    EXPECT_EQ(g_MapHeader.m_strIndexOffset, "");
    EXPECT_EQ(HexToInt(g_MapHeader.m_strIndexOffset), 0u);
}

TEST_F(MapHeaderTest, InputHeaderReadsOnlyIndexOffsetAndEof)
{
    g_InputMapHeader.m_strMapName = "kept";
    g_InputMapHeader.m_strVersion = "kept";
    MapBuilder map = MapBuilder::Pc().IndexOffset(0x900).EofPosition(0x123456);
    OpenBuiltInputMap(map);
    ReadInputMapHeader();
    EXPECT_EQ(g_InputMapHeader.m_strIndexOffset, "900");
    EXPECT_EQ(g_InputMapHeader.m_strEofPosition, "123456");
    EXPECT_EQ(g_InputMapHeader.m_strMapName, "kept");
    EXPECT_EQ(g_InputMapHeader.m_strVersion, "kept");
    // Reading the input header leaves g_MapHeader untouched.
    EXPECT_TRUE(g_MapHeader.m_strIndexOffset.IsEmpty());
}

TEST_F(MapHeaderTest, NicknamesAndTreeColours)
{
    struct Case {
        const char* internalName;
        const char* nickname;
        COLORREF color;
    };
    const Case cases[] = {
        {"bloodgulch", "Blood Gulch", 0x4080FF},
        {"BloodGulch", "Unknown", 0xBBBBBB},
        {"a10", "Pillar of Autumn", 0xA0A09E},
        {"a30", "Halo", 0x03D618},
        {"a50", "The Truth and Reconciliation", 0xEE00EE},
        {"b30", "The Silent Cartographer", 0x24CF16},
        {"b40", "Assault on the Control Room", 0xFFFFFF},
        {"c10", "343 Guilty Spark", 0x549E58},
        {"c20", "The Library", 0x707E89},
        {"c40", "Two Betrayals", 0x9A8C9B},
        {"d20", "Keyes", 0xBC00C1},
        {"d40", "The Maw", 0x50A0A3},
        {"sidewinder", "Sidewinder", 0xBBBBBB},
        {"hangemhigh", "Hang 'em High", 0xBBBBBB},
        {"beavercreek", "Battle Creek", 0xBBBBBB},
        {"damnation", "Damnation", 0xE148B7},
        {"chillout", "Chill Out", 0xE124AD},
        {"carousel", "Derelict", 0xBBBBBB},
        {"putput", "Chiron TL34", 0xBBBBBB},
        {"timberland", "Timberland", 0xBBBBBB},
        {"ui", "User Interface", 0xBBBBBB},
        {"", "Unknown", 0xBBBBBB},
    };
    for (const Case& c : cases) {
        ResetMapState();
        Read(MapBuilder::Xbox().MapName(c.internalName));
        DetectMapNickname();
        // Names are matched exactly and case-sensitively, so "BloodGulch" gives Unknown, as does
        // an empty name.
        EXPECT_EQ(g_strMapNickname, c.nickname) << c.internalName;
        CTreeCtrl tree;
        // The tree starts out black, so a call that sets no colour would fail every row.
        tree.SetBkColor(RGB(0, 0, 0));
        SetTreeColorForMap(&tree);
        EXPECT_EQ(tree.GetBkColor(), c.color) << c.internalName;
    }
    // Passing a null tree must return without touching anything.
    SetTreeColorForMap(nullptr); // no tree: nothing to colour
}

TEST_F(MapHeaderTest, EofSpace)
{
    struct Case {
        MapBuilder map;
        uint16_t type;
        uint32_t eof;
        int32_t space;
    };
    Case cases[] = {
        {MapBuilder::Xbox(), 0, 0x10000000, 23068672},
        {MapBuilder::Xbox(), 1, 0x1000000, 0x2F00000 - 0x1000000},
        {MapBuilder::Xbox(), 2, 0x10000000, 0},
        {MapBuilder::Xbox(), 7, 0x10, 0},
        {MapBuilder::Xbox(), 1, 0x3000000, -0x100000},
        {MapBuilder::Xbox(), 0, 0xFFFFFFF0, static_cast<int32_t>(0x11600000u + 0x10u)},
        {MapBuilder::Pc(), 0, 0x10000000, 0},
        {MapBuilder::Xbox().Version(0x105), 0, 0x10, 0},
    };
    for (Case& c : cases) {
        ResetMapState();
        // The sentinel shows that a row expecting 0 had its zero written by ComputeEofSpace and
        // was not simply left unchanged.
        g_nEofSpace = 12345;
        Read(c.map.MapType(c.type).EofPosition(c.eof));
        ComputeEofSpace();
        // The expected values come to a fixed amount minus the EOF position, worked in 32 bits. It
        // is 0x11600000 for Xbox type 0, so an EOF of 0xFFFFFFF0 wraps to 0x11600010. It is
        // 0x2F00000 for type 1, where an EOF of 0x3000000 gives -0x100000. Other types, PC maps
        // and other versions give 0.
        EXPECT_EQ(g_nEofSpace, c.space) << c.type << " " << c.eof;
    }
}

TEST_F(MapHeaderTest, DetectionsLogNicknameTypeAndFormatLines)
{
    OpenTestLog();
    Read(MapBuilder::Xbox().MapName("b30").MapType(0));
    DetectMapNickname();
    DetectMapType();
    DetectMapFormat();
    std::string log = CloseAndReadLog();
    // Matches the timestamp line that comes before each entry, such as "Mon Jan  1 12:00:00 2024",
    // so the expected log does not depend on the clock.
    const std::regex time("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\r\n");
    log = std::regex_replace(log, time, "<time>\n");
    EXPECT_EQ(log,
              "<time>\n\tMapFile 'test.map' opened successfully.\r\n"
              "<time>\n\tMap nickname: The Silent Cartographer\r\n"
              "<time>\n\tMap type: Campaign\r\n"
              "<time>\n\tMap format: Xbox\r\n");
}

TEST_F(MapHeaderTest, AFileCutAnywhereInsideItsHeaderIsIdentifiedAsNothing)
{
    MapLayout layout;
    const std::string whole = MapBuilder::Xbox().MapName("bloodgulch").MapType(1).Build(&layout);
    // The whole-file index offset in the same hex text the header reader produces, for comparison
    // with the cut files.
    const std::string indexOffset = IntToHex(static_cast<int32_t>(layout.indexOffset)).GetString();
    for (size_t cut = 0; cut <= 0x62; ++cut) {
        // Resets only the load state for each cut, since every iteration opens a fresh file.
        ResetMapLoadState();
        WriteFileBytes("short.map", whole.substr(0, cut));
        g_strMapFileName = "short.map";
        OpenMapFile();
        ReadMapHeader();
        DetectMapNickname();
        DetectMapType();
        DetectMapFormat();
        ComputeEofSpace();
        CTreeCtrl tree;
        SetTreeColorForMap(tree);
        if (cut == 0x62) {
            // The whole header: the map is what it says.
            EXPECT_EQ(g_strMapNickname, "Blood Gulch");
            EXPECT_EQ(g_strMapType, "Multiplayer");
            EXPECT_EQ(g_strMapFormat, "Xbox");
            EXPECT_NE(g_nEofSpace, 0);
            continue;
        }
        EXPECT_EQ(g_strMapNickname, "Unknown") << cut;
        EXPECT_EQ(g_strMapType, "Unknown") << cut;
        EXPECT_EQ(g_strMapFormat, "Unknown") << cut;
        EXPECT_EQ(g_nEofSpace, 0) << cut;
        // A cut header falls back to the colour used for Unknown.
        EXPECT_EQ(tree.GetBkColor(), TreeColorForNickname("Unknown")) << cut;
        // Fields the file holds whole still read as stored; a field cut
        // short reads its missing bytes as zeros; a two-byte field the file
        // holds none of is empty.
        EXPECT_EQ(g_MapHeader.m_strVersion, cut > 0x04 ? "5" : "") << cut;
        EXPECT_EQ(g_MapHeader.m_strMapType, cut > 0x60 ? "1" : "") << cut;
        // The name keeps as many of its bytes as the file holds. Cutting at 0x25, for example,
        // leaves "blood".
        EXPECT_EQ(g_MapHeader.m_strMapName.Bytes(), std::string("bloodgulch").substr(0, cut > 0x20 ? cut - 0x20 : 0)) << cut;
        // Only from 0x14 on are all four offset bytes present. Lengths 0x11 to 0x13 would give a
        // partial value, and they are not checked.
        if (cut >= 0x14) { EXPECT_EQ(g_MapHeader.m_strIndexOffset, indexOffset.c_str()) << cut; }
        if (cut <= 0x10) { EXPECT_EQ(g_MapHeader.m_strIndexOffset, "") << cut; }
        if (cut >= 0x60) { EXPECT_EQ(g_MapHeader.m_strBuildDate, "01.00.00.0609") << cut; }
    }
    // No file open at all reads as the shortest file.
    ResetMapState();
    // Reading with no file open must give the empty fields that the detections map to Unknown.
    ReadMapHeader();
    DetectMapFormat();
    DetectMapType();
    EXPECT_EQ(g_strMapFormat, "Unknown");
    EXPECT_EQ(g_strMapType, "Unknown");
}
} // namespace
