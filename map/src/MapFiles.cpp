/*
 * Opens and closes the open map and the second map through helpers that log each outcome, and
 * writes the entries of the log. For each map it keeps the full path and a stat stamp (device,
 * inode, size, modification and change times), both taken right after the open. Before writing,
 * MapIsStillTheOpenedFile checks that the path still names the stream's file and that the stamp is
 * unchanged. NoteMapWritten refreshes the stamp after the editor's own writes so that they never
 * count as another program's change. A log failure is reported once until ResetLogFailureReport,
 * and closing a map clears its path, stamp and header texts.
 */
#include "map/MapFiles.h"

#include "map/MapState.h"
#include "platform/TimeText.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <utility>

CString g_strMapFilePath;

namespace {
// May be empty: a failure is then marked as told, but nobody is shown it.
MessageSink g_logFailureReporter;
// Stays true for the rest of the run until ResetLogFailureReport clears it.
bool g_bLogFailureTold = false;
} // namespace

const char* const kLogWriteFailedText =
    "The log file 'Log.txt' could not be written. The editor goes on without a complete log.";

void SetLogFailureReporter(MessageSink reporter) { g_logFailureReporter = std::move(reporter); }

void ResetLogFailureReport() { g_bLogFailureTold = false; }

void ReportLogFailure(const CString& text)
{
    if (g_bLogFailureTold) return;
    // Marked before the reporter runs, so a reporter that logs and fails again returns at the
    // check above instead of reporting twice.
    g_bLogFailureTold = true;
    if (g_logFailureReporter) g_logFailureReporter(text);
}

void LogEntry(const CString& message)
{
    // The stream's state is checked once, after the whole chain. A log that is not open writes
    // nothing and reports nothing here.
    g_LogFile << CurrentTimeLine() << "\n" << message;
    // A log that was never created was reported when it failed to open.
    if (g_LogFile.IsOpen() && g_LogFile.Fail()) ReportLogFailure(kLogWriteFailedText);
}

void LogText(const std::string& text)
{
    // Write also returns false on a closed log; the IsOpen test keeps that case quiet, as in
    // LogEntry.
    if (!g_LogFile.Write(text) && g_LogFile.IsOpen()) ReportLogFailure(kLogWriteFailedText);
}

void LogEntryAfterBlankLines(const CString& message)
{
    g_LogFile << "\n\n";
    LogEntry(message);
}

namespace {
// The name is logged on both outcomes; successTail supplies the closing quote and the rest of the
// line, with its line feed.
void OpenLogged(CFileStream& stream, const CString& name, unsigned mode, const char* what, const char* successTail)
{
    if (stream.Open(name, mode))
        LogEntry(CString("\t") + what + " '" + name + successTail);
    else
        LogEntry(CString("\t") + what + " '" + name + "' opened unsuccessfully.\n");
}

void CloseLogged(CFileStream& stream, const char* what)
{
    // A Close that returns true but leaves the stream open is still logged as a failure.
    if (!stream.Close() || stream.IsOpen())
        LogEntry(CString("\t") + what + " closed unsuccessfully.\n");
    else
        LogEntry(CString("\t") + what + " closed successfully.\n");
}
} // namespace

namespace {
// What the editor knows of a map file as it last loaded or wrote it. Another
// program that copies over the file, rewrites it in place or appends to it
// changes its size or its times, though not its device and inode.
struct FileStamp {
    // Stays false when the path is empty or stat fails; such a stamp never compares as unchanged.
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};
};

FileStamp g_mapStamp;
CString g_strInputMapFilePath;
FileStamp g_inputStamp;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

FileStamp StampOf(const CString& path)
{
    FileStamp stamp;
    struct stat st {};
    if (path.IsEmpty() || ::stat(path.GetString(), &st) != 0) return stamp;
    stamp.known = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    // The nanosecond time fields, so two writes within one second still differ if the file system
    // records finer times.
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    return stamp;
}

