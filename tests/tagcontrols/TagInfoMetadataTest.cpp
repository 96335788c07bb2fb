// Save Metadata and Inject Metadata as a user meets them in the Tag Controls
// dialog: the chooser, the message box and the files they leave.
#include "res/ResourceIds.h"
#include "tests/support/AppShellFixture.h"
#include "tests/support/MapBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace travik::test;

namespace {

class TagInfoMetadataTest : public ShellTest {
protected:
    MapLayout WriteMap()
    {
        MapBuilder map = MapBuilder::Xbox();
        map.AddTag("bitm", "levels\\test\\bitmap").MetaSize(64);
        // The reference at 0x10 is listed in the .data file at 28 (0x1C, its identifier twelve
        // bytes in), and the pointer at 0x30 as "Reflexive|48|8|".
        map.AddTag("weap", "weapons\\rifle", "item", "obje").MetaSize(96).TagRef(0x10, "bitm", 0).Pointer(0x30, 8);
        map.AddTag("bitm", "end").MetaSize(4);
        return map.Write(PathOf("test.map"));
    }

    // Queues the main window's steps and the map chooser's answer, then returns the Tag Controls
    // steps for the caller to extend; nothing runs until RunProgram plays the queue back in order.
    headless::DialogSteps& OpenRifle()
    {
        user.ExpectDialog("Project Travik")
            .Menu(ID_FILE_OPEN_MAPFILE)
            .SelectTreeItem(IDC_TAG_TREE, {"Tag Class Set 1", "weap -- Weapon", "weapons\\rifle"})
            .Escape();
        user.AnswerFile("test.map");
        return user.ExpectDialog("Tag Controls");
    }
};

TEST_F(TagInfoMetadataTest, SaveThenInjectUncorrectedOverTheSameTagChangesNothing)
{
    WriteMap();
    // Taken right after writing, so the final comparison shows that saving and then injecting the
    // same bytes leaves the map byte for byte as built.
    const std::string before = ReadFileBytes(PathOf("test.map"));
    CString saved, injected;
    // Edited fields and scanner boxes play no part in the save.
    OpenRifle()
        .Type(IDC_TAG_NAME, "edited")
        .Click(IDC_FIND_DEPENDENCIES)
        .Click(IDC_SAVE_METADATA)
        .Click(IDC_CORRECT_METADATA)
        .Click(IDC_INJECT_METADATA)
        .Escape();
    // Answers are consumed in the order the windows appear: save chooser, its message, open
    // chooser, its message.
    user.AnswerFile(PathOf("rifle.meta").c_str());
    user.ExpectDialog("Message").Read(IDC_MESSAGE, saved).Enter();
    user.AnswerFile(PathOf("rifle.meta").c_str());
    user.ExpectDialog("Message").Read(IDC_MESSAGE, injected).Enter();
    RunProgram();
    ASSERT_EQ(user.Problems(), "");
    EXPECT_EQ(saved, "Metadata saved successfully.");
    EXPECT_EQ(injected, "Inject successfuly completed.");
    // Only the file name is kept here, not the directory from PathOf.
    EXPECT_EQ(g_strMetaFileName, "rifle.meta");
    EXPECT_EQ(ReadFileBytes(PathOf("test.map")), before);
    const std::string data = ReadFileBytes(PathOf("rifle.meta.data"));
    // The line sequence starts after the first line break, so the match covers name, three
    // classes, size 96 and both found fields in order.
    EXPECT_NE(data.find("\r\nweapons\\rifle\r\nweap\r\nitem\r\nobje\r\n96\r\nDependency|28|levels\\test\\bitmap|bitm|\r\n"
                        "Reflexive|48|8|\r\n"),
              std::string::npos)
        << data;

    // The choosers: a save chooser, then an open chooser, with no extension,
    // name or filter, asking before a file is replaced.
    std::vector<FileDialogRequest> requests;
    // Shown windows include other dialogs; only file choosers are kept, in the order they opened.
    for (const headless::ShownWindow& shown : user.Shown())
        if (shown.kind == headless::ShownWindow::FileChooser) requests.push_back(shown.file);
    // Index 0 is the map chooser opened from the menu, so the metadata choosers are 1 (save) and 2
    // (open).
    ASSERT_EQ(requests.size(), 3u);  // the map, then the two metadata choosers
    EXPECT_FALSE(requests[1].open);
    EXPECT_TRUE(requests[2].open);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(requests[i].flags, DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
        EXPECT_TRUE(requests[i].defaultExtension.IsEmpty() && requests[i].fileName.IsEmpty() &&
                    requests[i].filter.IsEmpty());
    }
}

TEST_F(TagInfoMetadataTest, CancelInEitherChooserWritesNothingAndSaysNothing)
{
    WriteMap();
    OpenRifle().Click(IDC_SAVE_METADATA).Click(IDC_INJECT_METADATA).Escape();
    // Two cancels: one for the save chooser, then one for the open chooser reached by the second
    // click.
    user.CancelFile();
    user.CancelFile();
    RunProgram();
    ASSERT_EQ(user.Problems(), "");
    size_t files = 0;
    // Log.txt is skipped, so any .meta or .meta.data file left by either button would raise the
    // count above one.
    for (const auto& entry : std::filesystem::directory_iterator(Dir())) files += entry.path().filename() != "Log.txt";
    EXPECT_EQ(files, 1u);  // the map alone
    // "None" here shows that a cancelled chooser does not record a file name.
    EXPECT_EQ(g_strMetaFileName, "None");
    const std::string log = ReadLog();
    // The log must hold no "DataFile" entry, which shows neither cancelled action reached the data
    // file.
    EXPECT_EQ(log.find("DataFile"), std::string::npos);
}

TEST_F(TagInfoMetadataTest, InjectGoesByTheBoxTheUserSeesWhenAnEarlierFieldIsRefused)
{
    WriteMap();
    CString saved, injected;
    // The refused class field stops the exchange before the check box; the
    // box was cleared, so the inject is uncorrected.
    OpenRifle()
        .Click(IDC_SAVE_METADATA)
        .Type(IDC_TYPE1, "toolong")
        .Click(IDC_CORRECT_METADATA)
        .Click(IDC_INJECT_METADATA)
        .Escape();
    user.AnswerFile(PathOf("rifle.meta").c_str());
    user.ExpectDialog("Message").Read(IDC_MESSAGE, saved).Enter();
    // Dismisses the platform's four-character box raised when the fields are exchanged for Inject;
    // the correct box stays cleared.
    user.AnswerMessageBox();
    user.AnswerFile(PathOf("rifle.meta").c_str());
    user.ExpectDialog("Message").Read(IDC_MESSAGE, injected).Enter();
    RunProgram();
    ASSERT_EQ(user.Problems(), "");
    EXPECT_EQ(saved, "Metadata saved successfully.");
    EXPECT_EQ(user.MessageBoxTexts(), std::vector<CString>{"Please enter no more than 4 characters."});
    EXPECT_EQ(injected, "Inject successfuly completed.");
}

// The working buffer's whole size passes through both buttons: a tag of
// exactly 1,000,000 bytes is saved whole and injected back unchanged.
TEST_F(TagInfoMetadataTest, AMillionByteTagIsSavedAndInjectedWhole)
{
    std::string block(1000000, '\x5A');
    // 0x78 every 4093 bytes from offset 7 (7, 4100, 8193, …) marks the run, so a dropped or
    // shifted byte anywhere in the million would change the comparison.
    for (size_t at = 7; at < block.size(); at += 4093) block[at] = '\x78';
    MapBuilder map = MapBuilder::Xbox();
    map.AddTag("bitm", "pic").MetaSize(16);
    // IdRef at 999996 puts a reference in the block's last four bytes, right at the buffer's end.
    map.AddTag("weap", "big").Meta(block).IdRef(999996, 0);
    map.AddTag("bitm", "end").MetaSize(4);
    const MapLayout layout = map.Write(PathOf("test.map"));
    const std::string before = ReadFileBytes(PathOf("test.map"));
    CString size, saved, injected;
    user.ExpectDialog("Project Travik")
        .Menu(ID_FILE_OPEN_MAPFILE)
        .SelectTreeItem(IDC_TAG_TREE, {"Tag Class Set 1", "weap -- Weapon", "big"})
        .Escape();
    user.AnswerFile("test.map");
    user.ExpectDialog("Tag Controls")
        .Read(IDC_META_SIZE, size)
        .Click(IDC_SAVE_METADATA)
        .Click(IDC_INJECT_METADATA)
        .Escape();
    user.AnswerFile(PathOf("big.meta").c_str());
    user.ExpectDialog("Message").Read(IDC_MESSAGE, saved).Enter();
    user.AnswerFile(PathOf("big.meta").c_str());
    user.ExpectDialog("Message").Read(IDC_MESSAGE, injected).Enter();
    RunProgram();
    ASSERT_EQ(user.Problems(), "");
    EXPECT_EQ(size, "1000000");
    EXPECT_EQ(saved, "Metadata saved successfully.");
    EXPECT_EQ(injected, "Inject completed successfully.");
    // The saved file must equal the block exactly as the map stored it, read from the untouched
    // copy at tag 1's metadata offset.
    EXPECT_TRUE(ReadFileBytes(PathOf("big.meta")) == before.substr(layout.metaOffsets[1], 1000000));
    EXPECT_TRUE(ReadFileBytes(PathOf("test.map")) == before);
}

} // namespace
