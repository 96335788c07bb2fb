// Every test runs in a fresh temporary working directory (the editor writes
// Log.txt into the current directory, and the user's files are chosen
// there) with the process-wide state returned to its start-up values.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace travik::test {

class WorkDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Path of a file in the test's working directory.
    std::filesystem::path PathOf(const std::string& name) const { return m_dir / name; }
    std::filesystem::path Dir() const { return m_dir; }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_previous;
};

// Makes a folder under the temporary folder, named from the prefix, that is
// removed with what it holds when the process that made it ends, also when
// it ends before a test's TearDown (a death test's child that exits). A
// forked child's end leaves its parent's folders alone. Empty when none
// could be made.
std::filesystem::path MakeProcessFolder(const std::string& prefix);
// Removes such a folder now.
void RemoveProcessFolder(const std::filesystem::path& folder);

// Waits until the clock that stamps files has moved past the file's change
// time, so that a change made next gives the file another one.
void WaitPastChangeTime(const std::filesystem::path& path);

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
// Opens "Log.txt" in the current directory as the editor does at start.
void OpenTestLog();
// Closes the log and returns what it holds.
std::string CloseAndReadLog();

} // namespace travik::test
