// The main window as a user meets it: opening and closing maps, the tag
// tree, selections, reloads, the Tools and About commands, the system menu,
// the minimised paint and File > Exit.
#include "map/MapHeader.h"
#include "map/TagClassTable.h"
#include "platform/FileStream.h"
#include "res/ResourceIds.h"
#include "tests/support/AppShellFixture.h"
#include "tests/support/MapBuilder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

using namespace travik::test;

namespace {

// Writes a small Xbox map with three tags under the given name. Their indices follow the order
// added: 0 is the bitm tag, 1 the obje tag and 2 the weap tag. Later tests rely on this; for
// example, g_Tags[2] is "weapons\\rifle". The default name is the one the colour check in
// OpeningAMapFillsTheTreeInItsColour expects to give the "Blood Gulch" tree colour.
MapLayout WriteTestMap(const std::filesystem::path& path, const std::string& mapName = "bloodgulch")
{
    MapBuilder map = MapBuilder::Xbox();
    map.MapName(mapName);
    map.AddTag("bitm", "levels\\test\\bitmap").MetaSize(64);
    map.AddTag("obje", "levels\\test\\object", "unit").MetaSize(96);
    map.AddTag("weap", "weapons\\rifle", "item", "obje").MetaSize(32);
    return map.Write(path);
}

// Holds the indices passed to the Tag Controls hook, in call order. SetUp clears it, so each test
// sees only its own selections.
std::vector<int32_t> g_openedTags;
void RecordTagControls(int32_t index) { g_openedTags.push_back(index); }
// Records the index like RecordTagControls and also raises g_bTagChanged. The reload test expects
// the main window to act on that flag and then lower it.
void ChangeTag(int32_t index)
{
    g_openedTags.push_back(index);
    g_bTagChanged = true;
}

// Tag Controls changed the tag, then the file system fails every read of
// the map: the reload that follows meets only errors.
void ChangeTagThenFailReads(int32_t index)
{
    // The open has already succeeded before this hook runs, so only the reads after the change
    // meet the EIO fault. The test clears the fault inside its Inspect step and again after the
    // run.
    ChangeTag(index);
    CFileStream::InjectFault({CFileStream::Fault::Op::Read, "test.map", 0, 0, EIO});
}

// Counts calls to the Tools hooks. SetUp resets it to zero.
int g_runs = 0;
void CountRun() { ++g_runs; }
// Counts the run like CountRun and raises g_bMapChanged. MapInfoReloadsOnlyAfterAChange expects
// this flag to cause a second index load and then be lowered.
void ChangeMap()
{
    ++g_runs;
    g_bMapChanged = true;
}

// Finds the tag tree by its control id and views it as a CTreeCtrl.
CTreeCtrl& TreeOf(CDialog& dialog) { return *dynamic_cast<CTreeCtrl*>(dialog.GetDlgItem(IDC_TAG_TREE)); }

class MainDialogTest : public ShellTest {
protected:
    // The globals outlive a single test, so they are reset here. Tag Controls goes to the recorder
    // by default; tests that need a change swap in another hook after this.
    void SetUp() override
    {
        ShellTest::SetUp();
        g_openedTags.clear();
        g_runs = 0;
        MainWindowFeatureDialogs().runTagControls = &RecordTagControls;
    }

