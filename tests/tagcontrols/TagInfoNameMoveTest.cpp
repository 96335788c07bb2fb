// Save Changes moving a longer name to the map's EoF position: only after
// the end of the data the map uses or onto the end of the file, in an order
// that leaves a sound map after every write, and the flag with its check box.
#include "tests/support/TagInfoFixture.h"
#include "tests/support/FileSizeLimit.h"

#include <filesystem>
#include <fstream>
#include <functional>

using namespace travik::test;

namespace {

const char* const kInUse = "The new name was not written: at the map's EoF position it would overwrite bytes the map "
                           "uses (its header, its index or a tag's name or metadata). The rest of the tag's entry was "
                           "saved.";
const char* const kPastEnd = "The new name was not written: the map's EoF position lies past the end of the map file "
                             "'test.map'. The rest of the tag's entry was saved.";
const char* const kOutOfRange = "The new name was not written: at the map's EoF position it would pass the highest "
                                "offset a map can address. The rest of the tag's entry was saved.";
const char* const kWriteFailed = "Writing to the map file 'test.map' failed. The change may be only partly written. "
                                 "Written before the failure: nothing. Perhaps written in part: Tag Name at the EoF "
                                 "position.";

// Tag 2's name "weapons\rifle" grown by one character: 14 and a zero byte.
const char* const kLonger = "weapons\\rifle2";
constexpr uint32_t kMoved = 15;

class NameMove : public TagControls {
protected:
    // Three tags whose index lies at 0x900, after 256 bytes of raw data
    // (0x78 bytes) that metadata may point into.
    static MapBuilder GapMap(uint32_t eof)
    {
        MapBuilder map = Xbox3();
        map.IndexOffset(0x900).Patch(0x800, std::string(0x100, '\x78'));
        EofAtFileEnd(map);
        if (eof) map.EofPosition(eof);
        return map;
    }

    // Three tags whose data ends at the EoF position, followed by 0x40 free
    // bytes (0x78) up to the end of the file.
    static MapBuilder FreeAfterDataMap()
    {
        MapBuilder map = Xbox3();
        const uint32_t end = map.Layout().fileSize;
        map.Patch(end, std::string(0x40, '\x78')).EofPosition(end);
        return map;
    }

    // Tag `tag`'s name grown by two characters and moved: landed at the EoF
    // position, or refused with nothing written.
    void TryMove(int tag, bool lands)
    {
        const std::string name = g_Tags[tag].m_strName.Bytes() + "++";
        const uint32_t eof = HexToInt(g_MapHeader.m_strEofPosition);
        std::string expected = FileBytes();
        g_bUpdateNameLocation = false;
        Expect().Type(IDC_TAG_NAME, name.c_str()).Click(IDC_UPDATE_NAME_LOCATION).Click(IDC_SAVE_CHANGES).Escape();
        if (!lands) ExpectMessage(kInUse);
        Run(tag);
        if (lands) {
            Put(expected, eof, name + '\0');
            Put(expected, 0x08, Le32(eof + static_cast<uint32_t>(name.size()) + 1));
            Put(expected, Layout().entryOffsets[tag] + 0x10, Le32(eof + Layout().magic));
        }
        EXPECT_TRUE(SameBytes(FileBytes(), expected));
        EXPECT_EQ(g_bUpdateNameLocation, !lands);
    }

