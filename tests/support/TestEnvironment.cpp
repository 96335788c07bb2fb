/*
 * Gives each test a fresh temporary working directory and removes it again. MakeProcessFolder
 * records each folder with the process that made it, and an exit handler set on the first call
 * removes only the calling process's folders, so a forked child that exits leaves its parent's
 * folders in place. WorkDirTest::SetUp resets the map state and moves into a new folder; TearDown
 * resets the state, moves back and removes the folder. Also holds whole-file byte helpers and the
 * opening and reading of the test log.
 */
#include "tests/support/TestEnvironment.h"

#include "map/MapState.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace travik::test {

namespace {
struct ProcessFolder {
    pid_t owner;
    std::filesystem::path path;
};

// Never destroyed: the exit handler runs after static objects are gone.
std::vector<ProcessFolder>& ProcessFolders()
{
    static auto* folders = new std::vector<ProcessFolder>();
    return *folders;
}

void RemoveProcessFoldersAtExit()
{
    for (const ProcessFolder& folder : ProcessFolders()) {
        // A forked child inherits its parent's list; entries it did not make are skipped.
        if (folder.owner != ::getpid()) continue;
        std::error_code ignored;
        std::filesystem::remove_all(folder.path, ignored);
    }
}
} // namespace

std::filesystem::path MakeProcessFolder(const std::string& prefix)
{
    // The handler is set once per process; if it could not be set, no folder is made, since none
    // would be removed at exit.
    static const bool handlerSet = std::atexit(&RemoveProcessFoldersAtExit) == 0;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error || !handlerSet) return {};
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so pattern then holds the created path.
    if (mkdtemp(pattern.data()) == nullptr) return {};
    ProcessFolders().push_back({::getpid(), pattern});
    return pattern;
}

void RemoveProcessFolder(const std::filesystem::path& folder)
{
    auto& folders = ProcessFolders();
    std::erase_if(folders, [&](const ProcessFolder& f) { return f.path == folder && f.owner == ::getpid(); });
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void WorkDirTest::SetUp()
{
    ResetMapState();
    m_previous = std::filesystem::current_path();
    m_dir = MakeProcessFolder("travik-test");
    ASSERT_FALSE(m_dir.empty());
    std::filesystem::current_path(m_dir);
}

void WorkDirTest::TearDown()
{
    ResetMapState();
    // Leave the folder before removing it, so the working directory never names a removed folder.
    std::filesystem::current_path(m_previous);
    RemoveProcessFolder(m_dir);
}

void WaitPastChangeTime(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;
    for (;;) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        // Polls every millisecond until the coarse clock is strictly past the change time; if stat
        // fails, it returns at once.
        if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
            return;
        ::usleep(1000);
    }
}

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void OpenTestLog() { EXPECT_TRUE(g_LogFile.Open("Log.txt", CFileStream::kLogFile)); }

std::string CloseAndReadLog()
{
    EXPECT_TRUE(g_LogFile.Close());
    return ReadFileBytes("Log.txt");
}

} // namespace travik::test
