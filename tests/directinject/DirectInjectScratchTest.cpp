// What Direct inject relies on beside the open map: a second map still as
// it was loaded, and a scratch folder that is the editor's own at each use,
// made anew where it went, never one another user left, and gone when the
// editor is ended by a signal.
#include "tests/support/DirectInjectFixture.h"

#include "directinject/DirectInject.h"
#include "map/FloatText.h"
#include "map/MapFiles.h"
#include "platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace travik::test;

namespace {

using Texts = std::vector<CString>;
namespace fs = std::filesystem;

const char* const kDone = "Direct inject completed successfully.";

std::string NoFolderText(const std::string& why)
{
    return "The editor could not make its scratch folder: " + why +
           ". Direct inject needs it for its scratch file \"Temp.data\" and injects nothing until the folder can be "
           "made.";
}

class DirectInjectScratch : public DirectInjectTest {
protected:
    void SetUp() override
    {
        DirectInjectTest::SetUp();
        MapBuilder open = MapBuilder::Xbox();
        open.AddTag("weap", "target").Meta(std::string(0x40, '\x78'));
        open.AddTag("obje", "end");
        OpenMap(open);
        MapBuilder second = MapBuilder::Pc();
        second.AddTag("weap", "source").MetaSize(0x40).Bytes(8, "ABCD");
        second.AddTag("obje", "end");
        second.Write("second.map");
        m_before = MapNow();
    }

    void TearDown() override
    {
        if (m_hadTmpDir) setenv("TMPDIR", m_tmpDir.c_str(), 1);
        else unsetenv("TMPDIR");
        DirectInjectTest::TearDown();
    }

    std::string MapNow() { return ReadFileBytes(PathOf("open.map")); }
    static fs::path Folder() { return fs::path(ScratchFilePath("Temp.data").Bytes()).parent_path(); }

    // Tag 0 of the loaded second map into tag 0 of the open map, without
    // the dialog.
    Texts InjectDirectly()
    {
        Texts told;
        DirectInjectTag(0, 0, [&](const CString& text) { told.push_back(text); });
        return told;
    }

    std::string m_before;
    const bool m_hadTmpDir = std::getenv("TMPDIR") != nullptr;
    const std::string m_tmpDir = m_hadTmpDir ? std::getenv("TMPDIR") : "";
};

TEST_F(DirectInjectScratch, ASecondMapChangedSinceItWasLoadedIsNotRead)
{
    g_strInputMapFileName = "second.map";
    OpenInputMapFile();
    LoadInputMap(nullptr);
    WaitPastChangeTime(PathOf("second.map"));
    std::string changed = ReadFileBytes(PathOf("second.map"));
    changed[changed.size() - 1] = static_cast<char>(changed.back() ^ 0x78);
    WriteFileBytes(PathOf("second.map"), changed);
    EXPECT_EQ(InjectDirectly(), (Texts {"The second map 'second.map' was changed, replaced or deleted by another program "
                                        "since the editor loaded it. Nothing was injected. Close it and open it again."}));
    EXPECT_EQ(MapNow(), m_before);

    // Opened again, it is read as it now stands.
    CloseInputMapFile();
    OpenInputMapFile();
    LoadInputMap(nullptr);
    EXPECT_EQ(InjectDirectly(), (Texts {kDone}));
}

// Removed while the editor runs, or found to be another's: a new private
// folder is made and the inject goes on there. A folder that is not the
// editor's own keeps what it holds, and a link named "Temp.data" is never
// written through, in another's folder or in the editor's own.
TEST_F(DirectInjectScratch, OnlyAFolderOfTheEditorsOwnIsWrittenIn)
{
    const fs::path first = Folder();
    fs::remove_all(first);
    EXPECT_EQ(InjectThroughDialog(0, 0, 1), (Texts {kDone}));
    const fs::path made = Folder();
    EXPECT_NE(made, first);
    EXPECT_TRUE(fs::exists(made / "Temp.data"));
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);

