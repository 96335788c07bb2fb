#include "platform/ScratchFolder.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
std::string g_folder;
std::string g_failure;
pid_t g_owner = 0;
bool g_atExitSet = false;
bool g_signalsSet = false;

// What a signal handler removes, laid out before any signal can come: the
// scratch files the editor writes, then the folder. A handler may only
// unlink and rmdir fixed paths.
const char* const kScratchFileNames[] = {"Temp.meta", "Temp.data", "temp.txt"};
constexpr int kSignalPaths = sizeof kScratchFileNames / sizeof kScratchFileNames[0] + 1;
char g_signalPaths[kSignalPaths][PATH_MAX];
volatile sig_atomic_t g_signalPathsSet = 0;
volatile pid_t g_signalOwner = 0;
const int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// A folder the editor may write in: a folder itself (not a link to one),
// the user's, closed to everyone else. Anything else at that path may hold
// another user's links or take their files. Safe in a signal handler.
bool IsOwnFolder(const char* path)
{
    struct stat st {};
    return ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

void RemoveOnSignal(int signal)
{
    const int savedErrno = errno;
    // A folder made anew under the name since the last use is another's.
    if (g_signalPathsSet && ::getpid() == g_signalOwner && IsOwnFolder(g_signalPaths[kSignalPaths - 1])) {
        for (int i = 0; i + 1 < kSignalPaths; ++i) ::unlink(g_signalPaths[i]);
        ::rmdir(g_signalPaths[kSignalPaths - 1]);
    }
    errno = savedErrno;
    // The handler was reset to the default on entry: the signal, blocked
    // until this returns, then ends the process as it would have.
    ::raise(signal);
}

// The signals blocked while the paths change, so a handler never sees
// them half written.
class EndingSignalsBlocked {
public:
    EndingSignalsBlocked()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kEndingSignals) sigaddset(&set, signal);
        sigprocmask(SIG_BLOCK, &set, &m_previous);
    }
    ~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &m_previous, nullptr); }
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

private:
    sigset_t m_previous;
};

void SetSignalPaths()
{
    EndingSignalsBlocked blocked;
    g_signalPathsSet = 0;
    if (g_folder.size() + 16 >= PATH_MAX) return;
    for (int i = 0; i + 1 < kSignalPaths; ++i)
        std::snprintf(g_signalPaths[i], PATH_MAX, "%s/%s", g_folder.c_str(), kScratchFileNames[i]);
    std::snprintf(g_signalPaths[kSignalPaths - 1], PATH_MAX, "%s", g_folder.c_str());
    g_signalOwner = g_owner;
    g_signalPathsSet = 1;
}

void ClearSignalPaths()
{
    EndingSignalsBlocked blocked;
    g_signalPathsSet = 0;
}

// Only where the signal would end the process: an ignored signal or one
// with a handler of its own is left as it is.
void SetSignalHandlers()
{
    for (int signal : kEndingSignals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = &RemoveOnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = static_cast<int>(SA_RESETHAND);
        ::sigaction(signal, &action, nullptr);
    }
}

void RemoveAtExit()
{
    // A forked child ends without taking its parent's folder with it.
    if (g_owner == ::getpid()) RemoveScratchFolder();
}

// The folder is no longer trusted: it is left as it stands, whatever it
// holds, and a new one is made at the next use.
void ForgetFolder()
{
    ClearSignalPaths();
    g_folder.clear();
}
} // namespace

bool MakeScratchFolder()
{
    if (!g_folder.empty()) {
        if (IsOwnFolder(g_folder.c_str())) return true;
        ForgetFolder();
    }
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        g_failure = "no temporary folder was found (" + error.message() + ")";
        return false;
    }
    // Whole: a file chooser changes the current folder later.
    base = std::filesystem::absolute(base, error);
    if (error) {
        g_failure = "no temporary folder was found (" + error.message() + ")";
        return false;
    }
    std::string pattern = (base / "travik-XXXXXX").string();
    // mkdtemp makes the folder with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr) {
        g_failure = "the folder could not be made in '" + base.string() + "' (" + std::strerror(errno) + ")";
        return false;
    }
    if (!IsOwnFolder(pattern.c_str())) {
        // A temporary folder whose file system ignores owners or permissions.
        ::rmdir(pattern.c_str());
        g_failure = "the folder made in '" + base.string() + "' is not the user's alone";
        return false;
    }
    g_folder = pattern;
    g_failure.clear();
    g_owner = ::getpid();
    if (!g_atExitSet) g_atExitSet = std::atexit(&RemoveAtExit) == 0;
    SetSignalPaths();
    if (!g_signalsSet) {
        SetSignalHandlers();
        g_signalsSet = true;
    }
    return true;
}

CString ScratchFilePath(const char* name)
{
    if (!MakeScratchFolder()) return CString();
    return CString(g_folder + "/" + name);
}

CString ScratchFolderFailureText()
{
    return CString("The editor could not make its scratch folder: " + g_failure +
                   ". Until it can be made, Direct inject, which needs it for its scratch file \"Temp.data\", "
                   "injects nothing, and a file that must be written in place (one with a second name or another "
                   "owner) is not saved.");
}

const std::string& ScratchFolderFailureReason() { return g_failure; }

void RemoveScratchFolder()
{
    if (g_folder.empty()) return;
    // Only a folder still the editor's own: another user's folder under
    // that name keeps what it holds.
    if (IsOwnFolder(g_folder.c_str())) {
        // A copy of a file's older bytes that could not be put back, which
        // the user was told to restore from, outlives the editor: the
        // folder stays with it.
        std::error_code error;
        for (std::filesystem::directory_iterator it(g_folder, error), end; !error && it != end; it.increment(error)) {
            std::error_code ignored;
            if (it->path().filename().string().rfind(kOlderCopyPrefix, 0) != 0)
                std::filesystem::remove_all(it->path(), ignored);
        }
        ::rmdir(g_folder.c_str());
    }
    ForgetFolder();
}
