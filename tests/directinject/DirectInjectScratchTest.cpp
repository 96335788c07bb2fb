// Direct inject reads a second map only as it was loaded, and writes its
// scratch file only in a folder of the editor's own.
#include "tests/support/DirectInjectFixture.h"

#include "directinject/DirectInject.h"
#include "map/FloatText.h"
#include "map/MapFiles.h"
#include "messagebox/FailureReports.h"
#include "platform/FileReplacement.h"
#include "platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace travik::test;

namespace {

namespace fs = std::filesystem;
using Texts = std::vector<CString>;
// The single text a successful Direct inject reports; tests compare the whole list of reported
// texts with it.
const Texts kDone {"Direct inject completed successfully."};

// Every test starts with an Xbox map open and a PC second map loaded from "second.map". TearDown
// puts back the TMPDIR the process started with, since several tests change it.
class DirectInjectScratch : public DirectInjectTest {
protected:
    void SetUp() override
    {
        DirectInjectTest::SetUp();
        MapBuilder open = MapBuilder::Xbox();
        // The target's meta is 0x40 bytes of one value, the same size the source below declares.
        open.AddTag("weap", "target").Meta(std::string(0x40, '\x78'));
        open.AddTag("obje", "end");
        OpenMap(open);
        MapBuilder second = MapBuilder::Pc();
        second.AddTag("weap", "source").MetaSize(0x40).Bytes(8, "ABCD");
        second.AddTag("obje", "end");
        OpenBuiltInputMap(second, "second.map");
        LoadInputMap(nullptr);
        // A snapshot of the open map taken after loading, so a test can prove that a refused
        // inject wrote no byte.
        m_before = MapNow();
    }
    void TearDown() override
    {
        // TMPDIR is unset first, so a value a test set is not left behind when the process had
        // none.
        unsetenv("TMPDIR");
        if (!m_tmpDir.empty()) setenv("TMPDIR", m_tmpDir.c_str(), 1);
        DirectInjectTest::TearDown();
    }

    std::string MapNow() { return ReadFileBytes(PathOf("open.map")); }
    // The folder is taken from the path the editor gives for "Temp.data", so it follows the editor
    // whenever it moves to a new scratch folder.
    static fs::path Folder() { return fs::path(ScratchFilePath("Temp.data").Bytes()).parent_path(); }
    // Injects with both indexes 0 and gathers every text it reports, in order.
    static Texts Inject()
    {
        Texts told;
        DirectInjectTag(0, 0, [&](const CString& text) { told.push_back(text); });
        return told;
    }

