// What the user is told when File > Open Mapfile meets a file that cannot
// be opened, or one that opens but cannot be a complete map; and what is
// loaded from such a file all the same.
#include "map/MapFiles.h"
#include "map/MapLoad.h"
#include "res/ResourceIds.h"
#include "tests/support/AppShellFixture.h"
#include "tests/support/MapBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace travik::test;

namespace {

// Fixture for these tests: each test scripts the shell's dialogs through a headless presenter,
// runs the program, then inspects the messages shown, the global map state and the log.
class MapOpenReportTest : public ShellTest {
protected:
    // Opens the file through the menu and the chooser, then ends the program.
    void OpenThroughTheMenu(headless::HeadlessPresenter& player, const std::string& path, bool expectMessage)
    {
        // The main window is expected first: its menu command asks the chooser for a file, and the
        // closing Escape ends the program once the open and any report are done.
        player.ExpectDialog("Project Travik").Menu(ID_FILE_OPEN_MAPFILE).Escape();
        player.AnswerFile(path);
        // The message box is scripted only when a report is expected; the path is streamed with
        // the Problems check so a failing case names its file.
        if (expectMessage) player.ExpectDialog("Message").Escape();
        RunProgram();
        EXPECT_EQ(player.Problems(), "") << path;
    }
    std::vector<CString> Messages() const { return MessagesOf(user); }
    // Gathers the IDC_MESSAGE text of every shown window captioned "Message", in the order Shown
    // returns them, so tests can compare the full sequence of reports.
    static std::vector<CString> MessagesOf(const headless::HeadlessPresenter& player)
    {
        std::vector<CString> texts;
        for (const auto& window : player.Shown())
            if (window.caption == "Message") texts.push_back(window.Text(IDC_MESSAGE));
        return texts;
    }
};

// Three tags, so a complete load of this map yields a tag count of 3, the figure the
// incomplete-map cases compare against.
MapBuilder SoundMap()
{
    MapBuilder map = MapBuilder::Xbox();
    map.MapName("bloodgulch");
    map.AddTag("bitm", "levels\\test\\bitmap").MetaSize(64);
    map.AddTag("obje", "levels\\test\\object", "unit").MetaSize(96);
    map.AddTag("weap", "weapons\\rifle", "item", "obje").MetaSize(32);
    return map;
}

TEST_F(MapOpenReportTest, AFolderAPipeAndAMissingFileAreReportedByNameAndReason)
{
    // A directory and a FIFO get map-like names so that only their file type can make the open
    // fail.
    std::filesystem::create_directory(PathOf("folder.map"));
    ASSERT_EQ(mkfifo(PathOf("pipe.map").c_str(), 0644), 0);
    // Four menu opens take the four chooser answers below in order: folder, missing, pipe, then a
    // cancel.
    user.ExpectDialog("Project Travik")
        .Menu(ID_FILE_OPEN_MAPFILE)
        .Menu(ID_FILE_OPEN_MAPFILE)
        .Menu(ID_FILE_OPEN_MAPFILE)
        .Menu(ID_FILE_OPEN_MAPFILE) // cancelled: the pipe's name is tried again, silently
        .Escape();
    user.AnswerFile("folder.map");
    user.ExpectDialog("Message").Escape();
    user.AnswerFile("missing.map");
    user.ExpectDialog("Message").Escape();
    user.AnswerFile("pipe.map");
    user.ExpectDialog("Message").Escape();
    user.CancelFile();
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    // Each message names only the file's base name, followed by a reason specific to its kind of
    // failure.
    EXPECT_EQ(Messages(), (std::vector<CString> {
                              "The map 'folder.map' could not be opened: it is a folder, not a map file.",
                              "The map 'missing.map' could not be opened: the file does not exist.",
                              "The map 'pipe.map' could not be opened: it is not a regular file (a pipe or a device, "
                              "for example).",
                          }));
    EXPECT_FALSE(g_MapFile.IsOpen());
    // The log says what it always said.
    const std::string log = ReadLog();
    // The folder and the missing file are each logged once as failed opens.
    for (const char* name : {"folder.map", "missing.map"})
        EXPECT_EQ(CountOf(log, std::string("\tMapFile '") + name + "' opened unsuccessfully.\r\n"), 1u) << name;
    // The pipe appears twice because the cancelled fourth open retries its name without showing a
    // message.
    EXPECT_EQ(CountOf(log, "\tMapFile 'pipe.map' opened unsuccessfully.\r\n"), 2u);
    EXPECT_EQ(CountOf(log, "opened successfully"), 0u);
    // The failed open of a missing file does not create it.
    EXPECT_FALSE(std::filesystem::exists(PathOf("missing.map")));
}

TEST_F(MapOpenReportTest, ADeviceIsRefusedInsteadOfReadAsAMap)
{
    // The device is given by its full path, yet the report names only "urandom"; refusing it keeps
    // its endless bytes from being read as a map, so the tag count stays 0.
    OpenThroughTheMenu(user, "/dev/urandom", true);
    EXPECT_EQ(Messages(), (std::vector<CString> {"The map 'urandom' could not be opened: it is not a regular file (a "
                                                 "pipe or a device, for example)."}));
    EXPECT_FALSE(g_MapFile.IsOpen());
    EXPECT_EQ(g_IndexHeader.m_nTagCount, 0);
}

// Permissions mean nothing to root: the checks run in a child process that
// has given up root, or are skipped where that cannot be done.
TEST_F(MapOpenReportTest, AReadOnlyOrUnreadableFileIsReportedAsSuch)
{
    // Both files hold a sound map, so only their permissions can make the open fail.
    const std::string bytes = SoundMap().Build();
    WriteFileBytes(PathOf("readonly.map"), bytes);
    WriteFileBytes(PathOf("secret.map"), bytes);
    ASSERT_EQ(chmod(PathOf("readonly.map").c_str(), 0444), 0);
    ASSERT_EQ(chmod(PathOf("secret.map").c_str(), 0000), 0);
    // Opening the directory to everyone lets the process that gives up root still reach both
    // files.
    ASSERT_EQ(chmod(Dir().c_str(), 0777), 0);

    // The failures are counted and printed to stderr rather than asserted, because in the forked
    // child the count can only reach the parent as an exit status.
    auto check = [&]() -> int {
        struct Case {
            const char* name;
            CFileStream::OpenFailure failure;
            const char* message;
        } cases[] = {
            {"readonly.map", CFileStream::OpenFailure::ReadOnly,
             "The map 'readonly.map' could not be opened: the file is read-only, and the editor writes every change "
             "into the map."},
            {"secret.map", CFileStream::OpenFailure::NoPermission,
             "The map 'secret.map' could not be opened: you do not have permission to read and write it."},
        };
        int failures = 0;
        for (const Case& c : cases) {
            // OpenMapFile reads the name from this global, so it must be set before each call.
            g_strMapFileName = c.name;
            OpenMapFile();
            CString message = MapOpenFailureMessage(c.name, g_MapFile);
            // A case passes only when the map stays closed, the failure kind matches, and the
            // exact message matches.
            if (g_MapFile.IsOpen() || g_MapFile.LastOpenFailure() != c.failure || message != c.message) {
                std::fprintf(stderr, "%s: open %d, failure %d, message '%s'\n", c.name, g_MapFile.IsOpen() ? 1 : 0,
                             static_cast<int>(g_MapFile.LastOpenFailure()), message.GetString());
                ++failures;
            }
        }
        return failures;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(check(), 0);
    } else {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group is changed before the user, because after setuid the process would no
            // longer have the right to change its group; exit code 77 signals that root could not
            // be given up.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
            _exit(check() == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // Exit code 77 turns the test into a skip rather than a failure.
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "only root is available: the child could not give up root";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's lines above";
    }
    // The read-only map keeps every byte after the refused open.
    EXPECT_EQ(ReadFileBytes(PathOf("readonly.map")), bytes);
}

TEST_F(MapOpenReportTest, AnIncompleteMapLoadsWhatItHoldsAndSaysSoOnce)
{
    // The sound map's layout gives the offsets the truncation cases cut at: the index start, an
    // index entry, and the file size.
    MapLayout layout = SoundMap().Layout();
    // The cases pin the name limit: a 5000-character name, or an unterminated last name of 5000
    // characters ending the file, loads silently, while an unterminated name of 4999 characters is
    // reported.
    struct Case {
        const char* what;
        std::function<void(MapBuilder&)> change;
        const char* reason; // null: a sound map, no message
        // The number of tags the load should show, compared after capping at 5000; a cut inside
        // the header loads none.
        int tagsLoaded;
    } cases[] = {
        {"sound", [](MapBuilder&) {}, nullptr, 3},
        {"a name of 5000 characters", [](MapBuilder& m) { m.Tag(1).Name(std::string(5000, 'n')); }, nullptr, 3},
        {"a last name of 5000 characters ending the file",
         [](MapBuilder& m) { m.Tag(2).Name(std::string(5000, 'n')).UnterminatedName(); }, nullptr, 3},
        {"a last name of 4999 characters ending the file",
         [](MapBuilder& m) { m.Tag(2).Name(std::string(4999, 'n')).UnterminatedName(); },
         "tag names run past the end of the file", 3},
        {"cut inside the header", [](MapBuilder& m) { m.TruncateAt(0x30); }, "the file ends inside its header", 0},
        {"empty file", [](MapBuilder& m) { m.TruncateAt(0); }, "the file ends inside its header", 0},
        {"index header beyond the end", [](MapBuilder& m) { m.Patch(0x10, Le32(0x7FFFFFF0)); },
         "its index header lies beyond the end of the file", 0},
        {"cut inside the index header", [&](MapBuilder& m) { m.TruncateAt(layout.indexOffset + 0x20); },
         "its index header lies beyond the end of the file", 3},
        {"more tags than the index holds", [](MapBuilder& m) { m.StoredTagCount(65535); },
         "its tag index runs past the end of the file", 5000},
        {"cut inside the index", [&](MapBuilder& m) { m.TruncateAt(layout.entryOffsets[2] + 8); },
         "its tag index runs past the end of the file", 3},
        {"cut inside the last name", [&](MapBuilder& m) { m.TruncateAt(layout.fileSize - 3); },
         "tag names run past the end of the file", 3},
        {"last name without its zero", [](MapBuilder& m) { m.Tag(2).UnterminatedName(); },
         "tag names run past the end of the file", 3},
        {"a name beyond the end", [](MapBuilder& m) { m.Tag(0).NameAddress(0x7FFF0000); },
         "tag names run past the end of the file", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Global map state and the presenter are made fresh for each case so that nothing from the
        // previous case carries over.
        ResetMapState();
        headless::HeadlessPresenter player;
        headless::ScopedPresenter active(player);
        MapBuilder map = SoundMap();
        c.change(map);
        map.Write(PathOf("test.map"));
        OpenThroughTheMenu(player, "test.map", c.reason != nullptr);
        std::vector<CString> expected;
        if (c.reason)
            expected.push_back(CString("The map 'test.map' is incomplete: ") + c.reason +
                               ", so the tag tree may be partial.");
        EXPECT_EQ(MessagesOf(player), expected);
        // What could be loaded is there, and the log is as it always was.
        EXPECT_TRUE(g_MapFile.IsOpen());
        // Capping at 5000 lets the case that stores 65535 tags compare as 5000 loaded.
        EXPECT_EQ(std::min(g_IndexHeader.m_nTagCount, 5000), c.tagsLoaded);
        const std::string log = ReadLog();
        EXPECT_EQ(CountOf(log, "\tMapFile 'test.map' opened successfully.\r\n"), 1u);
        EXPECT_EQ(CountOf(log, "Index load starts."), 1u);
        // The incomplete-map report goes only to the user; the log keeps its usual success lines
        // and never says "incomplete".
        EXPECT_EQ(log.find("incomplete"), std::string::npos);
        // The map is closed so the next case opens its own file from scratch.
        EXPECT_TRUE(g_MapFile.Close());
    }
}

// A map whose last name ends exactly at the end of the file, and a map
// without tags whose file ends right after its index header, are whole.
TEST_F(MapOpenReportTest, AFileEndingExactlyWhereTheMapEndsIsWhole)
{
    MapBuilder noTags = MapBuilder::Xbox();
    noTags.TruncateAt(0x824);
    noTags.Write(PathOf("empty.map"));
    g_strMapFileName = "empty.map";
    OpenMapFile();
    LoadOpenMap(nullptr);
    // A map without tags whose file ends at its index header reports no gap.
    EXPECT_EQ(FindOpenMapGap(), MapGap::None);
    EXPECT_TRUE(g_MapFile.Close());

    MapLayout layout = SoundMap().Write(PathOf("test.map"));
    // The last name plus its terminating zero must end exactly at the file size: "weapons\\rifle"
    // is 13 characters, so 14 bytes before fileSize.
    ASSERT_EQ(layout.nameOffsets.back() + std::string("weapons\\rifle").size() + 1, layout.fileSize);
    g_strMapFileName = "test.map";
    OpenMapFile();
    LoadOpenMap(nullptr);
    EXPECT_EQ(FindOpenMapGap(), MapGap::None);
    EXPECT_TRUE(g_MapFile.Close());
}

// Map Info raises the tag count past the end of a sound map: the reload
// after it says so, as an open would, and so does the reload after a Save
// Changes of Tag Controls on the map as it now stands.
TEST_F(MapOpenReportTest, AReloadTellsWhatAnOpenTells)
{
    SoundMap().Write(PathOf("test.map"));
    // Tag Controls is replaced by a stub that only marks a tag as changed, so that its Save
    // Changes path still reloads the map.
    MainWindowFeatureDialogs().runTagControls = [](int32_t) { g_bTagChanged = true; };
    user.ExpectDialog("Project Travik")
        .Menu(ID_FILE_OPEN_MAPFILE)
        .Menu(ID_TOOLS_MAP_INFO)
        .SelectTreeItem(IDC_TAG_TREE, [](CTreeCtrl&) { return g_Tags[0].m_hItem1; })
        .Escape();
    user.AnswerFile("test.map");
    // Map Info saves a tag count of 65535, which the sound map's index cannot hold, and the reload
    // that follows reports it.
    user.ExpectDialog("Map Info").Type(IDC_MAPINFO_TAG_COUNT, "65535").Click(IDC_MAPINFO_SAVE).Escape();
    // Two reports follow: one after the Map Info save and one after Save Changes; the original
    // open of the sound map gave none.
    user.ExpectDialog("Message").Escape();
    user.ExpectDialog("Message").Escape();
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    const CString told = "The map 'test.map' is incomplete: its tag index runs past the end of the file, so the tag "
                         "tree may be partial.";
    EXPECT_EQ(Messages(), (std::vector<CString> {told, told}));
    EXPECT_EQ(g_IndexHeader.m_nTagCount, 65535);
    // The index is loaded three times: once for the open, once after Map Info, and once after Save
    // Changes.
    EXPECT_EQ(CountOf(ReadLog(), "Index load starts."), 3u);
}

} // namespace
