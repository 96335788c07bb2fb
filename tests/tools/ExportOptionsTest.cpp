// The export dialog's index and header copies, byte for byte, and the
// options dialog's colours and its three lines in "Travik.dat".
#include "res/ResourceIds.h"
#include "tests/support/ToolTestFixture.h"
#include "tools/ExportDialog.h"
#include "tools/OptionsDialog.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace travik::test;

namespace {

// The index starts at 0x800, so the header export is the first 2048 bytes. The index export is
// 0x24 + 3 × 32 = 132 bytes from 0x800.
MapBuilder ThreeTagMap()
{
    MapBuilder map = MapBuilder::Xbox();
    map.AddTag("bitm", "levels\\test\\bitmap").MetaSize(64);
    map.AddTag("obje", "levels\\test\\object", "unit").MetaSize(96);
    map.AddTag("weap", "weapons\\rifle", "item", "obje").MetaSize(32);
    return map;
}

class ExportTest : public ToolDialogTest {
protected:
    // Clicks one export button with the file chooser answered by path.
    void Export(int button, const CString& path, bool confirmOverwrite = true)
    {
        user.ExpectDialog("Export...").Click(button).Escape();
        user.AnswerFile(path, confirmOverwrite);
        CExportDialog dlg;
        dlg.DoModal();
    }
};

TEST_F(ExportTest, IndexAndHeaderAreCopiedByteForByte)
{
    const std::string map = OpenLoaded(ThreeTagMap());
    Export(IDC_EXPORT_INDEX, "index.bin");
    EXPECT_EQ(user.Problems(), "");
    // The index export is the index header's 0x24 bytes plus one 32-byte entry per tag, copied
    // from offset 0x800.
    EXPECT_EQ(ReadFileBytes(PathOf("index.bin")), map.substr(0x800, 0x24 + 3 * 32));
    // g_strMetaFileName takes the bare file name. The export into "out" below shows the folder
    // part is dropped.
    EXPECT_EQ(g_strMetaFileName, "index.bin");

    // Shown() lists dialogs in the order they appeared: 0 is the export dialog, 1 the save chooser
    // it raised.
    const auto& chooser = user.Shown().at(1);
    EXPECT_FALSE(chooser.file.open);
    // A save chooser with the read-only box hidden and an overwrite prompt, and no default
    // extension, file name or filter.
    EXPECT_EQ(chooser.file.flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(chooser.file.defaultExtension.IsEmpty());
    EXPECT_TRUE(chooser.file.fileName.IsEmpty());
    EXPECT_TRUE(chooser.file.filter.IsEmpty());

    std::filesystem::create_directory(PathOf("out"));
    Export(IDC_EXPORT_HEADER, (PathOf("out") / "header.bin").string().c_str());
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(ReadFileBytes(PathOf("out") / "header.bin"), map.substr(0, 2048));
    EXPECT_EQ(g_strMetaFileName, "header.bin");
}

TEST_F(ExportTest, AnExistingFileIsReplacedOnlyWhenConfirmed)
{
    const std::string map = OpenLoaded(ThreeTagMap());
    WriteFileBytes(PathOf("old.bin"), std::string(5000, 'o'));
    // Declining the prompt leaves all 5000 old bytes and keeps g_strMetaFileName at "None".
    // Confirming replaces the file whole, so nothing of the longer old file survives past the 2048
    // header bytes.
    Export(IDC_EXPORT_HEADER, "old.bin", false);
    EXPECT_EQ(ReadFileBytes(PathOf("old.bin")), std::string(5000, 'o'));
    EXPECT_EQ(g_strMetaFileName, "None");
    Export(IDC_EXPORT_HEADER, "old.bin", true);
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(ReadFileBytes(PathOf("old.bin")), map.substr(0, 2048));
}

TEST_F(ExportTest, NothingHappensWithoutAMapOrAfterCancel)
{
    // With no map loaded, all six export buttons do nothing visible. Shown() ends up holding only
    // the export dialog itself.
    user.ExpectDialog("Export...")
        .Click(IDC_EXPORT_INDEX)
        .Click(IDC_EXPORT_HEADER)
        .Click(IDC_EXPORT_METADATA)
        .Click(IDC_EXPORT_RAW_DATA)
        .Click(IDC_EXPORT_OFFSET_LIST)
        .Click(IDC_EXPORT_STRING_INDEX)
        .Escape();
    {
        CExportDialog dlg;
        dlg.DoModal();
    }
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(user.Shown().size(), 1u); // no chooser, no message

    OpenLoaded(ThreeTagMap());
    user.ExpectDialog("Export...").Click(IDC_EXPORT_INDEX).Escape();
    // Cancelling the chooser writes nothing: the name stays "None" and the folder holds only the
    // map.
    user.CancelFile();
    {
        CExportDialog dlg;
        dlg.DoModal();
    }
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(g_strMetaFileName, "None");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir()), {}), 1); // the map alone
}