    // The main window's steps, after opening "test.map" from the start-up directory.
    headless::DialogSteps& WithMapOpen()
    {
        // The map is written before the steps are queued, so it exists when the chooser is
        // answered. The file answer is queued separately. The returned steps let the caller chain
        // more actions after the open.
        WriteTestMap(PathOf("test.map"));
        auto& steps = user.ExpectDialog("Project Travik").Menu(ID_FILE_OPEN_MAPFILE);
        user.AnswerFile("test.map");
        return steps;
    }
};

TEST_F(MainDialogTest, CancelledFirstOpenTriesNone)
{
    // Starts at 99, so a zero can only come from the Inspect step having run.
    unsigned roots = 99;
    user.ExpectDialog("Project Travik")
        .Menu(ID_FILE_OPEN_MAPFILE)
        .Inspect([&](CDialog& d) { roots = TreeOf(d).GetCount(); })
        .Escape();
    // Cancelling the only chooser leaves the name "None", which is the name the log line reports.
    user.CancelFile();
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(roots, 0u);
    EXPECT_FALSE(g_MapFile.IsOpen());
    EXPECT_NE(ReadLog().find("\tMapFile 'None' opened unsuccessfully.\r\n"), std::string::npos);
    // Shown() lists windows in the order they appeared: entry 0 is the main window and entry 1 the
    // chooser.
    const auto& chooser = user.Shown().at(1);
    EXPECT_EQ(chooser.kind, headless::ShownWindow::FileChooser);
    EXPECT_TRUE(chooser.file.open);
    EXPECT_EQ(chooser.file.flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(chooser.file.defaultExtension.IsEmpty());
    EXPECT_TRUE(chooser.file.fileName.IsEmpty());
    EXPECT_TRUE(chooser.file.filter.IsEmpty());
}

TEST_F(MainDialogTest, OpeningAMapFillsTheTreeInItsColour)
{
    // The map sits in a subfolder. The expectations show that only the bare file name is kept and
    // that the working directory moves into "maps".
    std::filesystem::create_directory(PathOf("maps"));
    WriteTestMap(PathOf("maps") / "test.map");
    std::vector<std::pair<CString, unsigned>> roots;
    COLORREF colour = 0;
    user.ExpectDialog()
        .Menu(ID_FILE_OPEN_MAPFILE)
        .Inspect([&](CDialog& d) {
            CTreeCtrl& tree = TreeOf(d);
            for (HTREEITEM root = tree.GetRootItem(); root; root = tree.GetNextSiblingItem(root)) {
                unsigned classes = 0;
                for (HTREEITEM node = tree.GetChildItem(root); node; node = tree.GetNextSiblingItem(node))
                    if (tree.GetItemText(node).Find(" -- ") >= 0) ++classes; // tags without that class stand beside
                roots.emplace_back(tree.GetItemText(root), classes);
            }
            colour = tree.GetBkColor();
        })
        .Escape();
    user.AnswerFile("maps/test.map");
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(g_strMapFileName, "test.map");
    EXPECT_EQ(std::filesystem::current_path(), PathOf("maps"));
    EXPECT_EQ(roots, (std::vector<std::pair<CString, unsigned>> {
                         {"Tag Class Set 1", 80}, {"Tag Class Set 2", 80}, {"Tag Class Set 3", 80}}));
    EXPECT_EQ(colour, TreeColorForNickname("Blood Gulch"));
    const std::string log = ReadLog();
    EXPECT_NE(log.find("\tMapFile 'test.map' opened successfully.\r\n"), std::string::npos);
    // One index load per successful open; a second entry would mean the tree was built twice.
    EXPECT_EQ(CountOf(log, "Index load starts."), 1u);
    EXPECT_EQ(g_Tags[2].m_strName, "weapons\\rifle");
}

TEST_F(MainDialogTest, FailedOpenOfAChosenFileIsTriedAgainAfterCancel)
{
    // Two Open commands. The first answer names a missing file and fails with a message. The
    // second chooser is cancelled, yet the log names 'missing.map' twice, so the cancelled retry
    // reuses the earlier choice.
    user.ExpectDialog().Menu(ID_FILE_OPEN_MAPFILE).Menu(ID_FILE_OPEN_MAPFILE).Escape();
    user.AnswerFile("missing.map");
    user.ExpectDialog("Message").Escape(); // the chosen file; the retry after Cancel is silent
    user.CancelFile();
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(CountOf(ReadLog(), "\tMapFile 'missing.map' opened unsuccessfully.\r\n"), 2u);
}

// Only the name is kept, and it is opened in the current directory: a
// choice whose folder cannot be entered must not open a namesake here.
TEST_F(MainDialogTest, AChoiceInAFolderThatCannotBeEnteredOpensNoNamesake)
{
    // A real test.map sits in the start-up folder, so opening the bare name here would succeed.
    // The expectations show that it does not.
    WriteTestMap(PathOf("test.map"));
    user.ExpectDialog().Menu(ID_FILE_OPEN_MAPFILE).Escape();
    user.AnswerFile("vanished/test.map");
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_FALSE(g_MapFile.IsOpen());
    EXPECT_EQ(g_strMapFileName, "None");
    EXPECT_NE(ReadLog().find("\tMapFile 'None' opened unsuccessfully.\r\n"), std::string::npos);
}

TEST_F(MainDialogTest, ReadOnlyModeOpensTheMapReadOnly)
{
    // The flag is set before RunProgram so that the open sees it.
    g_bReadOnlyMode = true;
    WithMapOpen().Escape();
    RunProgram();
    EXPECT_NE(ReadLog().find("'test.map' opened successfully in Read-Only mode."), std::string::npos);
}

// A "Log.txt" that cannot be created is reported once at start, and the
// editor goes on: a map still opens.
TEST_F(MainDialogTest, ALogThatCannotBeCreatedIsReportedOnceAtStart)
{
    // A directory named Log.txt makes creating the log file fail.
    std::filesystem::create_directory(PathOf("Log.txt"));
    CString told;
    // This message is queued first because it appears before the main window's steps run.
    user.ExpectDialog("Message").Read(1029, told).Enter();
    WithMapOpen().Menu(ID_FILE_CLOSE_MAPFILE).Escape();
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(told, "The log file 'Log.txt' could not be created in the start-up folder (a folder of that name is in "
                    "the way). The editor goes on without a log.");
    // The editor leaves the blocking directory in place.
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("Log.txt")));
}

