// The editor never truncates or replaces a file it holds open, whatever
// name reaches it; files replaced whole keep their older version until the
// new one is complete on disk.
#include "map/MapFiles.h"
#include "map/MapState.h"
#include "platform/FileReplacement.h"
#include "platform/FileStream.h"
#include "platform/ScratchFolder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/fs.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {
using namespace travik::test;

// Awkward bytes: 0x78, zeros, 0xFF.
const std::string kMapBytes("head\x78\0\0\x78\xFFtail", 13);

class FileSafetyTest : public WorkDirTest {
protected:
    // Files in the working directory whose names start with a dot: the
    // temporaries a replacement leaves behind if it fails to clean up.
    std::vector<std::string> HiddenFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Dir()))
            if (entry.path().filename().string()[0] == '.') names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(FileSafetyTest, ATruncatingOpenOfAHeldFileIsRefusedUnderEveryName)
{
    WriteFileBytes(PathOf("m.map"), kMapBytes);
    std::filesystem::create_directory(PathOf("sub"));
    std::filesystem::create_hard_link(PathOf("m.map"), PathOf("link.dat"));
    std::filesystem::create_symlink(PathOf("m.map"), PathOf("sym.dat"));
    ASSERT_TRUE(g_MapFile.Open("m.map", CFileStream::kMapFile));
    for (const char* name : {"m.map", "./m.map", "sub/../m.map", "link.dat", "sym.dat"}) {
        SCOPED_TRACE(name);
        CFileStream writer;
        for (unsigned mode : {CFileStream::kScratchText, CFileStream::kWriteBinaryNew, CFileStream::kLogFile}) {
            EXPECT_FALSE(writer.Open(name, mode));
            // A scratch file is never opened through a link at all.
            if (mode == CFileStream::kScratchText && std::string(name) == "sym.dat") continue;
            EXPECT_EQ(writer.LastOpenFailure(), CFileStream::OpenFailure::HeldOpen);
            EXPECT_EQ(writer.HeldFileName(), "m.map");
        }
        CString held;
        EXPECT_TRUE(CFileStream::IsHeldOpen(name, &held));
        EXPECT_EQ(held, "m.map");
    }
    EXPECT_EQ(ReadFileBytes(PathOf("m.map")), kMapBytes);
    // Opens that keep the bytes may share it: the second map may be the map.
    CFileStream second;
    EXPECT_TRUE(second.Open("link.dat", CFileStream::kMapFile));
    EXPECT_TRUE(second.Close());
    // Once closed, the file is the user's again.
    EXPECT_TRUE(g_MapFile.Close());
    CFileStream writer;
    EXPECT_TRUE(writer.Open("link.dat", CFileStream::kWriteBinaryNew));
    EXPECT_EQ(ReadFileBytes(PathOf("m.map")), "");
}

// The log is written at its own position: a map that is the log would be
// overwritten by the next entry, so neither may be opened over the other.
TEST_F(FileSafetyTest, TheLogAndAMapNeverShareAFile)
{
    OpenTestLog();
    LogEntry("\tfirst\n");
    const std::string log = ReadFileBytes(PathOf("Log.txt"));
    std::filesystem::create_hard_link(PathOf("Log.txt"), PathOf("log.map"));
    for (const char* name : {"Log.txt", "log.map"}) {
        g_strMapFileName = name;
        OpenMapFile();
        EXPECT_FALSE(g_MapFile.IsOpen());
        EXPECT_EQ(MapOpenFailureMessage(name, g_MapFile),
                  CString("The map '") + name + "' could not be opened: it is open in the editor as 'Log.txt'.");
    }
    CloseAndReadLog();
    EXPECT_EQ(ReadFileBytes(PathOf("Log.txt")).substr(0, log.size()), log);

    // The other way round: a map open as "Log.txt" is never truncated.
    WriteFileBytes(PathOf("Log.txt"), kMapBytes);
    ASSERT_TRUE(g_MapFile.Open("./Log.txt", CFileStream::kMapFile));
    EXPECT_FALSE(g_LogFile.Open("Log.txt", CFileStream::kLogFile));
    EXPECT_EQ(ReadFileBytes(PathOf("Log.txt")), kMapBytes);
}

