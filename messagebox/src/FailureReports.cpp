/*
 * Turns a failed CFileReplacement into the sentences of a message box. The failure kind picks a
 * sentence that names the file, and the system's error text is added in parentheses when there is
 * one. OlderFilesText then tells, for each target whose older bytes were kept in a copy, where
 * that copy lies. ReplacementReport joins the two for one file.
 */
#include "messagebox/FailureReports.h"

#include "messagebox/MessageDialog.h"
#include "platform/FileReplacement.h"

namespace {
CString Reason(const CFileReplacement& file)
{
    // An empty error text adds nothing, so no empty parentheses appear.
    return file.ErrorText().empty() ? CString() : " (" + CString(file.ErrorText()) + ")";
}
} // namespace

CString ReplacementFailureText(const CString& what, const CFileReplacement& failed)
{
    using Failure = CFileReplacement::Failure;
    const CString named = "The " + what + " '" + failed.Target() + "'";
    switch (failed.LastFailure()) {
    case Failure::Folder:
        return named + " is a folder.";
    case Failure::HeldOpen:
        return HeldOpenText(failed.Target(), failed.HeldFileName());
    case Failure::NotWritable:
        return named + " cannot be written" + Reason(failed) + ".";
    case Failure::Create:
        return named + " could not be made in its folder" + Reason(failed) + ".";
    case Failure::NoCopy:
        return named + " was not written: no copy of its older bytes could be kept" + Reason(failed) + ".";
    case Failure::Replace:
        return named + " could not be replaced" + Reason(failed) + ".";
    case Failure::FolderSync:
        return "The folder of the " + what + " '" + failed.Target() + "' could not be synced" + Reason(failed) +
               ": the new file may not be on the disk.";
    // None and Write share the plain "could not be written" sentence after the switch.
    case Failure::None:
    case Failure::Write:
        break;
    }
    return named + " could not be written" + Reason(failed) + ".";
}

CString OlderFilesText(std::initializer_list<const CFileReplacement*> files, const CString& keptText,
                       const CString& notDone)
{
    CString text;
    for (const CFileReplacement* file : files)
        if (!file->OlderCopy().empty())
            text += " The older bytes of '" + file->Target() + "' could not be put back: they are kept in '" +
                    CString(file->OlderCopy()) + "'.";
    // keptText is returned only when no target has an older copy; otherwise notDone is followed by
    // one sentence per kept copy, so the report does not say a file is as it was when its older
    // bytes sit elsewhere.
    return text.IsEmpty() ? keptText : notDone + text;
}

CString ReplacementReport(const CFileReplacement& failed, const CString& notDone)
{
    using Failure = CFileReplacement::Failure;
    const CString text = ReplacementFailureText("file", failed);
    // The folder-sync text already says the new file may not be on the disk, so nothing about
    // older bytes is added.
    if (failed.LastFailure() == Failure::FolderSync) return text;
    // Refused before anything was written, or a device that keeps nothing.
    const bool nothingToKeep =
        failed.LastFailure() == Failure::Folder || failed.LastFailure() == Failure::HeldOpen || failed.IsDevice();
    // Example: notDone " Nothing was exported" after a failed write with no kept copy gives "...
    // Nothing was exported; the file of that name is as it was."
    return text + OlderFilesText({&failed},
                                 nothingToKeep ? notDone + "." : notDone + "; the file of that name is as it was.",
                                 notDone + ".");
}