TEST_F(MainDialogTest, OpenWithAMapOpenDoesNothing)
{
    // After a successful open, a second Open queues no chooser. The log count confirms that only
    // one open happened.
    WithMapOpen().Menu(ID_FILE_OPEN_MAPFILE).Escape(); // no second file chooser is queued
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(CountOf(ReadLog(), "opened successfully"), 1u);
}

TEST_F(MainDialogTest, CloseWithAndWithoutAMap)
{
    // Non-zero starting values make a skipped Inspect fail the expectations.
    unsigned countAfterClose = 99;
    COLORREF colourAfterClose = 1;
    std::string logBeforeSecondClose;
    WithMapOpen()
        .Menu(ID_FILE_CLOSE_MAPFILE)
        .Inspect([&](CDialog& d) {
            countAfterClose = TreeOf(d).GetCount();
            colourAfterClose = TreeOf(d).GetBkColor();
            // A non-zero colour is set so the second close can show its effect. Even without a
            // map, the close brings the colour back to 0.
            TreeOf(d).SetBkColor(RGB(9, 9, 9));
            // A snapshot of the log: the second close must leave it byte for byte unchanged.
            logBeforeSecondClose = ReadFileBytes(PathOf("Log.txt"));
        })
        .Menu(ID_FILE_CLOSE_MAPFILE)
        .Inspect([&](CDialog& d) { colourAfterClose = TreeOf(d).GetBkColor(); })
        .Escape();
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(countAfterClose, 0u);
    EXPECT_EQ(colourAfterClose, 0u);
    EXPECT_FALSE(g_MapFile.IsOpen());
    EXPECT_EQ(g_strMapFileName, "None");
    const std::string log = ReadLog();
    EXPECT_EQ(CountOf(log, "\tMapFile closed successfully.\r\n"), 1u);
    EXPECT_EQ(log, logBeforeSecondClose) << "a close without a map wrote to the log";
}

TEST_F(MainDialogTest, SelectingASetOneTagOpensItsDialogOncePerChange)
{
    // The class table supplies the class name in the path used by the fourth selection. The
    // assertion pins class 5 to bitm.
    FillTagClassTable(); // for the class node's text below
    ASSERT_EQ(g_TagClasses[5][0], "bitm");
    // Tag 1 is selected twice but opens its dialog once. Tag 2 follows, then tag 0 is reached
    // through root, class node and tag name, which gives the expected order {1, 2, 0}.
    WithMapOpen()
        .SelectTreeItem(IDC_TAG_TREE, [](CTreeCtrl&) { return g_Tags[1].m_hItem1; })
        .SelectTreeItem(IDC_TAG_TREE, [](CTreeCtrl&) { return g_Tags[1].m_hItem1; })
        .SelectTreeItem(IDC_TAG_TREE, [](CTreeCtrl&) { return g_Tags[2].m_hItem1; })
        .SelectTreeItem(IDC_TAG_TREE, {"Tag Class Set 1", "bitm -- " + g_TagClasses[5][1], "levels\\test\\bitmap"})
        .Escape();
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(g_openedTags, (std::vector<int32_t> {1, 2, 0}));
}