TEST_F(FileSafetyTest, TheScratchFolderIsPrivateAndApartFromTheMaps)
{
    const std::filesystem::path file(ScratchFilePath("Temp.data").Bytes());
    const std::filesystem::path folder = file.parent_path();
    EXPECT_EQ(file.filename(), "Temp.data");
    EXPECT_NE(folder, Dir());
    EXPECT_EQ(folder.parent_path(), std::filesystem::temp_directory_path());
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ScratchFilePath("temp.txt").Bytes(), (folder / "temp.txt").string());
    WriteFileBytes(file, "x");
    RemoveScratchFolder();
    EXPECT_FALSE(std::filesystem::exists(folder));
    const std::filesystem::path next(ScratchFilePath("Temp.data").Bytes());
    EXPECT_NE(next.parent_path(), folder);

    // A copy of older bytes the user was told of stays, with its folder;
    // the scratch files go.
    WriteFileBytes(next, "x");
    const std::filesystem::path copy = next.parent_path() / "older.map.AbC123";
    WriteFileBytes(copy, "older\x78");
    RemoveScratchFolder();
    EXPECT_FALSE(std::filesystem::exists(next));
    EXPECT_EQ(ReadFileBytes(copy), "older\x78");
    std::filesystem::remove_all(next.parent_path());
}