bool StampUnchanged(const FileStamp& kept, const CString& path)
{
    const FileStamp now = StampOf(path);
    // Both stamps must be known, so a file deleted since the open gives now.known false and counts
    // as changed.
    return kept.known && now.known && now.device == kept.device && now.inode == kept.inode && now.size == kept.size &&
           SameTime(now.modified, kept.modified) && SameTime(now.changed, kept.changed);
}

// Taken at once: a file chooser opened later changes the current folder.
CString FullPathOf(const CFileStream& stream, const CString& name)
{
    // A failed open gives an empty path, and every later identity check on it fails.
    if (!stream.IsOpen()) return CString();
    std::error_code error;
    // absolute() resolves a relative name against the current folder, which is why the path is
    // taken straight after the open.
    const std::filesystem::path full = std::filesystem::absolute(name.Bytes(), error);
    return error ? CString() : CString(full.string());
}

void KeepMapFilePath()
{
    // Runs after every open attempt, successful or not.
    g_strMapFilePath = FullPathOf(g_MapFile, g_strMapFileName);
    g_mapStamp = StampOf(g_strMapFilePath);
}

// The path still names the file the stream holds.
bool PathNames(const CFileStream& stream, const CString& path)
{
    // Compares the stream's own file with the one the path names now, so a file moved away and
    // replaced by another of the same name is caught even before the stamps are compared.
    return stream.IsOpen() && !path.IsEmpty() && stream.IsSameFile(path);
}

bool PathNamesTheOpenMap() { return PathNames(g_MapFile, g_strMapFilePath); }
} // namespace

void OpenMapFile()
{
    OpenLogged(g_MapFile, g_strMapFileName, CFileStream::kMapFile, "MapFile", "' opened successfully.\n");
    KeepMapFilePath();
}

void OpenMapFileReadOnly()
{
    OpenLogged(g_MapFile, g_strMapFileName, CFileStream::kMapFileReadOnly, "MapFile",
               "' opened successfully in Read-Only mode.\n");
    KeepMapFilePath();
}

// Identity comes first: a stamp is only worth comparing while the path still names the held file.
bool MapIsStillTheOpenedFile() { return PathNamesTheOpenMap() && StampUnchanged(g_mapStamp, g_strMapFilePath); }

CString MapReplacedMessage()
{
    // The path still names the held file, so it was changed in place; otherwise it was replaced,
    // moved or deleted.
    if (PathNamesTheOpenMap())
        return "The map file '" + g_strMapFileName +
               "' was changed by another program since the editor loaded it. Nothing was written. Close the map and "
               "open it again.";
    return "The map file '" + g_strMapFileName +
           "' is no longer the file that was opened: it was replaced, moved or deleted. Nothing was written. Close "
           "the map and open it again.";
}

void NoteMapWritten()
{
    // With no stamp from the open there is nothing to refresh, and MapIsStillTheOpenedFile stays
    // false.
    if (!g_mapStamp.known) return;
    // The old device and inode are kept to recognise the second map as the same file.
    const FileStamp before = g_mapStamp;
    g_mapStamp = StampOf(g_strMapFilePath);
    // The second map may be the same file: the editor's write is no
    // stranger's change to it either.
    if (g_inputStamp.known && g_inputStamp.device == before.device && g_inputStamp.inode == before.inode)
        g_inputStamp = g_mapStamp;
}

bool InputMapIsUnchanged()
{
    return PathNames(g_InputMapFile, g_strInputMapFilePath) && StampUnchanged(g_inputStamp, g_strInputMapFilePath);
}

void ForgetMapFileStamps()
{
    // Empty paths make PathNames false, so both checks fail until a map is opened again.
    g_strMapFilePath.Empty();
    g_mapStamp = FileStamp();
    g_strInputMapFilePath.Empty();
    g_inputStamp = FileStamp();
}