TEST_F(MainDialogTest, SelectionsThatOpenNothing)
{
    using Pick = HTREEITEM (*)(CTreeCtrl&);
    // Each pick is something other than a set-1 tag item: a tag under set 2 or set 3, a root, or a
    // class node. None of them may reach the Tag Controls hook.
    const Pick picks[] = {
        [](CTreeCtrl&) { return g_Tags[0].m_hItem2; },      // a set-2 tag
        [](CTreeCtrl&) { return g_Tags[1].m_hItem3; },      // a set-3 tag
        [](CTreeCtrl&) { return g_hTagClassSet[1]; },       // a root
        [](CTreeCtrl&) { return g_hClassItems[5][1]; },     // a class node of set 1
        [](CTreeCtrl&) { return g_hTagClassSet[3]; },
    };
    auto& steps = WithMapOpen();
    for (Pick pick : picks) steps.SelectTreeItem(IDC_TAG_TREE, pick);
    steps.Escape();
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_TRUE(g_openedTags.empty());
}

TEST_F(MainDialogTest, ReloadAfterATagChangeKeepsTheColour)
{
    // ChangeTag raises g_bTagChanged, so the main window reloads the map once the hook returns.
    MainWindowFeatureDialogs().runTagControls = &ChangeTag;
    HTREEITEM before = nullptr;
    COLORREF colour = 0;
    unsigned items = 0, itemsBefore = 0;
    WithMapOpen()
        .Inspect([&](CDialog& d) {
            before = g_Tags[0].m_hItem1;
            itemsBefore = TreeOf(d).GetCount();
            TreeOf(d).SetBkColor(RGB(1, 2, 3)); // a reload that set the colour would lose this
        })
        .SelectTreeItem(IDC_TAG_TREE, [](CTreeCtrl&) { return g_Tags[0].m_hItem1; })
        .Inspect([&](CDialog& d) {
            colour = TreeOf(d).GetBkColor();
            items = TreeOf(d).GetCount();
        })
        .Escape();
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(g_openedTags, (std::vector<int32_t> {0}));
    EXPECT_FALSE(g_bTagChanged);
    EXPECT_EQ(colour, RGB(1, 2, 3));
    EXPECT_EQ(items, itemsBefore);
    // A rebuilt tree hands out new item handles but keeps the same item count.
    EXPECT_NE(g_Tags[0].m_hItem1, before) << "the tree was not rebuilt";
    // Two index loads: one for the open and one for the reload after the change.
    EXPECT_EQ(CountOf(ReadLog(), "Index load starts."), 2u);
}

TEST_F(MainDialogTest, WithoutAChangeTheTreeStaysAsItWas)
{
    HTREEITEM before = nullptr;
    WithMapOpen()
        .Inspect([&](CDialog&) { before = g_Tags[0].m_hItem1; })
        .SelectTreeItem(IDC_TAG_TREE, [](CTreeCtrl&) { return g_Tags[0].m_hItem1; })
        .Escape();
    RunProgram();
    // With no change, the handle stays the same and no second index load is logged.
    EXPECT_EQ(g_Tags[0].m_hItem1, before);
    EXPECT_EQ(CountOf(ReadLog(), "Index load starts."), 1u);
}

TEST_F(MainDialogTest, WithNoTagsNoSelectionOpensAnything)
{
    // A map with no tags. Its tree holds only roots and class nodes, so neither selection names a
    // tag.
    MapBuilder::Xbox().Write(PathOf("empty.map"));
    user.ExpectDialog()
        .Menu(ID_FILE_OPEN_MAPFILE)
        .SelectTreeItem(IDC_TAG_TREE, [](CTreeCtrl&) { return g_hTagClassSet[1]; })
        .SelectTreeItem(IDC_TAG_TREE, [](CTreeCtrl&) { return g_hClassItems[0][1]; })
        .Escape();
    user.AnswerFile("empty.map");
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_TRUE(g_openedTags.empty());
}

