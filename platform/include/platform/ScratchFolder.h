// The editor's private scratch folder: made under the system's temporary
// folder, readable by the user alone, removed when the process ends, also
// by SIGTERM, SIGHUP or SIGINT. The scratch files live there, never beside
// the user's maps.
#pragma once

#include "platform/CString.h"

#include <string>

// True when the folder is there and still the editor's own: a folder, not a
// link, the user's, closed to everyone else. Where it is gone or has become
// anything else, it is left as it stands and a new one is made. Checked
// again at each use, since another program may remove it while the editor
// runs.
[[nodiscard]] bool MakeScratchFolder();
// The path of a scratch file of that name in the folder, after the check of
// MakeScratchFolder; an empty name, which no open accepts, when no folder
// could be made. Scratch files are opened without following links.
CString ScratchFilePath(const char* name);
// How the name of a copy of a file's older bytes, kept while the file is
// written in place, begins: one the user was told of outlives the folder.
inline constexpr char kOlderCopyPrefix[] = "older.";
// Why the folder could not be made, for the user.
CString ScratchFolderFailureText();
// The reason alone ("no temporary folder was found (Not a directory)").
const std::string& ScratchFolderFailureReason();
// Removes the folder and what it holds, when it is still the editor's own;
// a later ScratchFilePath makes a new one. Also run when the process ends.
void RemoveScratchFolder();