TEST_F(FileSafetyTest, AReplacementTakesThePlaceOfTheOlderFileOnlyWhenComplete)
{
    WriteFileBytes(PathOf("a"), "older a");
    ::chmod(PathOf("a").c_str(), 0640);
    CFileStream stream;
    CFileReplacement a;
    ASSERT_TRUE(a.Begin(stream, "a", CFileStream::kWriteBinaryNew));
    ASSERT_TRUE(stream.Write("new a"));
    EXPECT_EQ(ReadFileBytes(PathOf("a")), "older a");
    ASSERT_TRUE(a.Finish());
    EXPECT_EQ(ReadFileBytes(PathOf("a")), "older a");
    EXPECT_EQ(CommitReplacements({&a}), nullptr);
    EXPECT_EQ(ReadFileBytes(PathOf("a")), "new a");
    struct stat st {};
    ::stat(PathOf("a").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(HiddenFiles().empty());

    // Given up before the commit: the older file stays, no temporary.
    {
        CFileReplacement dropped;
        ASSERT_TRUE(dropped.Begin(stream, "a", CFileStream::kWriteBinaryNew));
        EXPECT_TRUE(stream.Write("lost"));
    }
    EXPECT_EQ(ReadFileBytes(PathOf("a")), "new a");
    EXPECT_TRUE(HiddenFiles().empty());

    // Through a symbolic link the file it names is replaced, the link kept.
    std::filesystem::create_symlink("a", PathOf("l"));
    CFileReplacement viaLink;
    ASSERT_TRUE(viaLink.Begin(stream, "l", CFileStream::kWriteBinaryNew));
    EXPECT_TRUE(stream.Write("via link"));
    ASSERT_TRUE(viaLink.Finish());
    EXPECT_EQ(CommitReplacements({&viaLink}), nullptr);
    EXPECT_TRUE(std::filesystem::is_symlink(PathOf("l")));
    EXPECT_EQ(ReadFileBytes(PathOf("a")), "via link");
}

// Two files replaced together: when the second cannot take its place, the
// first gets its older file back.
TEST_F(FileSafetyTest, AFailedSecondRenamePutsTheFirstFileBack)
{
    WriteFileBytes(PathOf("p"), "older p");
    CFileStream one, two;
    CFileReplacement p, q;
    ASSERT_TRUE(p.Begin(one, "p", CFileStream::kWriteBinaryNew));
    ASSERT_TRUE(q.Begin(two, "q", CFileStream::kWriteBinaryNew));
    EXPECT_TRUE(one.Write("new p"));
    EXPECT_TRUE(two.Write("new q"));
    ASSERT_TRUE(p.Finish());
    ASSERT_TRUE(q.Finish());
    // A folder that appears in q's place makes its rename fail.
    std::filesystem::create_directory(PathOf("q"));
    WriteFileBytes(PathOf("q") / "inside", "x");
    EXPECT_EQ(CommitReplacements({&p, &q}), &q);
    EXPECT_EQ(q.LastFailure(), CFileReplacement::Failure::Replace);
    EXPECT_EQ(ReadFileBytes(PathOf("p")), "older p");
    EXPECT_TRUE(HiddenFiles().empty());

    // Where no hard link can be made the older file is moved aside, and
    // moved back when a later rename fails.
    std::filesystem::remove(PathOf("q") / "inside");
    std::filesystem::remove(PathOf("q"));
    CFileReplacement u, v;
    ASSERT_TRUE(u.Begin(one, "p", CFileStream::kWriteBinaryNew));
    ASSERT_TRUE(v.Begin(two, "q", CFileStream::kWriteBinaryNew));
    EXPECT_TRUE(one.Write("new p"));
    ASSERT_TRUE(u.Finish());
    ASSERT_TRUE(v.Finish());
    std::filesystem::create_directory(PathOf("q"));
    WriteFileBytes(PathOf("q") / "inside", "x");
    CFileStream::InjectFault({CFileStream::Fault::Op::Link, "p", 0, 0, EPERM});
    EXPECT_EQ(CommitReplacements({&u, &v}), &v);
    CFileStream::ClearFault();
    EXPECT_EQ(ReadFileBytes(PathOf("p")), "older p");
    EXPECT_TRUE(HiddenFiles().empty());
    // Its own rename failing, the moved-aside file is moved back.
    CFileReplacement lost;
    ASSERT_TRUE(lost.Begin(one, "p", CFileStream::kWriteBinaryNew));
    ASSERT_TRUE(lost.Finish());
    std::filesystem::remove(lost.TemporaryPath());
    CFileStream::InjectFault({CFileStream::Fault::Op::Link, "p", 0, 0, EPERM});
    EXPECT_EQ(CommitReplacements({&lost}), &lost);
    CFileStream::ClearFault();
    EXPECT_EQ(lost.ErrorText(), "No such file or directory");
    EXPECT_EQ(ReadFileBytes(PathOf("p")), "older p");
    EXPECT_TRUE(HiddenFiles().empty());
    // With nothing failing after it, the moved-aside file gives way to the new one.
    std::filesystem::remove(PathOf("q") / "inside");
    std::filesystem::remove(PathOf("q"));
    CFileReplacement w;
    ASSERT_TRUE(w.Begin(one, "p", CFileStream::kWriteBinaryNew));
    EXPECT_TRUE(one.Write("newer p"));
    ASSERT_TRUE(w.Finish());
    CFileStream::InjectFault({CFileStream::Fault::Op::Link, "p", 0, 0, EPERM});
    EXPECT_EQ(CommitReplacements({&w}), nullptr);
    CFileStream::ClearFault();
    EXPECT_EQ(ReadFileBytes(PathOf("p")), "newer p");
    EXPECT_TRUE(HiddenFiles().empty());

    // A file that was not there before is taken away again.
    std::filesystem::remove(PathOf("p"));
    CFileReplacement r, s;
    ASSERT_TRUE(r.Begin(one, "p", CFileStream::kWriteBinaryNew));
    ASSERT_TRUE(s.Begin(two, "r", CFileStream::kWriteBinaryNew));
    ASSERT_TRUE(r.Finish());
    ASSERT_TRUE(s.Finish());
    std::filesystem::create_directory(PathOf("r"));
    WriteFileBytes(PathOf("r") / "inside", "x");
    EXPECT_EQ(CommitReplacements({&r, &s}), &s);
    EXPECT_FALSE(std::filesystem::exists(PathOf("p")));
}

TEST_F(FileSafetyTest, AReplacementRefusesAHeldFileAFolderAndWritesADeviceInPlace)
{
    WriteFileBytes(PathOf("m.map"), kMapBytes);
    std::filesystem::create_hard_link(PathOf("m.map"), PathOf("alias"));
    ASSERT_TRUE(g_MapFile.Open("m.map", CFileStream::kMapFile));
    CFileStream stream;
    CFileReplacement held;
    EXPECT_FALSE(held.Begin(stream, "alias", CFileStream::kWriteBinaryNew));
    EXPECT_EQ(held.LastFailure(), CFileReplacement::Failure::HeldOpen);
    EXPECT_EQ(held.HeldFileName(), "m.map");
    EXPECT_EQ(HeldOpenText("alias", held.HeldFileName()), "The file 'alias' is open in the editor as 'm.map'.");

    // Held by the time of the commit: refused then, the older file kept.
    EXPECT_TRUE(g_MapFile.Close());
    CFileReplacement late;
    ASSERT_TRUE(late.Begin(stream, "alias", CFileStream::kWriteBinaryNew));
    EXPECT_TRUE(stream.Write("new"));
    ASSERT_TRUE(late.Finish());
    ASSERT_TRUE(g_MapFile.Open("m.map", CFileStream::kMapFile));
    EXPECT_EQ(CommitReplacements({&late}), &late);
    EXPECT_EQ(late.LastFailure(), CFileReplacement::Failure::HeldOpen);
    EXPECT_EQ(ReadFileBytes(PathOf("m.map")), kMapBytes);

    std::filesystem::create_directory(PathOf("dir"));
    CFileReplacement folder;
    EXPECT_FALSE(folder.Begin(stream, "dir", CFileStream::kWriteBinaryNew));
    EXPECT_EQ(folder.LastFailure(), CFileReplacement::Failure::Folder);

    // A device is written, never replaced by a file.
    if (std::filesystem::exists("/dev/full")) {
        CFileReplacement device;
        ASSERT_TRUE(device.Begin(stream, "/dev/full", CFileStream::kWriteBinaryNew));
        EXPECT_TRUE(stream.Write("x")) << "gathered: the flush in Finish meets the full device";
        EXPECT_FALSE(device.Finish());
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
    EXPECT_TRUE(HiddenFiles().empty());
}

// A file system that fills up: a child process limited to a few bytes a
// file writes the replacement, which fails; the older file stays whole.
TEST_F(FileSafetyTest, AWriteThatRunsOutOfRoomLeavesTheOlderFileWhole)
{
    const std::string older(300, '\x78');
    WriteFileBytes(PathOf("big"), older);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit {100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 0;
        {
            CFileStream stream;
            CFileReplacement big;
            if (!big.Begin(stream, "big", CFileStream::kWriteBinaryNew)) code = 2;
            else if (stream.Write(std::string(200, 'n')) && big.Finish()) code = 3;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileBytes(PathOf("big")), older);
    EXPECT_TRUE(HiddenFiles().empty());
}

// Runs body in a child process; its result is the child's exit status
// (the number of failed checks), 77 when the child could not set up.
int InChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// The copies of older bytes in the scratch folder.
int OlderCopies(const std::filesystem::path& scratch)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch))
        count += entry.path().filename().string().rfind("older.", 0) == 0;
    return count;
}