CString InputMapChangedMessage()
{
    return "The second map '" + g_strInputMapFileName +
           "' was changed, replaced or deleted by another program since the editor loaded it. Nothing was injected. "
           "Close it and open it again.";
}

CString FileReadFailedText(const CString& fileName)
{
    return "The file '" + fileName + "' could not be read: the file system reported an error.";
}

void OpenInputMapFile()
{
    OpenLogged(g_InputMapFile, g_strInputMapFileName, CFileStream::kMapFile, "Input MapFile",
               "' opened successfully.\n");
    // Same path and stamp capture as for the open map, for InputMapIsUnchanged.
    g_strInputMapFilePath = FullPathOf(g_InputMapFile, g_strInputMapFileName);
    g_inputStamp = StampOf(g_strInputMapFilePath);
}

CString MapOpenFailureMessage(const CString& fileName, const CFileStream& stream)
{
    using Failure = CFileStream::OpenFailure;
    CString reason;
    // Each failure kind the stream recorded becomes one reason, which follows the colon in the
    // returned text.
    switch (stream.LastOpenFailure()) {
    case Failure::Missing: reason = "the file does not exist."; break;
    case Failure::NoPermission: reason = "you do not have permission to read and write it."; break;
    case Failure::ReadOnly: reason = "the file is read-only, and the editor writes every change into the map."; break;
    case Failure::ReadOnlyFileSystem:
        reason = "it lies on a read-only file system, and the editor writes every change into the map.";
        break;
    case Failure::Folder: reason = "it is a folder, not a map file."; break;
    case Failure::NotRegularFile: reason = "it is not a regular file (a pipe or a device, for example)."; break;
    case Failure::HeldOpen: reason = "it is open in the editor as '" + stream.HeldFileName() + "'."; break;
    case Failure::None:
    case Failure::Other: {
        // An unexplained failure uses the stream's error text. Its first capital is lowered to
        // follow the colon: "Permission denied" becomes "permission denied.".
        std::string text = stream.LastOpenErrorText().empty() ? "it could not be opened" : stream.LastOpenErrorText();
        if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
        reason = CString(text + ".");
        break;
    }
    }
    return "The map '" + fileName + "' could not be opened: " + reason;
}

void CloseMapFile()
{
    // Logged first; the path, stamp and texts are cleared whether or not the close succeeded.
    CloseLogged(g_MapFile, "MapFile");
    g_strMapFilePath.Empty();
    g_mapStamp = FileStamp();
    for (CString* text : {&g_strMapNickname, &g_strMapFileName, &g_strMapType, &g_strMapFormat, &g_strMagic})
        *text = "None";
    g_strStringIndexText = "No map loaded.";
    g_nEofSpace = 0;
    g_MapHeader.m_strIndexOffset.Empty();
    g_MapHeader.m_strBuildDate.Empty();
    g_MapHeader.m_strEofPosition.Empty();
    g_MapHeader.m_strMapName.Empty();
    g_MapHeader.m_strVersion.Empty();
    g_MapHeader.m_strMapType.Empty();
    g_IndexHeader.m_strIndexMagic.Empty();
    // A zero count makes LoadedTagCount give 0, so no walk visits the stale tag table.
    g_IndexHeader.m_nTagCount = 0;
}

void CloseInputMapFile()
{
    CloseLogged(g_InputMapFile, "Input MapFile");
    g_strInputMapFilePath.Empty();
    // Clears only the second map's fields that this code or ReadInputMapHeader fill, plus its
    // index header.
    g_inputStamp = FileStamp();
    g_InputMapHeader.m_strIndexOffset.Empty();
    g_InputMapHeader.m_strEofPosition.Empty();
    g_InputMapHeader.m_strMapName.Empty();
    g_InputIndexHeader.m_strIndexMagic.Empty();
    g_InputIndexHeader.m_nTagCount = 0;
}
