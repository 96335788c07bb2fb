// A file replaced whole, keeping everything the older file was: its bytes
// until the new ones are complete on disk, its owner, mode, extended
// attributes (its ACL among them) and every name it has.
//
// Where a rename keeps all that (a regular file with one name, owned by
// the user, whose group, mode and attributes a new file in its folder can
// take), the new bytes go to a temporary beside it that is renamed over it.
// Otherwise the file is written in place through its own name, once a copy
// of its older bytes is kept in the scratch folder; a failure puts them
// back. A file the system would not let the user write is refused before
// anything is written.
#pragma once

#include "platform/CString.h"
#include "platform/FileStream.h"

#include <initializer_list>
#include <string>
#include <sys/stat.h>

class CFileReplacement {
public:
    enum class Failure {
        None,
        Folder,      // the target is a folder
        HeldOpen,    // the target is a file the editor holds open (HeldFileName)
        NotWritable, // the system refuses to write the target
        Create,      // no new file could be made in the target's folder
        NoCopy,      // no copy of the older bytes could be kept to write it in place
        Write,       // writing, syncing or closing the new bytes failed
        Replace,     // the target could not be replaced, or its older file kept meanwhile
        FolderSync,  // replaced, but the folder's sync failed: it may not be on the disk
    };

    CFileReplacement() = default;
    // Discards what was not committed.
    ~CFileReplacement();
    CFileReplacement(const CFileReplacement&) = delete;
    CFileReplacement& operator=(const CFileReplacement&) = delete;

    // Opens the stream (mode must write) on the file the new bytes go to:
    // the temporary, or the target itself (also a device or a pipe, which
    // is written, never replaced by a file).
    [[nodiscard]] bool Begin(CFileStream& stream, const CString& target, unsigned mode);
    // Makes the new bytes durable and closes the stream; false when the
    // stream failed a write or the sync or the close failed. A target
    // written in place then has its older bytes back (see OlderCopy).
    [[nodiscard]] bool Finish();
    // Closes the stream when open and removes the temporary; a target
    // written in place and not committed gets its older bytes back.
    void Discard();

    Failure LastFailure() const { return m_failure; }
    const CString& Target() const { return m_target; }
    const CString& HeldFileName() const { return m_heldName; }
    // The system's reason for the last failure ("Permission denied"), or
    // empty when it gave none.
    const std::string& ErrorText() const { return m_errorText; }
    const std::string& TemporaryPath() const { return m_temporary; }
    bool InPlace() const { return m_inPlace; }
    // A device or a pipe: nothing of it could be kept or put back.
    bool IsDevice() const { return m_direct; }
    // Where the older bytes of a target written in place are kept when
    // they could not be put back; empty while the target is as it was.
    const std::string& OlderCopy() const { return m_olderCopy; }

private:
    friend CFileReplacement* CommitReplacements(std::initializer_list<CFileReplacement*> replacements);
    bool Fail(Failure failure, std::string text = {});
    bool BeginInPlace(CFileStream& stream, unsigned mode);
    bool PutOlderBack();
    void ReleaseOlder();
    void NoteOlderLeftAt(const std::string& path);

    CFileStream* m_stream = nullptr;
    CString m_target;
    CString m_heldName;
    std::string m_temporary;
    std::string m_renameTo; // the target, or the file a link target names
    std::string m_errorText;
    std::string m_olderCopy;
    struct stat m_older {};
    bool m_olderExists = false;
    Failure m_failure = Failure::None;
    bool m_finished = false;
    bool m_direct = false;
    bool m_inPlace = false;
    bool m_changed = false; // the target in place was opened, so truncated
    int m_targetFd = -1;    // the target written in place, to put its older bytes back
    int m_copyFd = -1;      // the copy of those bytes
    std::string m_copyPath;
    int64_t m_olderSize = 0;
};

// Gives each finished replacement its target, in order, then makes the
// renames durable. Every older file renamed over is kept under a second
// name first: one that cannot be kept (but the last one renamed) refuses
// the whole before anything is renamed. When one cannot be replaced, the
// targets replaced before it get their older files back, those written in
// place their older bytes, every temporary is removed and the failed one
// is returned (its LastFailure says why); nullptr when all were replaced.
// A failed sync of a folder returns its first replacement (FolderSync)
// with the targets replaced.
[[nodiscard]] CFileReplacement* CommitReplacements(std::initializer_list<CFileReplacement*> replacements);

// The user's text when a write is refused because the file is held open:
// "The file 'name' is open in the editor as 'held'."
CString HeldOpenText(const CString& name, const CString& heldName);