    std::string m_before;
    // Read when the fixture is built, before any test changes TMPDIR, so TearDown can restore it.
    const std::string m_tmpDir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
};

TEST_F(DirectInjectScratch, ASecondMapChangedSinceItWasLoadedIsNotRead)
{
    // The rewrite must come after the time the editor recorded when it loaded the second map, so
    // that the file shows as changed.
    WaitPastChangeTime(PathOf("second.map"));
    WriteFileBytes(PathOf("second.map"), ReadFileBytes(PathOf("second.map")) + "\x78");
    EXPECT_EQ(Inject(), (Texts {"The second map 'second.map' was changed, replaced or deleted by another program since "
                                "the editor loaded it. Nothing was injected. Close it and open it again."}));
    EXPECT_EQ(MapNow(), m_before);
    // Closing, reopening and reloading the second map makes the editor record it afresh, and the
    // same inject then succeeds.
    CloseInputMapFile();
    OpenInputMapFile();
    LoadInputMap(nullptr);
    EXPECT_EQ(Inject(), kDone);
}

// The open map rewritten by another program while the user reads a message
// told before the write takes no byte.
TEST_F(DirectInjectScratch, AMapChangedWhileAMessageIsShownTakesNoWrite)
{
    // The first tag's name holds '|' and CR LF, and the source's id reference at 0x20 names that
    // tag. The expected message says such a name cannot be read back, so the inject reports it
    // before writing.
    MapBuilder second = MapBuilder::Pc();
    second.AddTag("obje", "a|b|\r\nz");
    second.AddTag("weap", "source").MetaSize(0x40).IdRef(0x20, 0);
    second.AddTag("obje", "end");
    CloseInputMapFile();
    OpenBuiltInputMap(second, "second.map");
    LoadInputMap(nullptr);
    // The copy differs from the snapshot only in its last byte, so the other program's bytes can
    // be told from the editor's.
    std::string restored = m_before;
    restored.back() = '\x01';
    Texts told;
    // The callback rewrites the open map only while the first message is shown, as if another
    // program wrote while the user read it.
    DirectInjectTag(1, 0, [&](const CString& text) {
        if (told.empty()) {
            WaitPastChangeTime(PathOf("open.map"));
            WriteFileBytes(PathOf("open.map"), restored);
        }
        told.push_back(text);
    });
    EXPECT_EQ(told, (Texts {"1 reference of the source tag was not re-pointed: the name or class of the tag it names "
                            "cannot be read back from the data file.",
                            "The map file 'open.map' was changed by another program since the editor loaded it. "
                            "Nothing was written. Close the map and open it again."}));
    // The map holds exactly what the other program wrote: the inject saw the change and wrote
    // nothing over it.
    EXPECT_TRUE(MapNow() == restored);
}

// Removed, or found to be not the editor's alone: a new private folder is
// made and the old one keeps what it holds. A link named "Temp.data" is
// never written through, in another's folder or in the editor's own.
TEST_F(DirectInjectScratch, OnlyAFolderOfTheEditorsOwnIsWrittenIn)
{
    WriteFileBytes(PathOf("victim"), "kept");
    fs::create_directory(PathOf("elsewhere"));
    fs::permissions(PathOf("elsewhere"), fs::perms::owner_all); // the user's alone, but reached by a link
    // Each maker puts something at the scratch folder's path after it has been removed; false
    // means that case could not be set up and is skipped.
    const auto removed = [](const fs::path&) { return true; };
    const auto openToAll = [](const fs::path& at) { return fs::create_directory(at) && !::chmod(at.c_str(), 0777); };
    // Changing the owner needs root, so without it the chown fails and this case is skipped.
    const auto anotherUsers = [](const fs::path& at) {
        return fs::create_directory(at) && !::chmod(at.c_str(), 0700) && !::chown(at.c_str(), 65534, 0);
    };
    // The scratch path becomes a link to a folder the user owns, so the trap link goes inside the
    // linked-to folder.
    const auto linkToAFolder = [this](const fs::path& at) {
        fs::create_directory_symlink(PathOf("elsewhere"), at);
        return true;
    };
    using Make = std::function<bool(const fs::path&)>;
    for (const Make& make : {Make(removed), Make(openToAll), Make(anotherUsers), Make(linkToAFolder)}) {
        const fs::path folder = Folder();
        fs::remove_all(folder);
        if (!make(folder)) continue; // a foreign owner needs root
        const fs::path link = fs::is_symlink(folder) ? PathOf("elsewhere/Temp.data") : folder / "Temp.data";
        // A trap link named "Temp.data" is placed in every case but the removed one, where no
        // folder exists.
        if (fs::exists(folder)) fs::create_symlink(PathOf("victim"), link);
        EXPECT_EQ(Inject(), kDone) << folder;
        // The editor must have moved to a new folder, open to its owner alone.
        EXPECT_NE(Folder(), folder);
        EXPECT_EQ(fs::status(Folder()).permissions() & fs::perms::all, fs::perms::owner_all);
        // The removed case leaves neither a folder nor a link; the other cases keep their folder
        // with its link still in place.
        EXPECT_EQ(fs::exists(folder), fs::is_symlink(link)) << "the foreign folder keeps its link";
        fs::remove(link);
        fs::remove_all(folder);
    }
    EXPECT_EQ(ReadFileBytes(PathOf("victim")), "kept");

    // Now the trap is in the editor's own new folder, and the inject must refuse to write through
    // it.
    const fs::path link = Folder() / "Temp.data";
    fs::remove(link);
    fs::create_symlink(PathOf("victim"), link);
    const std::string map = MapNow();
    EXPECT_EQ(Inject(),
              (Texts {"The data file '" + link.string() + "' could not be emptied or opened. Nothing was injected."}));
    EXPECT_EQ(ReadFileBytes(PathOf("victim")), "kept");
    EXPECT_EQ(MapNow(), map);
}

// No folder can be made: the user is told, the map keeps its bytes, and
// no scratch file goes to the current folder instead.
TEST_F(DirectInjectScratch, WithoutAScratchFolderNoScratchFileLandsAnywhere)
{
    // Builds the single message expected when the scratch folder cannot be made, with the reason
    // filled in.
    const auto told = [](const std::string& why) {
        return Texts {CString("The editor could not make its scratch folder: " + why +
                              ". Until it can be made, Direct inject, which needs it for its scratch file "
                              "\"Temp.data\", injects nothing, and a file that must be written in place (one with a "
                              "second name or another owner) is not saved.")};
    };
    // Forces the next use to make the folder again, under the TMPDIR set below.
    RemoveScratchFolder();
    WriteFileBytes(PathOf("a file"), "");
    setenv("TMPDIR", PathOf("missing").c_str(), 1);
    EXPECT_EQ(Inject(), told("no temporary folder was found (No such file or directory)"));
    setenv("TMPDIR", PathOf("a file").c_str(), 1);
    EXPECT_EQ(Inject(), told("no temporary folder was found (Not a directory)"));
    // FloatToText needs the same folder, so it yields an empty text here.
    EXPECT_EQ(FloatToText(0.5f), "");
    // Nor the copy of the older bytes of a file only written in place.
    WriteFileBytes(PathOf("kept"), "older");
    // A second hard link makes "kept" a file that must be written in place, which needs a copy of
    // its older bytes in the scratch folder.
    fs::create_hard_link(PathOf("kept"), PathOf("kept2"));
    CFileStream stream;
    CFileReplacement inPlace;
    EXPECT_FALSE(inPlace.Begin(stream, "kept", CFileStream::kWriteBinaryNew));
    EXPECT_EQ(ReplacementFailureText("file", inPlace).Bytes(),
              "The file 'kept' was not written: no copy of its older bytes could be kept (no scratch folder: no "
              "temporary folder was found (Not a directory)).");
    EXPECT_EQ(ReadFileBytes(PathOf("kept")), "older");
    // Neither scratch file fell back to the current folder.
    EXPECT_FALSE(fs::exists(PathOf("Temp.data")) || fs::exists(PathOf("Temp.meta")));
    EXPECT_EQ(MapNow(), m_before);

    // A temporary folder that is read-only, or has no room for one more
    // folder: a file system of its own, mounted in a child.
    const std::string small = PathOf("small").string();
    fs::create_directory(small);
    // The mounts are made in a forked child with its own mount namespace, so the parent's mounts
    // are untouched. Exit code 77 tells the parent that setup was not possible, and the parent
    // then skips.
    const pid_t child = ::fork();
    if (child == 0) {
        // Marking every mount private after unshare keeps the tmpfs mounts below from spreading
        // back to the parent's namespace.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(77);
        setenv("TMPDIR", small.c_str(), 1);
        int bad = 0;
        // One tmpfs is read-only; the other allows one inode, so no folder can be made inside it.
        const struct {
            unsigned long flags;
            const char* options;
            const char* error;
        } systems[] = {{MS_RDONLY, "size=8k", "Read-only file system"},
                       {0, "size=8k,nr_inodes=1", "No space left on device"}};
        for (const auto& system : systems) {
            if (::mount("travik-small", small.c_str(), "tmpfs", system.flags, system.options) != 0) ::_exit(77);
            RemoveScratchFolder();
            // Each mismatch or stray file adds one to the exit status, which is how the child's
            // results reach the parent; 0 means every check passed.
            if (Inject() != told("the folder could not be made in '" + small + "' (" + system.error + ")")) ++bad;
            if (fs::exists(PathOf("Temp.data")) || !fs::is_empty(small)) ++bad;
            ::umount(small.c_str());
        }
        ::_exit(bad);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "this machine does not let the test mount a small file system";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(MapNow(), m_before);
}

// Only a folder still the editor's own: one made anew under its name
// (here open to all) keeps what it holds.
TEST_F(DirectInjectScratch, AnEndingSignalRemovesTheScratchFolder)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        // An ignored signal would not end the child, so there is nothing to test for it.
        if (current.sa_handler == SIG_IGN) continue; // it ends nothing here
        for (const bool foreign : {false, true}) {
            // Removed in the parent so the child makes its own folder on first use.
            RemoveScratchFolder(); // the child makes a folder of its own
            int channel[2];
            ASSERT_EQ(::pipe(channel), 0);
            const pid_t child = ::fork();
            if (child == 0) {
                // This first scratch use makes the folder in the child.
                FloatToText(0.5f);
                const std::string folder = Folder().string();
                // The foreign case replaces the folder with one open to all, so it is no longer
                // the editor's alone.
                if (foreign) {
                    fs::remove_all(folder);
                    fs::create_directory(folder);
                    ::chmod(folder.c_str(), 0777);
                }
                for (const char* name : {"/Temp.data", "/temp.txt"}) WriteFileBytes(folder + name, "x");
                // The child sends the folder path before raising the signal; if that write falls
                // short it exits with 3 instead, which fails the signal check below.
                if (::write(channel[1], folder.data(), folder.size()) == static_cast<ssize_t>(folder.size()))
                    ::raise(signal);
                ::_exit(3);
            }
            ::close(channel[1]);
            // The buffer is zero-filled and the read stops one byte short, so the path is always
            // NUL-terminated.
            char folder[4096] = {};
            ASSERT_GT(::read(channel[0], folder, sizeof folder - 1), 0);
            ::close(channel[0]);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // The child must end by that same signal, not by a normal exit.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
            // The editor's own folder is gone with its files, while the foreign one is left with
            // "Temp.data" still in it.
            EXPECT_EQ(fs::exists(fs::path(folder) / "Temp.data"), foreign) << folder;
            EXPECT_EQ(fs::exists(folder), foreign) << folder;
            fs::remove_all(folder);
        }
    }
}

} // namespace