// Writes bytes through a replacement of name and commits it.
bool Replace(const char* name, const std::string& bytes, CFileReplacement& replacement)
{
    CFileStream stream;
    if (!replacement.Begin(stream, name, CFileStream::kWriteBinaryNew)) return false;
    static_cast<void>(stream.Write(bytes));
    return replacement.Finish() && CommitReplacements({&replacement}) == nullptr;
}

// What a rename would lose keeps the file written in place: a second name
// sees the new bytes, another user keeps the file; a file with one name
// of this user is renamed over with its extended attributes and ACL.
TEST_F(FileSafetyTest, ARenameNeverLosesANameAnOwnerOrAnAttribute)
{
    WriteFileBytes(PathOf("t"), kMapBytes);
    std::filesystem::create_hard_link(PathOf("t"), PathOf("t2"));
    CFileReplacement linked;
    const std::string newer("new\x78\0t", 6);
    ASSERT_TRUE(Replace("t", newer, linked));
    EXPECT_EQ(ReadFileBytes(PathOf("t2")), newer);
    EXPECT_TRUE(std::filesystem::equivalent(PathOf("t"), PathOf("t2")));

    WriteFileBytes(PathOf("other"), kMapBytes);
    ASSERT_EQ(::chown(PathOf("other").c_str(), 65534, 65534), 0);
    ::chmod(PathOf("other").c_str(), 0604);
    CFileReplacement other;
    ASSERT_TRUE(Replace("other", "new other", other));
    struct stat st {};
    ::stat(PathOf("other").c_str(), &st);
    EXPECT_EQ(ReadFileBytes(PathOf("other")), "new other");
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_TRUE(HiddenFiles().empty());

    WriteFileBytes(PathOf("x"), kMapBytes);
    const std::string value("\x78\0v", 3);
    if (::setxattr(PathOf("x").c_str(), "user.travik", value.data(), value.size(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no extended attributes: " << std::strerror(errno);
    // An ACL: version 2, then tag, permissions and id of each entry: owner
    // rw, user 65534 r, group r, mask r, other nothing.
    const std::string acl("\x02\0\0\0"
                          "\x01\0\x06\0\xFF\xFF\xFF\xFF"
                          "\x02\0\x04\0\xFE\xFF\0\0"
                          "\x04\0\x04\0\xFF\xFF\xFF\xFF"
                          "\x10\0\x04\0\xFF\xFF\xFF\xFF"
                          "\x20\0\0\0\xFF\xFF\xFF\xFF",
                          44);
    const bool withAcl = ::setxattr(PathOf("x").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    CFileReplacement attributed;
    ASSERT_TRUE(Replace("x", "new x", attributed));
    EXPECT_EQ(ReadFileBytes(PathOf("x")), "new x");
    char got[64] = {};
    EXPECT_EQ(::getxattr(PathOf("x").c_str(), "user.travik", got, sizeof got), 3);
    EXPECT_EQ(std::string(got, 3), value);
    if (withAcl) {
        char gotAcl[64] = {};
        const ssize_t size = ::getxattr(PathOf("x").c_str(), "system.posix_acl_access", gotAcl, sizeof gotAcl);
        EXPECT_EQ(std::string(gotAcl, static_cast<size_t>(std::max<ssize_t>(size, 0))), acl);
    }
    EXPECT_TRUE(HiddenFiles().empty());
}

// A folder that takes no new file (immutable, which holds for root too):
// a file in it is written in place; a new one is refused with the reason.
TEST_F(FileSafetyTest, AWritableFileInALockedFolderIsWrittenInPlace)
{
    std::filesystem::create_directory(PathOf("locked"));
    WriteFileBytes(PathOf("locked/f"), kMapBytes);
    const int fd = ::open(PathOf("locked").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 ||
        (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
        ::close(fd);
        GTEST_SKIP() << "the folder cannot be locked here: " << std::strerror(errno);
    }
    CFileReplacement inPlace, fresh;
    const bool replaced = Replace("locked/f", "new f", inPlace);
    const bool made = Replace("locked/g", "new g", fresh);
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(ReadFileBytes(PathOf("locked/f")), "new f");
    EXPECT_FALSE(made);
    EXPECT_EQ(fresh.LastFailure(), CFileReplacement::Failure::Create);
    EXPECT_EQ(fresh.ErrorText(), "Operation not permitted");
}

// A write in place that fails at any byte, or whose sync or close fails,
// puts the older bytes back, seen under both names; a failure to put them
// back names a copy that outlives the editor.
TEST_F(FileSafetyTest, AFailedWriteInPlacePutsTheOlderBytesBack)
{
    using Op = CFileStream::Fault::Op;
    const std::string older = kMapBytes + std::string(30, '\x78'), newer(100, 'n');
    WriteFileBytes(PathOf("t"), older);
    std::filesystem::create_hard_link(PathOf("t"), PathOf("t2"));
    const std::filesystem::path scratch = std::filesystem::path(ScratchFilePath("x").Bytes()).parent_path();
    for (int64_t k = 0; k <= static_cast<int64_t>(newer.size()); ++k) {
        const CFileStream::Fault faults[] = {{Op::Write, "t", k, 0, ENOSPC}, {Op::Close, "t", 0, 0, EIO}};
        for (const CFileStream::Fault& fault : faults) {
            if (fault.op == Op::Close && k > 0) continue;
            SCOPED_TRACE(k);
            CFileReplacement t;
            CFileStream::InjectFault(fault);
            const bool replaced = Replace("t", newer, t);
            CFileStream::ClearFault();
            EXPECT_EQ(replaced, k == static_cast<int64_t>(newer.size()) && fault.op == Op::Write);
            if (replaced) break;
            EXPECT_EQ(t.LastFailure(), CFileReplacement::Failure::Write);
            EXPECT_EQ(t.ErrorText(), fault.op == Op::Write ? "No space left on device" : "Input/output error");
            EXPECT_EQ(t.OlderCopy(), "");
            EXPECT_EQ(ReadFileBytes(PathOf("t2")), older);
            EXPECT_EQ(OlderCopies(scratch), 0);
        }
    }
    EXPECT_EQ(ReadFileBytes(PathOf("t")), newer);

    // A write that fills a block fails at once; the reason survives what the
    // caller does between it and Finish.
    WriteFileBytes(PathOf("t"), older);
    {
        CFileStream stream;
        CFileReplacement big;
        ASSERT_TRUE(big.Begin(stream, "t", CFileStream::kWriteBinaryNew));
        CFileStream::InjectFault({Op::Write, "t", 0, 0, ENOSPC});
        EXPECT_FALSE(stream.Write(std::string(CFileStream::kWriteBlock, 'b')));
        CFileStream::ClearFault();
        EXPECT_NE(::close(-1), 0); // errno is EBADF now
        EXPECT_FALSE(big.Finish());
        EXPECT_EQ(big.ErrorText(), "No space left on device");
        EXPECT_EQ(ReadFileBytes(PathOf("t2")), older);
    }

    // Given up before the commit, or refused by a sync of any kind.
    WriteFileBytes(PathOf("t"), older);
    {
        CFileStream stream;
        CFileReplacement dropped;
        ASSERT_TRUE(dropped.Begin(stream, "t", CFileStream::kWriteBinaryNew));
        ASSERT_TRUE(dropped.InPlace());
        ASSERT_TRUE(stream.Write(newer));
    }
    EXPECT_EQ(ReadFileBytes(PathOf("t2")), older);
    CFileReplacement unsynced;
    CFileStream::InjectFault({Op::Sync, "t", 0, 0, EROFS});
    EXPECT_FALSE(Replace("t", newer, unsynced));
    CFileStream::ClearFault();
    EXPECT_EQ(unsynced.ErrorText(), "Read-only file system");
    // The older bytes were written back, but their sync failed too.
    ASSERT_NE(unsynced.OlderCopy(), "");
    const std::filesystem::path copy(unsynced.OlderCopy());
    EXPECT_EQ(ReadFileBytes(copy), older);
    EXPECT_EQ(copy.parent_path(), scratch.parent_path());
    std::filesystem::remove(copy);
    EXPECT_EQ(OlderCopies(scratch), 0);
}

// The answer of a sync meets the stream's handling whether the system or
// the seam gives it: only a device or a pipe may say it keeps nothing.
TEST_F(FileSafetyTest, ASyncTheSystemRefusesIsAFailureButForADeviceOrAPipe)
{
    using Op = CFileStream::Fault::Op;
    ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
    const int reader = ::open(PathOf("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    CFileStream file, pipe, null;
    ASSERT_TRUE(file.Open("file", CFileStream::kWriteBinaryNew));
    ASSERT_TRUE(pipe.Open("pipe", CFileStream::modeWrite));
    ASSERT_TRUE(null.Open("/dev/null", CFileStream::modeWrite));
    EXPECT_TRUE(file.Sync());
    EXPECT_TRUE(pipe.Sync()); // the system's own EINVAL
    EXPECT_TRUE(null.Sync());
    for (const int error : {EIO, EROFS, EINVAL, ENOSPC}) {
        SCOPED_TRACE(error);
        CFileStream::InjectFault({Op::Sync, "", 0, 0, error});
        EXPECT_FALSE(file.Sync());
        EXPECT_EQ(errno, error);
        EXPECT_EQ(pipe.Sync(), error == EROFS || error == EINVAL);
        CFileStream::ClearFault();
    }
    ::close(reader);

    // The folder's sync after a rename: the target is replaced, and the
    // failure is told.
    const std::string folder = Dir().filename().string();
    CFileReplacement renamed;
    CFileStream::InjectFault({Op::Sync, folder, 0, 0, EIO});
    EXPECT_FALSE(Replace("r", "new r", renamed));
    CFileStream::ClearFault();
    EXPECT_EQ(renamed.LastFailure(), CFileReplacement::Failure::FolderSync);
    EXPECT_EQ(renamed.ErrorText(), "Input/output error");
    EXPECT_EQ(ReadFileBytes(PathOf("r")), "new r");
    EXPECT_TRUE(HiddenFiles().empty());
}

// An older file that no second name can be given (a full small file
// system) refuses the pair before anything is renamed, since a later
// failure could not put it back.
TEST_F(FileSafetyTest, APairWhoseOlderFileCannotBeKeptIsRefusedBeforeAnyRename)
{
    std::filesystem::create_directory(PathOf("small"));
    const std::string small = PathOf("small").string();
    const int failed = InChild([&small] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("travik-small", small.c_str(), "tmpfs", 0, "size=64k,nr_inodes=32") != 0)
            return 77;
        if (::chdir(small.c_str()) != 0) return 78;
        WriteFileBytes("p", kMapBytes);
        CFileStream one, two;
        CFileReplacement p, q;
        if (!p.Begin(one, "p", CFileStream::kWriteBinaryNew) || !q.Begin(two, "q", CFileStream::kWriteBinaryNew))
            return 79;
        static_cast<void>(one.Write("new p"));
        if (!p.Finish() || !q.Finish()) return 80;
        // q's rename will fail; then every inode is taken.
        std::filesystem::create_directory("q");
        WriteFileBytes("q/inside", "x");
        for (int i = 0; i < 64; ++i) {
            const int fd = ::open(("fill" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0600);
            if (fd < 0) break;
            ::close(fd);
        }
        int bad = 0;
        bad += CommitReplacements({&p, &q}) != &p;
        bad += p.LastFailure() != CFileReplacement::Failure::Replace;
        bad += p.ErrorText() != "no copy of its older file could be kept: No space left on device";
        bad += ReadFileBytes("p") != kMapBytes;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            bad += entry.path().filename().string()[0] == '.';
        ::chdir("/");
        ::umount(small.c_str());
        return bad;
    });
    if (failed == 77) GTEST_SKIP() << "no small file system: this machine does not let the test mount a tmpfs";
    EXPECT_EQ(failed, 0);
}

TEST_F(FileSafetyTest, ALogThatCannotBeWrittenIsReportedOnce)
{
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    static std::vector<std::string> reports;
    reports.clear();
    SetLogFailureReporter([](const CString& text) { reports.push_back(text.Bytes()); });
    ASSERT_TRUE(g_LogFile.Open("/dev/full", CFileStream::kLogFile));
    LogEntry("\tone\n");
    LogEntry("\ttwo\n");
    SetLogFailureReporter(nullptr);
    EXPECT_EQ(reports, std::vector<std::string> {
                           "The log file 'Log.txt' could not be written. The editor goes on without a complete log."});
}

} // namespace