TEST_F(ExportTest, AnIndexLargerThanTheBufferIsExportedWhole)
{
    const uint16_t count = 25000; // 800,036 bytes with the index header
    MapBuilder map = ThreeTagMap();
    // The patch puts "end" 10 bytes past the last stated entry. The file therefore holds every
    // byte of the 25000-entry index, and the export is never cut short.
    map.StoredTagCount(count).Patch(0x800 + 0x24 + count * 32 + 10, "end");
    const std::string bytes = OpenLoaded(map);
    Export(IDC_EXPORT_INDEX, "big.bin");
    EXPECT_EQ(user.Problems(), "");
    const std::string exported = ReadFileBytes(PathOf("big.bin"));
    ASSERT_EQ(exported.size(), 0x24 + size_t(count) * 32);
    EXPECT_EQ(exported, bytes.substr(0x800, exported.size()));
    // The export is longer than kExportBufferSize. Matching every byte shows the copy does not
    // stop after one buffer's length.
    EXPECT_GT(exported.size(), size_t(kExportBufferSize));
}

TEST_F(ExportTest, AShortMapGivesTheBytesThatExistAndSaysSo)
{
    MapBuilder map = ThreeTagMap();
    // Cut here, the file keeps 0x24 + 40 = 76 of the index's 132 bytes. The export writes those
    // 76, and one message gives both counts.
    map.TruncateAt(0x800 + 0x24 + 40); // the index's second entry is cut
    const std::string bytes = OpenLoaded(map);
    user.ExpectDialog("Export...").Click(IDC_EXPORT_INDEX).Escape();
    user.AnswerFile("short.bin");
    // The short-file message appears in a "Message" dialog after the chooser, closed with Enter.
    user.ExpectDialog("Message").Enter();
    CExportDialog dlg;
    dlg.DoModal();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(ReadFileBytes(PathOf("short.bin")), bytes.substr(0x800));
    ASSERT_EQ(EditorMessages().size(), 1u);
    EXPECT_EQ(EditorMessages()[0],
              "The map file 'test.map' ends before the stretch to export does: 'short.bin' holds 76 of its 132 bytes.");
}

// Creating the export file empties the file chosen; were that a map the
// editor has open, the map would be lost and the export read from nothing.
// By its own name, a second name for the same file, or the second map.
TEST_F(ExportTest, AMapOpenInTheEditorIsNeverTheExportFile)
{
    const std::string map = OpenLoaded(ThreeTagMap());
    std::filesystem::create_hard_link(PathOf("test.map"), PathOf("alias.map"));
    WriteFileBytes(PathOf("second.map"), ThreeTagMap().Build());
    const std::string second = ReadFileBytes(PathOf("second.map"));
    ASSERT_TRUE(g_InputMapFile.Open("second.map", CFileStream::kMapFile));
    // The three rows choose the open map by its own name, through a hard link, and the second map
    // held open in g_InputMapFile. Each row is refused with a message that gives the chosen name
    // and the name the file is open under.
    struct Case {
        int button;
        const char* chosen;
    } cases[] = {
        {IDC_EXPORT_HEADER, "test.map"},
        {IDC_EXPORT_INDEX, "alias.map"},
        {IDC_EXPORT_HEADER, "second.map"},
    };
    for (const Case& c : cases) {
        user.ExpectDialog("Export...").Click(c.button).Escape();
        user.AnswerFile(c.chosen, true);
        user.ExpectDialog("Message").Enter();
        CExportDialog dlg;
        dlg.DoModal();
    }
    // The second map is closed before the checks. Both maps must still hold every byte they had.
    EXPECT_TRUE(g_InputMapFile.Close());
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(EditorMessages(), (std::vector<CString> {
                                    "The file 'test.map' is open in the editor as 'test.map'. Nothing was exported.",
                                    "The file 'alias.map' is open in the editor as 'test.map'. Nothing was exported.",
                                    "The file 'second.map' is open in the editor as 'second.map'. Nothing was exported.",
                                }));
    EXPECT_EQ(MapBytes(), map);
    EXPECT_EQ(ReadFileBytes(PathOf("second.map")), second);
}