TEST_F(MainDialogTest, MapInfoReloadsOnlyAfterAChange)
{
    MainWindowFeatureDialogs().runMapInfo = &CountRun;
    WithMapOpen().Menu(ID_TOOLS_MAP_INFO).Escape();
    RunProgram();
    EXPECT_EQ(g_runs, 1);
    EXPECT_EQ(CountOf(ReadLog(), "Index load starts."), 1u);

    // The second run uses a fresh presenter in place of `user`. The map is closed first because
    // Open does nothing while a map is open.
    headless::HeadlessPresenter second;
    headless::ScopedPresenter scoped(second);
    g_runs = 0;
    MainWindowFeatureDialogs().runMapInfo = &ChangeMap;
    EXPECT_TRUE(g_MapFile.Close());
    second.ExpectDialog().Menu(ID_FILE_OPEN_MAPFILE).Menu(ID_TOOLS_MAP_INFO).Escape();
    second.AnswerFile("test.map");
    RunProgram();
    EXPECT_EQ(second.Problems(), "");
    EXPECT_EQ(g_runs, 1);
    EXPECT_FALSE(g_bMapChanged);
    // The log grows across both runs, so two loads means the change added exactly one.
    EXPECT_EQ(CountOf(ReadLog(), "Index load starts."), 2u);
}

TEST_F(MainDialogTest, CommandsWhoseDialogsAreNotThereOpenNothing)
{
    // Clears every hook. With no dialogs attached, the Tools commands and the tag selection show
    // nothing.
    MainWindowFeatureDialogs() = FeatureDialogs {};
    WithMapOpen()
        .Menu(ID_TOOLS_MAP_INFO)
        .Menu(ID_TOOLS_HEX_FLOAT_CONVERTER)
        .Menu(ID_TOOLS_REFLEXIVE_CALCULATOR)
        .Menu(ID_TOOLS_DIRECT_INJECT)
        .SelectTreeItem(IDC_TAG_TREE, [](CTreeCtrl&) { return g_Tags[0].m_hItem1; })
        .Escape();
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    // Only the main window and the chooser appear, so nothing else was opened.
    EXPECT_EQ(user.Shown().size(), 2u); // the main window and the file chooser
}

TEST_F(MainDialogTest, ToolsCommandsReachTheirDialogs)
{
    MainWindowFeatureDialogs().runHexFloatConverter = &CountRun;
    MainWindowFeatureDialogs().runReflexiveCalculator = &CountRun;
    MainWindowFeatureDialogs().runDirectInject = &CountRun;
    // Each of the three commands calls its hook once, which gives g_runs equal to 3.
    WithMapOpen().Menu(ID_TOOLS_HEX_FLOAT_CONVERTER).Menu(ID_TOOLS_REFLEXIVE_CALCULATOR).Menu(ID_TOOLS_DIRECT_INJECT).Escape();
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(g_runs, 3);
}

TEST_F(MainDialogTest, DirectInjectWithoutAMapShowsItsMessage)
{
    MainWindowFeatureDialogs().runDirectInject = &CountRun;
    CString message;
    user.ExpectDialog().Menu(ID_TOOLS_DIRECT_INJECT).Escape();
    user.ExpectDialog("Message").Read(IDC_MESSAGE, message).Enter();
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(message, "You must open a map before using Direct Inject.");
    EXPECT_EQ(user.Shown().at(1).caption, "Message");
    EXPECT_EQ(user.Shown().at(1).endCode, IDCANCEL);
    EXPECT_EQ(g_runs, 0);
}

TEST_F(MainDialogTest, AboutBoxFromTheMenuAndTheSystemMenu)
{
    std::vector<CString> systemMenu;
    user.ExpectDialog()
        .Inspect([&](CDialog& d) {
            // Collects the system menu's texts, writing "-" for separators. The checks below need
            // the About entry to come last, after a separator.
            for (const CMenu::Item& item : d.GetSystemMenu(FALSE)->Items())
                systemMenu.push_back(item.IsSeparator() ? CString("-") : item.text);
            EXPECT_EQ(d.GetSystemMenu(FALSE)->Items().back().id, IDM_ABOUTBOX);
        })
        .Menu(ID_ABOUT)
        .SystemMenu(IDM_ABOUTBOX)
        .Escape();
    // One About box comes from the menu and one from the system menu. They are closed with Enter
    // and Escape, and are recorded as IDOK and IDCANCEL at Shown() entries 1 and 2.
    user.ExpectDialog("About Project Travik").Enter();
    user.ExpectDialog("About Project Travik").Escape();
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    ASSERT_GE(systemMenu.size(), 2u);
    EXPECT_EQ(systemMenu[systemMenu.size() - 2], "-");
    EXPECT_EQ(systemMenu.back(), "&About Project Travik...");
    EXPECT_EQ(user.Shown().at(1).endCode, IDOK);
    EXPECT_EQ(user.Shown().at(2).endCode, IDCANCEL);
}