    WriteFileBytes(PathOf("victim"), "the victim's bytes");
    fs::create_directory(PathOf("elsewhere"));
    struct Case {
        const char* what;
        std::function<bool(const fs::path&)> make; // false: cannot be made here
    };
    const Case cases[] = {
        {"a folder open to everyone",
         [](const fs::path& at) { return fs::create_directory(at) && ::chmod(at.c_str(), 0777) == 0; }},
        {"a folder open to the group",
         [](const fs::path& at) { return fs::create_directory(at) && ::chmod(at.c_str(), 0750) == 0; }},
        {"another user's folder",
         [](const fs::path& at) {
             return fs::create_directory(at) && ::chmod(at.c_str(), 0700) == 0 && ::chown(at.c_str(), 65534, 65534) == 0;
         }},
        {"a link to a folder",
         [this](const fs::path& at) {
             fs::create_directory_symlink(PathOf("elsewhere"), at);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = Folder();
        fs::remove_all(folder);
        if (!c.make(folder)) {
            fs::remove_all(folder);
            continue; // a foreign owner needs root
        }
        const fs::path link = fs::is_symlink(folder) ? PathOf("elsewhere/Temp.data") : folder / "Temp.data";
        fs::create_symlink(PathOf("victim"), link);
        EXPECT_EQ(InjectThroughDialog(0, 0, 1), (Texts {kDone}));
        EXPECT_NE(Folder(), folder);
        EXPECT_EQ(ReadFileBytes(PathOf("victim")), "the victim's bytes");
        EXPECT_TRUE(fs::is_symlink(link));
        fs::remove(link);
        fs::remove_all(folder);
    }

    // A link in the editor's own folder.
    const std::string scratch = (Folder() / "Temp.data").string();
    fs::remove(scratch);
    fs::create_symlink(PathOf("victim"), scratch);
    const std::string map = MapNow();
    EXPECT_EQ(InjectThroughDialog(0, 0, 1),
              (Texts {"The data file '" + scratch + "' could not be emptied or opened. Nothing was injected."}));
    EXPECT_EQ(ReadFileBytes(PathOf("victim")), "the victim's bytes");
    EXPECT_EQ(MapNow(), map);
    EXPECT_EQ(user.Problems(), "");
}

// With no folder to be had the user is told, the map keeps its bytes, and
// no scratch file goes to the current folder instead.
TEST_F(DirectInjectScratch, WithoutAScratchFolderNoScratchFileLandsAnywhere)
{
    const auto noScratchFileHere = [this]() {
        for (const char* name : {"Temp.data", "Temp.meta", "temp.txt"})
            if (fs::exists(name) || fs::exists(PathOf(name))) return false;
        return true;
    };
    WriteFileBytes(PathOf("a file"), "");
    RemoveScratchFolder();
    const struct {
        fs::path tmpDir;
        std::string why;
    } cases[] = {
        {PathOf("missing"), "no temporary folder was found (No such file or directory)"},
        {PathOf("a file"), "no temporary folder was found (Not a directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpDir);
        setenv("TMPDIR", c.tmpDir.c_str(), 1);
        EXPECT_EQ(InjectThroughDialog(0, 0, 1), (Texts {CString(NoFolderText(c.why))}));
        EXPECT_EQ(FloatToText(0.5f), "");
        EXPECT_EQ(MapNow(), m_before);
        EXPECT_TRUE(noScratchFileHere());
    }

    // A read-only temporary folder, in a child with a mount of its own.
    fs::create_directory(PathOf("readonly"));
    const std::string readOnly = PathOf("readonly").string();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("travik-readonly", readOnly.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0)
            ::_exit(77);
        setenv("TMPDIR", readOnly.c_str(), 1);
        const Texts told = InjectDirectly();
        const Texts expected {
            CString(NoFolderText("the folder could not be made in '" + readOnly + "' (Read-only file system)"))};
        const bool right = told == expected && MapNow() == m_before && noScratchFileHere();
        ::umount(readOnly.c_str());
        ::_exit(right ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no read-only file system: this machine does not let the test mount";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DirectInjectScratch, AnEndingSignalRemovesTheScratchFolder)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        if (current.sa_handler == SIG_IGN) continue; // ignored where the tests run: it ends nothing
        // The child makes a folder of its own.
        RemoveScratchFolder();
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(channel[0]);
            // Every scratch file there is.
            FloatToText(0.5f);
            for (const char* name : {"Temp.data", "temp.txt"}) WriteFileBytes(ScratchFilePath(name).Bytes(), "x");
            const std::string folder = Folder().string();
            const bool written = fs::exists(folder + "/Temp.meta") && fs::exists(folder + "/temp.txt");
            if (!written || ::write(channel[1], folder.data(), folder.size()) != static_cast<ssize_t>(folder.size()))
                ::_exit(3);
            ::close(channel[1]);
            ::raise(signal);
            ::_exit(4);
        }
        ::close(channel[1]);
        std::string folder;
        char buffer[512];
        for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
            folder.append(buffer, static_cast<size_t>(got));
        ::close(channel[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        ASSERT_FALSE(folder.empty());
        EXPECT_FALSE(fs::exists(folder)) << folder;
    }
}

} // namespace