TEST_F(ExportTest, AFailedWriteNamesTheFile)
{
    // /dev/full opens, but every write to it fails with "No space left on device". The message
    // names only the last part of the path, 'full'.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    OpenLoaded(ThreeTagMap(), (PathOf("test.map")).string());
    user.ExpectDialog("Export...").Click(IDC_EXPORT_HEADER).Escape();
    user.AnswerFile("/dev/full");
    user.ExpectDialog("Message").Enter();
    CExportDialog dlg;
    dlg.DoModal();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(EditorMessages(), std::vector<CString>{"The file 'full' could not be written (No space left on "
                                                     "device). Nothing was exported."});
}

using OptionsTest = ToolDialogTest;

// The settings file is this line followed by the tree and the list colours as decimal numbers,
// each line ending in \r\n.
const char* const kSettingsHeader = "Travik settings file - init information stored here.\r\n";

TEST_F(OptionsTest, SaveWithoutChoosingWritesZeros)
{
    // Save writes the members, and only the colour choosers change those. The typed "ffffff" is
    // not saved: the boxes opened at "000000", and the file gets 0 and 0.
    user.ExpectDialog("Options").Type(IDC_OPTIONS_TREE_COLOR, "ffffff").Click(IDC_OPTIONS_SAVE).Escape();
    COptionsDialog dlg;
    dlg.DoModal();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(user.Shown().at(0).Text(IDC_OPTIONS_TREE_COLOR), "000000");
    EXPECT_EQ(user.Shown().at(0).Text(IDC_OPTIONS_LIST_COLOR), "000000");
    // What was typed is not saved.
    EXPECT_EQ(ReadFileBytes(PathOf("Travik.dat")), std::string(kSettingsHeader) + "0\r\n0\r\n");
    // The settings file is closed again once the dialog is done with it.
    EXPECT_FALSE(dlg.m_settingsFile.IsOpen());
}

TEST_F(OptionsTest, ChosenColoursAreShownAndSaved)
{
    CString tree, list;
    user.ExpectDialog("Options")
        .Type(IDC_OPTIONS_LIST_COLOR, "abc")
        .Click(IDC_OPTIONS_CHOOSE_TREE)
        .Read(IDC_OPTIONS_LIST_COLOR, list) // replaced by the member's text
        .Click(IDC_OPTIONS_CHOOSE_LIST)
        .Read(IDC_OPTIONS_TREE_COLOR, tree)
        .Click(IDC_OPTIONS_SAVE)
        .Click(IDC_OPTIONS_SAVE)
        .Escape();
    // The first chooser, for the tree, is answered with red; the second, for the list, is
    // cancelled.
    user.AnswerColor(RGB(255, 0, 0));
    user.CancelColor();
    COptionsDialog dlg;
    dlg.DoModal();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(list, "000000");
    // RGB(255, 0, 0) is the COLORREF 0x0000ff, shown as "0000ff" and saved as 255.
    EXPECT_EQ(tree, "0000ff");
    EXPECT_EQ(dlg.m_strListColor, "000001"); // Cancel leaves the initial colour
    EXPECT_EQ(user.Shown().at(1).color.initial, RGB(1, 0, 0));
    // Save was clicked twice, yet the file holds the header and two lines once: each save writes
    // the file afresh.
    EXPECT_EQ(ReadFileBytes(PathOf("Travik.dat")), std::string(kSettingsHeader) + "255\r\n1\r\n"); // one copy
}