TEST_F(MainDialogTest, MinimisedPaintDrawsTheIconCentred)
{
    // Records the paint operations before and after minimising. Restored paints only the
    // background; minimised erases and then draws the icon.
    std::vector<CDialog::PaintOperation> restored, minimised;
    RECT client {};
    HCURSOR dragIcon = nullptr;
    user.ExpectDialog()
        .Paint()
        .Inspect([&](CDialog& d) { restored = d.LastPaint(); })
        .SystemMenu(SC_MINIMIZE)
        .Paint()
        .Inspect([&](CDialog& d) {
            minimised = d.LastPaint();
            d.GetClientRect(&client);
            dragIcon = d.QueryDragIcon();
        })
        .Escape();
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].kind, CDialog::PaintOperation::DialogBackground);
    ASSERT_EQ(minimised.size(), 2u);
    EXPECT_EQ(minimised[0].kind, CDialog::PaintOperation::EraseIconBackground);
    EXPECT_EQ(minimised[1].kind, CDialog::PaintOperation::DrawIcon);
    // Centred with rounding up; for a client width of 100, (100 - 32 + 1) / 2 = 34.
    EXPECT_EQ(minimised[1].x, (client.right - 32 + 1) / 2);
    EXPECT_EQ(minimised[1].y, (client.bottom - 32 + 1) / 2);
    EXPECT_EQ(minimised[1].icon, FindIconResource(IDR_MAINFRAME));
    EXPECT_EQ(dragIcon, FindIconResource(IDR_MAINFRAME));
}

TEST_F(MainDialogTest, ExitEndsTheProgramWithoutACloseEntry)
{
    // Exit ends the run itself, so no Escape is queued after it.
    WithMapOpen().Menu(ID_FILE_EXIT);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(ExitCalled());
    EXPECT_EQ(user.Problems(), "");
    EXPECT_FALSE(g_MapFile.IsOpen());
    EXPECT_FALSE(g_LogFile.IsOpen()) << "the log was not closed before the end";
    // Exit leaves the remembered map name unchanged. Only the map file and the log are closed.
    EXPECT_EQ(g_strMapFileName, "test.map") << "Exit reset the map's state";
    const std::string log = ReadFileBytes(PathOf("Log.txt"));
    EXPECT_NE(log.find("opened successfully"), std::string::npos);
    // No close entry is written, although the map file is no longer open.
    EXPECT_EQ(log.find("closed successfully"), std::string::npos);
}

// A reload built from reads that failed is not the map: numbers read as
// zeros would send the next edit into the header. The map is closed.
TEST_F(MainDialogTest, AReloadWhoseReadsFailClosesTheMapAndSaysSo)
{
    // The hook records the tag, raises the change flag and then makes every later read of test.map
    // fail.
    MainWindowFeatureDialogs().runTagControls = &ChangeTagThenFailReads;
    bool open = true;
    unsigned items = 99;
    CString told;
    WithMapOpen()
        .SelectTreeItem(IDC_TAG_TREE, [](CTreeCtrl&) { return g_Tags[0].m_hItem1; })
        .Inspect([&](CDialog& d) {
            // The fault is cleared first so the checks here read the real state. It is cleared
            // again after the run in case this step never ran.
            CFileStream::ClearFault();
            open = g_MapFile.IsOpen();
            items = TreeOf(d).GetCount();
        })
        .Escape();
    user.ExpectDialog("Message").Read(IDC_MESSAGE, told).Enter();
    RunProgram();
    CFileStream::ClearFault();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(told, "The file 'test.map' could not be read: the file system reported an error. The map was closed: "
                    "open it again.");
    // The reload closed the map and emptied the tree, with no items left.
    EXPECT_FALSE(open);
    EXPECT_EQ(items, 0u);
}

} // namespace