    // Tag 2 with the longer name, the flag set by a click, then Save Changes;
    // `check` gets the box's state after the save.
    void Move(const char* message, int* check = nullptr, const CString& type1 = "weap")
    {
        g_bUpdateNameLocation = false;
        Expect()
            .Type(IDC_TAG_NAME, kLonger)
            .Type(IDC_TYPE1, type1)
            .Click(IDC_UPDATE_NAME_LOCATION)
            .Click(IDC_SAVE_CHANGES)
            .Inspect([check](CDialog& d) {
                if (check) *check = dynamic_cast<CButton*>(d.GetDlgItem(IDC_UPDATE_NAME_LOCATION))->GetCheck();
            })
            .Escape();
        if (message) ExpectMessage(message);
        Run(2);
    }
};

TEST_F(NameMove, RefusedWhereTheMapUsesTheBytesOrPastTheEndAndNothingIsWritten)
{
    const MapLayout gap = GapMap(0).Layout();
    struct Case {
        const char* what;
        uint32_t eof;
        const char* message;
    } cases[] = {
        {"header's index offset", 0x0C, kInUse},
        {"last byte of the header", 0x7FF, kInUse},
        {"raw data right after the header", 0x800, kInUse},
        {"raw data, the name ending where the index begins", 0x900 - kMoved, kInUse},
        {"name would touch the index header", 0x900 - kMoved + 1, kInUse},
        {"index header", 0x904, kInUse},
        {"an index entry", gap.entryOffsets[1] + 0x11, kInUse},
        {"tag 1's metadata", gap.metaOffsets[1] + 0x21, kInUse},
        {"last byte of tag 0's metadata", gap.metaOffsets[1] - 1, kInUse},
        {"inside the last tag's block", gap.metaOffsets[2] + 4, kInUse},
        {"the last name's ending zero byte", gap.nameOffsets[2] + 13, kInUse},
        {"tag 0's name", gap.nameOffsets[0] + 3, kInUse},
        {"tag 2's own name", gap.nameOffsets[2], kInUse},
        {"one past the end of the file", 0, kPastEnd},
        {"far past the end of the file", 0x7FFF0000, kPastEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t eof = c.eof ? c.eof : gap.fileSize + 1;
        Load(GapMap(eof));
        ASSERT_EQ(HexToInt(g_MapHeader.m_strEofPosition), eof);
        const std::string before = FileBytes();
        int check = -1;
        Move(c.message, &check, "weap");
        EXPECT_TRUE(SameBytes(FileBytes(), before));
        // No move was made: the flag stays set and the box shows it.
        EXPECT_TRUE(g_bUpdateNameLocation);
        EXPECT_EQ(check, BST_CHECKED);
        EXPECT_TRUE(g_bTagChanged);
    }
    EXPECT_EQ(user.Problems(), "");
}

TEST_F(NameMove, ARefusedMoveStillSavesTheRestOfTheEntry)
{
    Load(GapMap(0x0C));
    std::string expected = FileBytes();
    Move(kInUse, nullptr, "item");
    Put(expected, Layout().entryOffsets[2], "meti");
    EXPECT_TRUE(SameBytes(FileBytes(), expected));
    EXPECT_EQ(user.Problems(), "");
}

// After the end of the data and at the end of the file the name lands;
// within one opening, a shorter rename then goes over the moved name, up to
// its length, and a second move over it again from the same place.
TEST_F(NameMove, LandsAfterTheDataAndIsRenamedAndMovedAgainWhereItLanded)
{
    const uint32_t end = Load(FreeAfterDataMap()).eofPosition;
    ASSERT_EQ(Layout().fileSize, end + 0x40);
    const uint32_t e2 = Layout().entryOffsets[2] + 0x10;
    std::string expected = FileBytes();
    std::string afterFirst, afterRename;
    g_bUpdateNameLocation = false;
    Expect()
        .Type(IDC_TAG_NAME, "weapons\\rifle22")
        .Click(IDC_UPDATE_NAME_LOCATION)
        .Click(IDC_SAVE_CHANGES)
        .Inspect([&](CDialog&) { afterFirst = FileBytes(); })
        .Type(IDC_TAG_NAME, kLonger)
        .Click(IDC_SAVE_CHANGES)
        .Inspect([&](CDialog&) { afterRename = FileBytes(); })
        .Type(IDC_TAG_NAME, "weapons\\rifle2222")
        .Click(IDC_UPDATE_NAME_LOCATION)
        .Click(IDC_SAVE_CHANGES)
        .Escape();
    Run(2);
    Put(expected, end, std::string("weapons\\rifle22") + '\0');
    Put(expected, 0x08, Le32(end + 16));
    Put(expected, e2, Le32(end + Layout().magic));
    EXPECT_TRUE(SameBytes(afterFirst, expected));
    Put(expected, end, std::string(kLonger) + '\0');
    EXPECT_TRUE(SameBytes(afterRename, expected));
    Put(expected, end, std::string("weapons\\rifle2222") + '\0');
    Put(expected, 0x08, Le32(end + 18));
    EXPECT_TRUE(SameBytes(FileBytes(), expected));
    EXPECT_FALSE(g_bUpdateNameLocation);

    // Exactly at the end of the file: appended, nothing before it changes.
    Load(GapMap(0));
    const uint32_t fileEnd = Layout().eofPosition;
    expected = FileBytes();
    ASSERT_EQ(expected.size(), fileEnd);
    Move(nullptr);
    expected += std::string(kLonger) + '\0';
    Put(expected, 0x08, Le32(fileEnd + kMoved));
    Put(expected, Layout().entryOffsets[2] + 0x10, Le32(fileEnd + Layout().magic));
    EXPECT_TRUE(SameBytes(FileBytes(), expected));
    EXPECT_EQ(user.Problems(), "");
}

// Two tags whose names and blocks lie in the raw data below the index at
// 0x1000 (which ends at 0x1064), with 0x40 bytes after it nothing points
// at; tag 0's block runs up to tag 1's, the last one.
MapBuilder BelowIndexMap(uint32_t lastBlock)
{
    MapBuilder map = MapBuilder::Xbox();
    map.IndexOffset(0x1000);
    const uint32_t magic = map.Layout().magic;
    map.AddTag("bitm", "gapname0").NameAddress(0x900 + magic).MetaAddress(0x800 + magic);
    map.AddTag("bitm", "gapname1").NameAddress(0x909 + magic).MetaAddress(lastBlock + magic);
    map.Patch(0x900, std::string("gapname0\0gapname1\0", 18)).Patch(0x1064, std::string(0x40, '\x78'));
    return map;
}

// Short names first, then names of 5000 characters adding up to 70000
// bytes; 0x20 free bytes after the last one's zero byte.
MapBuilder LongNamesMap()
{
    MapBuilder map = MapBuilder::Xbox();
    map.AddTag("bitm", "a").MetaSize(16);
    for (char c = 'b'; c < 'b' + 14; ++c) map.AddTag("bitm", std::string(5000, c)).MetaSize(16);
    return map.Patch(map.Layout().fileSize, std::string(0x20, '\x78'));
}

// 5002 tags: the names and blocks of the last two lie past the 5000 the
// tag table holds.
MapBuilder ManyTagsMap()
{
    MapBuilder map = MapBuilder::Xbox();
    for (int i = 0; i < 5002; ++i) map.AddTag("bitm", "t" + std::to_string(i)).MetaSize(4);
    return map.Patch(map.Layout().fileSize, std::string(0x20, '\x78'));
}

// The data the map uses ends exactly where the last of its regions ends:
// an EoF position one byte below that end is refused, one at it is taken.
TEST_F(NameMove, TheMapsDataEndsExactlyWhereItsLastRegionEnds)
{
    const MapLayout longNames = LongNamesMap().Layout();
    const uint32_t lastZero = longNames.nameOffsets[14] + 5000;
    const MapLayout many = ManyTagsMap().Layout();
    const uint32_t manyZero = many.nameOffsets[5001] + 5;
    const uint32_t dataEnd = Xbox3().Layout().fileSize;
    struct Case {
        const char* what;
        std::function<MapBuilder()> map;
        uint32_t eof; // 0: the end of the file
        bool lands;
    } cases[] = {
        {"the index without its header's 0x24 bytes", [] { return BelowIndexMap(0x880); }, 0x1040, false},
        {"the index's last byte", [] { return BelowIndexMap(0x880); }, 0x1063, false},
        {"the end of the index", [] { return BelowIndexMap(0x880); }, 0x1064, true},
        {"a last block with nothing after it runs to the end of the file", [] { return BelowIndexMap(0x1070); },
         0x1080, false},
        {"the end of the file after that block", [] { return BelowIndexMap(0x1070); }, 0, true},
        // Tag 0's block starts where the last one does: it does not end it.
        {"a last block sharing its start with another block",
         [] {
             MapBuilder map = BelowIndexMap(0x1070);
             map.Tag(0).MetaAddress(0x1070 + map.Layout().magic);
             return map;
         },
         0x1080, false},
        {"another tag's ending zero byte, 70000 bytes into the names", LongNamesMap, lastZero, false},
        {"one past that zero byte", LongNamesMap, lastZero + 1, true},
        {"the name of tag 5000", ManyTagsMap, many.nameOffsets[5000], false},
        {"the ending zero byte of tag 5001's name", ManyTagsMap, manyZero, false},
        {"one past that zero byte", ManyTagsMap, manyZero + 1, true},
        {"the block of tag 5000", ManyTagsMap, many.metaOffsets[5000] + 1, false},
        // Tag 1's block runs up to tag 2's, which starts past the end of the
        // file: not even the end of the file is after the data.
        {"a block running past the end of the file",
         [] {
             MapBuilder map = Xbox3();
             map.Tag(2).MetaAddress(map.Layout().fileSize + 0x100 + map.Layout().magic);
             return map;
         },
         0, false},
        // Tag 0's block lies in the free bytes, its size negative: its first
        // byte at least is data.
        {"a block of no size after the data",
         [] {
             MapBuilder map = FreeAfterDataMap();
             map.Tag(0).MetaAddress(map.Layout().eofPosition + 0x10 + map.Layout().magic);
             return map;
         },
         dataEnd, false},
        // An index running across the top of the 32-bit range goes on over
        // the header, where the loader read its entries (the map version's
        // two bytes are its tag count, 5).
        {"an index across the top of the 32-bit range", [] { return Xbox3().Patch(0x10, Le32(0xFFFFFFF8)); }, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapBuilder map = c.map();
        map.EofPosition(c.eof ? c.eof : map.Layout().fileSize);
        Load(map);
        TryMove(0, c.lands);
    }

    EXPECT_EQ(user.Problems(), "");
}

TEST_F(NameMove, TheBoxShowsTheFlagAsItStandsAndNoMoveHappensUnchecked)
{
    const uint32_t end = Load(FreeAfterDataMap()).eofPosition;
    const std::string before = FileBytes();
    // A click sets the flag; the next opening shows it checked.
    Expect().Click(IDC_UPDATE_NAME_LOCATION).Escape();
    Run(2);
    ASSERT_TRUE(g_bUpdateNameLocation);
    int opened = -1, afterSave = -1, afterClick = -1;
    Expect()
        .Inspect([&](CDialog& d) { opened = dynamic_cast<CButton*>(d.GetDlgItem(IDC_UPDATE_NAME_LOCATION))->GetCheck(); })
        .Type(IDC_TAG_NAME, kLonger)
        .Click(IDC_SAVE_CHANGES)
        .Inspect([&](CDialog& d) {
            afterSave = dynamic_cast<CButton*>(d.GetDlgItem(IDC_UPDATE_NAME_LOCATION))->GetCheck();
        })
        // The move cleared the flag and the box: a second, longer name is
        // not moved until the box is checked again.
        .Type(IDC_TAG_NAME, "weapons\\rifle22")
        .Click(IDC_SAVE_CHANGES)
        .Escape();
    ExpectMessage("The new name is longer than the stored one and was not written. Check \"Update Name Location\" to move "
                  "it to the end of the map. The rest of the tag's entry was saved.");
    Run(2);
    EXPECT_EQ(opened, BST_CHECKED);
    EXPECT_EQ(afterSave, BST_UNCHECKED);
    EXPECT_FALSE(g_bUpdateNameLocation);
    std::string expected = before;
    Put(expected, end, std::string(kLonger) + '\0');
    Put(expected, 0x08, Le32(end + kMoved));
    Put(expected, Layout().entryOffsets[2] + 0x10, Le32(end + Layout().magic));
    EXPECT_TRUE(SameBytes(FileBytes(), expected));

    // Clicking the unchecked box checks it and sets the flag together.
    Expect()
        .Click(IDC_UPDATE_NAME_LOCATION)
        .Inspect([&](CDialog& d) {
            afterClick = dynamic_cast<CButton*>(d.GetDlgItem(IDC_UPDATE_NAME_LOCATION))->GetCheck();
        })
        .Escape();
    Run(2);
    EXPECT_EQ(afterClick, BST_CHECKED);
    EXPECT_TRUE(g_bUpdateNameLocation);
    EXPECT_EQ(user.Problems(), "");
}

// The name is written first: when it cannot be (a file-size limit at the
// end of the file), the header's EoF position and the entry keep their
// bytes, so nothing points at the part of the name that landed. The flag
// is cleared as after a move that succeeded.
TEST_F(NameMove, AFailedMoveLeavesTheEntryAndTheHeaderAsTheyWereAndClearsTheFlag)
{
    Load(GapMap(0));
    const std::string before = FileBytes();
    const int status = RunWithFileSizeLimit(before.size() + 3, [&] {
        int check = -1;
        Move(kWriteFailed, &check);
        int faults = 0;
        if (g_bUpdateNameLocation) faults |= 1;
        if (check != BST_UNCHECKED) faults |= 2;
        if (user.Problems() != "") faults |= 4;
        return faults;
    });
    if (status == kNoFileSizeLimit) GTEST_SKIP() << "no file-size limit could be set";
    EXPECT_EQ(status, 0) << "1: flag still set, 2: box still checked, 4: dialogs, 32: the child's checks";
    const std::string after = FileBytes();
    ASSERT_LE(after.size(), before.size() + 3);
    EXPECT_TRUE(SameBytes(after.substr(0, before.size()), before));
    EXPECT_EQ(after.substr(before.size()), std::string(kLonger).substr(0, after.size() - before.size()));
}

// An entry field whose write failed stops the save before the move; a map
// cut inside the tag's name address gets nothing of the move either.
TEST_F(NameMove, NoMoveAfterAFailedEntryWriteOrOntoAnEntryTheFileCuts)
{
    Load(FreeAfterDataMap());
    const std::string before = FileBytes();
    EXPECT_TRUE(g_MapFile.Close());
    OpenMapFileReadOnly();
    Move("Writing to the map file 'test.map' failed. The change may be only partly written. Written before the "
         "failure: nothing. Perhaps written in part: Tag Type 1.",
         nullptr, "item");
    EXPECT_TRUE(g_bUpdateNameLocation); // the move was not tried
    EXPECT_TRUE(SameBytes(FileBytes(), before));

    MapBuilder cut = Xbox3();
    const uint32_t end = cut.Layout().entryOffsets[2] + 0x11;
    Load(cut.TruncateAt(end).EofPosition(end));
    const std::string cutBefore = FileBytes();
    Move(kInUse);
    EXPECT_TRUE(SameBytes(FileBytes(), cutBefore));
    EXPECT_EQ(user.Problems(), "");
}

std::string ReadRange(const std::filesystem::path& path, uint64_t at, size_t count)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(at));
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// A map whose data ends 15 bytes below 4 GiB (a sparse file): the longer
// name ends exactly at 0xFFFFFFFF, the new EoF position; one more
// character would pass it and is refused.
TEST_F(NameMove, ANameMayEndExactlyAtTheTopOfTheAddressRange)
{
    constexpr uint32_t kEof = 0xFFFFFFFFu - kMoved;
    MapBuilder map = Xbox3();
    map.EofPosition(kEof);
    const MapLayout layout = map.Write(PathOf("test.map"));
    std::error_code error;
    std::filesystem::resize_file(PathOf("test.map"), kEof, error);
    if (error) GTEST_SKIP() << "no sparse file of 4 GiB here: " << error.message();
    g_strMapFileName = "test.map";
    OpenMapFile();
    LoadOpenMap(nullptr);
    ASSERT_EQ(HexToInt(g_MapHeader.m_strEofPosition), kEof);
    const std::string before = ReadRange(PathOf("test.map"), 0, layout.fileSize);

    g_bUpdateNameLocation = false;
    Expect()
        .Type(IDC_TAG_NAME, "weapons\\rifle23")
        .Click(IDC_UPDATE_NAME_LOCATION)
        .Click(IDC_SAVE_CHANGES)
        .Type(IDC_TAG_NAME, kLonger)
        .Click(IDC_SAVE_CHANGES)
        .Escape();
    ExpectMessage(kOutOfRange);
    Run(2);
    EXPECT_TRUE(g_MapFile.Close());
    EXPECT_EQ(std::filesystem::file_size(PathOf("test.map")), 0xFFFFFFFFu);
    std::string expected = before;
    Put(expected, 0x08, Le32(0xFFFFFFFFu));
    Put(expected, layout.entryOffsets[2] + 0x10, Le32(kEof + layout.magic));
    EXPECT_TRUE(SameBytes(ReadRange(PathOf("test.map"), 0, layout.fileSize), expected));
    EXPECT_EQ(ReadRange(PathOf("test.map"), kEof, 64), std::string(kLonger) + '\0');
    EXPECT_FALSE(g_bUpdateNameLocation);
    EXPECT_EQ(user.Problems(), "");
    std::filesystem::remove(PathOf("test.map"), error);
}

} // namespace