TEST_F(OptionsTest, ColourTextsArePaddedToSixDigits)
{
    // ColorText prints the COLORREF value as six hex digits, red in the lowest byte. So RGB(18,
    // 52, 86), which is 0x563412, reads "563412".
    EXPECT_EQ(ColorText(0), "000000");
    EXPECT_EQ(ColorText(RGB(0, 0, 255)), "ff0000");
    EXPECT_EQ(ColorText(RGB(18, 52, 86)), "563412");
    EXPECT_EQ(ColorText(0x01000000), "000000"); // only six digits are kept
}

TEST_F(OptionsTest, ASettingsFileThatCannotBeWrittenIsReported)
{
    // A folder at the settings path is reported in one message, and nothing is saved.
    std::filesystem::create_directory(PathOf("Travik.dat"));
    user.ExpectDialog("Options").Click(IDC_OPTIONS_SAVE).Escape();
    user.ExpectDialog("Message").Enter();
    COptionsDialog dlg;
    dlg.DoModal();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(EditorMessages(),
              std::vector<CString>{"The file 'Travik.dat' is a folder. The settings were not saved."});
}

// A settings file that opens but takes no byte (a link to a full device):
// the failed write is reported, never taken for a save, and the link stays.
TEST_F(OptionsTest, ASettingsFileThatOpensButTakesNoByteIsReported)
{
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to stand for a full disk";
    // The link opens like a file, but every write to it fails.
    std::filesystem::create_symlink("/dev/full", PathOf("Travik.dat"));
    user.ExpectDialog("Options").Type(IDC_OPTIONS_TREE_COLOR, "ffffff").Click(IDC_OPTIONS_SAVE).Escape();
    user.ExpectDialog("Message").Enter();
    COptionsDialog dlg;
    dlg.DoModal();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(EditorMessages(), std::vector<CString>{"The file 'Travik.dat' could not be written (No space left on "
                                                     "device). The settings were not saved."});
    // The failed save leaves the link itself in place and does not replace it with a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(PathOf("Travik.dat")));
    // No entry whose name starts with a dot is left in the folder after the failed save.
    for (const auto& entry : std::filesystem::directory_iterator(Dir()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// The log is held open: an export chosen under its name, or a hard link
// to it, is refused naming the file, and the log keeps its bytes.
TEST_F(ExportTest, TheLogIsNeverTheExportFile)
{
    OpenLoaded(ThreeTagMap());
    OpenTestLog();
    // The log turns "\n" into "\r\n", so "entry\r\n" is the log's full content both before and
    // after the refusals.
    g_LogFile << "entry\n";
    std::filesystem::create_hard_link(PathOf("Log.txt"), PathOf("copy.bin"));
    // The log is chosen by its own name and through copy.bin, a hard link to it. Both are refused
    // in the log's name.
    for (auto [button, name] : {std::pair {IDC_EXPORT_HEADER, "Log.txt"}, {IDC_EXPORT_INDEX, "copy.bin"}}) {
        user.ExpectDialog("Export...").Click(button).Escape();
        user.AnswerFile(name, true);
        user.ExpectDialog("Message").Enter();
        CExportDialog dlg;
        dlg.DoModal();
    }
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(EditorMessages(), (std::vector<CString> {
                                    "The file 'Log.txt' is open in the editor as 'Log.txt'. Nothing was exported.",
                                    "The file 'copy.bin' is open in the editor as 'Log.txt'. Nothing was exported.",
                                }));
    EXPECT_EQ(ReadFileBytes(PathOf("Log.txt")), "entry\r\n");
}

// A failed export leaves an older file of that name whole.
TEST_F(ExportTest, AFailedExportLeavesTheOlderFileWhole)
{
    const std::string map = OpenLoaded(ThreeTagMap());
    const std::string older(100, '\x78');
    WriteFileBytes(PathOf("h.bin"), older);
    // The file-size limit is set only in the forked child. The parent learns the child's result
    // from its exit status alone.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with "File too large" instead of
        // ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // 1000 bytes is less than the 2048-byte header, so the export fails part way through.
        const rlimit size {1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &size);
        Export(IDC_EXPORT_HEADER, "h.bin");
        // The child ends with _exit, which skips exit handlers and gtest's reporting in the copied
        // process. Status 0 means the expected message appeared.
        const bool told = EditorMessages() == std::vector<CString>{"The file 'h.bin' could not be written (File too "
                                                                   "large). Nothing was exported; the file of that "
                                                                   "name is as it was."};
        ::_exit(told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileBytes(PathOf("h.bin")), older);
    // Without the limit, the same export replaces the file with the 0x800 header bytes, so the
    // earlier refusal came from the limit alone.
    Export(IDC_EXPORT_HEADER, "h.bin");
    EXPECT_EQ(ReadFileBytes(PathOf("h.bin")), map.substr(0, 0x800));
}

// "Travik.dat" is never written over an open map of that name, under
// another spelling or through a hard link; the map keeps every byte.
TEST_F(OptionsTest, AnOpenMapIsNeverTheSettingsFile)
{
    // "./Travik.dat" is the map renamed to the settings name and opened under another spelling.
    // "m.map" keeps its name, with Travik.dat made a hard link to it.
    for (const char* opened : {"./Travik.dat", "m.map"}) {
        SCOPED_TRACE(opened);
        const std::string map = OpenLoaded(ThreeTagMap(), "m.map");
        if (std::string(opened) == "m.map") {
            std::filesystem::create_hard_link(PathOf("m.map"), PathOf("Travik.dat"));
        } else {
            // The map is closed before the rename and reopened as "./Travik.dat". The open name
            // and the settings name then differ only in spelling.
            EXPECT_TRUE(g_MapFile.Close());
            std::filesystem::rename(PathOf("m.map"), PathOf("Travik.dat"));
            ASSERT_TRUE(g_MapFile.Open(opened, CFileStream::kMapFile));
        }
        user.ExpectDialog("Options").Click(IDC_OPTIONS_SAVE).Escape();
        user.ExpectDialog("Message").Enter();
        COptionsDialog dlg;
        dlg.DoModal();
        EXPECT_EQ(user.Problems(), "");
        EXPECT_EQ(EditorMessages().back(), CString("The file 'Travik.dat' is open in the editor as '") + opened +
                                               "'. The settings were not saved.");
        EXPECT_EQ(ReadFileBytes(PathOf("Travik.dat")), map);
        EXPECT_TRUE(g_MapFile.Close());
        // Both names are removed in each pass so the next OpenLoaded starts fresh. remove returns
        // false, without throwing, for m.map, which is already gone after the rename.
        std::filesystem::remove(PathOf("Travik.dat"));
        std::filesystem::remove(PathOf("m.map"));
    }
}

// A failed save leaves the older settings file whole.
TEST_F(OptionsTest, AFailedSaveLeavesTheOlderSettingsFileWhole)
{
    // The older file is a full earlier save: the header, then 255 and 1.
    const std::string older = std::string(kSettingsHeader) + "255\r\n1\r\n";
    WriteFileBytes(PathOf("Travik.dat"), older);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        // 20 bytes is shorter than the header line, so the first write already reaches the limit.
        const rlimit size {20, 20};
        ::setrlimit(RLIMIT_FSIZE, &size);
        user.ExpectDialog("Options").Click(IDC_OPTIONS_SAVE).Escape();
        user.ExpectDialog("Message").Enter();
        {
            COptionsDialog dlg;
            dlg.DoModal();
        }
        const bool told =
            EditorMessages() == std::vector<CString>{"The file 'Travik.dat' could not be written (File too large). The "
                                                     "settings were not saved; the file of that name is as it was."};
        ::_exit(told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileBytes(PathOf("Travik.dat")), older);
    // As with the full device, the failed save leaves no dot-named file in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(Dir()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

} // namespace
