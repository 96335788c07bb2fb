/*
 * Gives the benchmarks a process-wide table of named scratch folders, each made once under the
 * system temp directory and removed when the process ends, and helpers that open the log and load
 * a map from a fresh map state, stopping the run when the log cannot be opened.
 */
#include "bench/BenchSupport.h"

#include "map/MapFiles.h"
#include "map/MapState.h"
#include "tests/support/MapBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

std::map<std::string, std::filesystem::path>& Folders()
{
    static std::map<std::string, std::filesystem::path> folders;
    return folders;
}

} // namespace

void EnterScratchFolder(const char* name)
{
    auto& folders = Folders();
    auto found = folders.find(name);
    if (found == folders.end()) {
        if (folders.empty()) {
            // Registered only when the first name arrives, so the cleanup runs once and removes
            // every folder the table holds at exit.
            std::atexit([] {
                std::error_code ignored;
                for (const auto& [unused, folder] : Folders()) std::filesystem::remove_all(folder, ignored);
            });
        }
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
        // mkdtemp fills in the XXXXXX of the pattern in place; a failure aborts the run.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        found = folders.emplace(name, pattern).first;
    }
    std::filesystem::current_path(found->second);
}

void OpenBenchLog()
{
    if (g_LogFile.Open("Log.txt", CFileStream::kLogFile)) return;
    std::fprintf(stderr, "Log.txt could not be opened.\n");
    std::abort();
}

void OpenAndLoadMap(const char* file)
{
    ResetMapState();
    OpenBenchLog();
    g_strMapFileName = file;
    OpenMapFile();
    travik::test::LoadOpenMap(nullptr);
}
