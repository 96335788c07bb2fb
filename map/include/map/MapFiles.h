// Opening and closing the two map files, and the entries of "Log.txt".
#pragma once

#include "map/MessageSink.h"
#include "platform/CString.h"
#include "platform/FileStream.h"

void OpenMapFile();
void OpenMapFileReadOnly();
void OpenInputMapFile();
void CloseMapFile();
void CloseInputMapFile();

// The open map's full path, taken when it was opened; empty when no map is open.
extern CString g_strMapFilePath;

// True when the open map's path still names the file the stream holds and
// no other program changed that file since the editor loaded it or last
// wrote it (its size and its modification and change times are as they
// were): a map replaced, moved, deleted, copied over or rewritten since
// would take writes at the places of an index it no longer has.
[[nodiscard]] bool MapIsStillTheOpenedFile();
// The refusal when it is not, for the case that holds.
CString MapReplacedMessage();
// Called after each of the editor's own writes into the open map (after
// its flush): a change the editor made itself is never another program's.
void NoteMapWritten();
// The same test for the second map, before Direct inject reads it: its
// index was loaded from the file as it was then.
[[nodiscard]] bool InputMapIsUnchanged();
CString InputMapChangedMessage();
// Forgets both maps' paths and stamps (the process-wide state's reset).
void ForgetMapFileStamps();
// A read refused by the file system (not the end of the file), naming the
// file; the caller adds what was left undone.
CString FileReadFailedText(const CString& fileName);

// What the user is told when a map file they chose could not be opened:
// its name and why, from the stream's last failed open.
CString MapOpenFailureMessage(const CString& fileName, const CFileStream& stream);

// How the user is told that "Log.txt" cannot be written: set by the main
// window. The user is told once a run, at start or at the first entry
// that fails; the editor goes on without the log.
void SetLogFailureReporter(MessageSink reporter);
void ReportLogFailure(const CString& text);
void ResetLogFailureReport();
extern const char* const kLogWriteFailedText;

// One log entry: the time line, then the message line (which starts with a
// tab and ends with a line feed). The time is taken when the entry is written.
void LogEntry(const CString& message);
// Text of an entry written as it is, with the same report when it fails.
void LogText(const std::string& text);
// The entry form that starts with two empty lines; extra lines follow the
// message as the caller writes them.
void LogEntryAfterBlankLines(const CString& message);
