// How the editor tells the user that a file operation failed: its message
// box, naming the file.
#pragma once

#include "messagebox/MessageDialog.h"
#include "platform/CString.h"

#include <initializer_list>

class CFileReplacement;

// Why a file written whole failed, naming it and giving the system's
// reason: "The metadata file 'a.meta' could not be written (No space left
// on device)." what is "file", "metadata file" or "data file".
CString ReplacementFailureText(const CString& what, const CFileReplacement& failed);
// What became of the older files after a failure: keptText when every
// target is as it was; otherwise notDone and, for each target written in
// place whose older bytes could not be put back, where they are kept.
CString OlderFilesText(std::initializer_list<const CFileReplacement*> files, const CString& keptText,
                       const CString& notDone);
// The whole report for one file written whole, notDone being what did not
// happen (" Nothing was exported"): "The file 'a' could not be written
// (No space left on device). Nothing was exported; the file of that name
// is as it was."
CString ReplacementReport(const CFileReplacement& failed, const CString& notDone);
