#include "platform/FileReplacement.h"

#include "platform/ScratchFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {
struct PathParts {
    std::string folder; // "." when the name has none
    std::string base;
};

PathParts SplitPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string SystemText(int error)
{
    return error != 0 ? std::strerror(error) : std::string();
}

// A unique, hidden name beside the target, reserved by creating it.
int MakeTemporaryBeside(const std::string& target, const char* tag, std::string& path)
{
    const PathParts parts = SplitPath(target);
    // Kept well under the longest name a folder takes.
    path = parts.folder + "/." + parts.base.substr(0, 200) + tag + "XXXXXX";
    return ::mkostemp(path.data(), O_CLOEXEC);
}

// The names of a file's extended attributes; none where its file system
// keeps none.
template <typename List> bool AttributeNames(List list, std::vector<std::string>& names)
{
    names.clear();
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = list(nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        std::string buffer(static_cast<size_t>(size), '\0');
        const ssize_t got = list(buffer.data(), buffer.size());
        if (got < 0 && errno == ERANGE) continue; // grown in between
        if (got < 0) return errno == ENOTSUP;
        buffer.resize(static_cast<size_t>(got));
        for (size_t at = 0; at < buffer.size();) {
            size_t end = buffer.find('\0', at);
            if (end == std::string::npos) end = buffer.size();
            if (end > at) names.push_back(buffer.substr(at, end - at));
            at = end + 1;
        }
        return true;
    }
    return false;
}

bool AttributeValue(const std::string& path, const std::string& name, std::string& value)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value.assign(static_cast<size_t>(size), '\0');
        const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return false;
        value.resize(static_cast<size_t>(got));
        return true;
    }
    return false;
}

// Gives the new file the older one's group, extended attributes (its ACL
// among them) and mode; false (errno set) when the new file cannot be made
// the same, so that a rename would lose something of the older file.
bool MatchAttributes(int fd, const struct stat& older, const std::string& olderPath)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    if (now.st_gid != older.st_gid && ::fchown(fd, static_cast<uid_t>(-1), older.st_gid) != 0) return false;
    std::vector<std::string> olderNames, newNames;
    if (!AttributeNames([&](char* list, size_t size) { return ::listxattr(olderPath.c_str(), list, size); },
                        olderNames) ||
        !AttributeNames([&](char* list, size_t size) { return ::flistxattr(fd, list, size); }, newNames))
        return false;
    // What the new file took from its folder (a default ACL) and the older one has not.
    for (const std::string& name : newNames)
        if (std::find(olderNames.begin(), olderNames.end(), name) == olderNames.end() &&
            ::fremovexattr(fd, name.c_str()) != 0)
            return false;
    for (const std::string& name : olderNames) {
        std::string value;
        if (!AttributeValue(olderPath, name, value) ||
            ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    if (::fchmod(fd, older.st_mode & 07777) != 0 || ::fstat(fd, &now) != 0) return false;
    if (now.st_uid == older.st_uid && now.st_gid == older.st_gid && (now.st_mode & 07777) == (older.st_mode & 07777))
        return true;
    errno = EPERM;
    return false;
}

// Copies the whole of one file over the start of another; 0 or the
// system's error. size gets the bytes copied.
int CopyBytes(int from, int to, int64_t& size)
{
    std::vector<char> buffer(64 * 1024);
    size = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer.data() + done, static_cast<size_t>(got - done), size + done);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return errno;
            if (put == 0) return EIO;
            done += put;
        }
        size += got;
    }
}
} // namespace

CFileReplacement::~CFileReplacement() { Discard(); }

bool CFileReplacement::Fail(Failure failure, std::string text)
{
    m_failure = failure;
    m_errorText = std::move(text);
    return false;
}

bool CFileReplacement::Begin(CFileStream& stream, const CString& target, unsigned mode)
{
    Discard();
    m_target = target;
    m_heldName.Empty();
    m_failure = Failure::None;
    m_errorText.clear();
    m_olderCopy.clear();
    m_finished = false;
    m_direct = false;
    m_renameTo.clear();
    m_olderExists = false;
    const std::string& path = target.Bytes();
    if (path.empty() || path.find('\0') != std::string::npos) return Fail(Failure::Create, "no file name");

    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return Fail(Failure::Folder);
    if (CFileStream::IsHeldOpen(target, &m_heldName)) return Fail(Failure::HeldOpen);
    // A device or a pipe is written, never replaced by a file.
    if (exists && !S_ISREG(st.st_mode)) {
        if (!stream.Open(target, mode | CFileStream::modeWrite)) {
            if (stream.LastOpenFailure() == CFileStream::OpenFailure::HeldOpen) {
                m_heldName = stream.HeldFileName();
                return Fail(Failure::HeldOpen);
            }
            return Fail(Failure::NotWritable, stream.LastOpenErrorText());
        }
        m_stream = &stream;
        m_direct = true;
        return true;
    }
    // Through a link the file it names is replaced, the link kept.
    m_renameTo = path;
    struct stat link {};
    if (exists && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            m_renameTo = resolved;
            std::free(resolved);
        }
    }
    m_olderExists = exists;
    m_older = st;
    // Refused where a plain open for writing would be, whoever may rename
    // in the folder.
    if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return Fail(Failure::NotWritable, SystemText(errno));

    // A rename keeps a file with one name, owned by the user, whose group,
    // attributes and mode a new file in the folder takes.
    bool byRename = !exists || (st.st_nlink == 1 && st.st_uid == ::geteuid());
    if (byRename) {
        std::string temporary;
        const int fd = MakeTemporaryBeside(m_renameTo, ".", temporary);
        if (fd < 0) {
            if (!exists) return Fail(Failure::Create, SystemText(errno));
            byRename = false; // a folder that takes no new file
        } else {
            bool same = true;
            if (exists) {
                same = MatchAttributes(fd, st, m_renameTo);
            } else {
                const mode_t mask = ::umask(0);
                ::umask(mask);
                ::fchmod(fd, 0666 & ~mask);
            }
            ::close(fd);
            if (same)
                m_temporary = temporary;
            else
                ::unlink(temporary.c_str());
            byRename = same;
        }
    }
    if (!byRename) return BeginInPlace(stream, mode);

    // Opened again by name: a link put in its place meanwhile is refused.
    const unsigned temporaryMode = mode | CFileStream::modeWrite | CFileStream::modeTruncate | CFileStream::modeNoFollow;
    if (!stream.Open(CString(m_temporary), temporaryMode)) {
        std::string text = stream.LastOpenErrorText();
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
        return Fail(Failure::Create, text);
    }
    m_stream = &stream;
    return true;
}

bool CFileReplacement::BeginInPlace(CFileStream& stream, unsigned mode)
{
    const std::string& path = m_target.Bytes();
    m_targetFd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (m_targetFd < 0) return Fail(Failure::NotWritable, SystemText(errno));
    m_inPlace = true;
    // The copy the older bytes are put back from should the writing fail.
    const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (from < 0) {
        const int error = errno;
        ReleaseOlder();
        return Fail(Failure::NoCopy, SystemText(error));
    }
    const std::string name = kOlderCopyPrefix + SplitPath(m_renameTo).base.substr(0, 100) + ".XXXXXX";
    m_copyPath = ScratchFilePath(name.c_str()).Bytes();
    if (m_copyPath.empty()) {
        ::close(from);
        ReleaseOlder();
        return Fail(Failure::NoCopy, "no scratch folder: " + ScratchFolderFailureReason());
    }
    m_copyFd = ::mkostemp(m_copyPath.data(), O_CLOEXEC);
    int error = m_copyFd < 0 ? errno : CopyBytes(from, m_copyFd, m_olderSize);
    if (m_copyFd < 0) m_copyPath.clear();
    if (error == 0 && !CFileStream::SyncDescriptor(m_copyFd)) error = errno;
    ::close(from);
    if (error != 0) {
        ReleaseOlder();
        return Fail(Failure::NoCopy, SystemText(error));
    }
    if (!stream.Open(m_target, mode | CFileStream::modeWrite | CFileStream::modeTruncate)) {
        // Refused before the file was truncated.
        std::string text = stream.LastOpenErrorText();
        ReleaseOlder();
        return Fail(Failure::NotWritable, text);
    }
    m_changed = true;
    m_stream = &stream;
    return true;
}

bool CFileReplacement::PutOlderBack()
{
    if (!m_changed) return true;
    int64_t size = 0;
    int error = CopyBytes(m_copyFd, m_targetFd, size);
    if (error == 0 && ::ftruncate(m_targetFd, m_olderSize) != 0) error = errno;
    if (error == 0 && !CFileStream::SyncDescriptor(m_targetFd)) error = errno;
    if (error == 0) {
        ReleaseOlder();
        return true;
    }
    // The scratch folder goes when the editor ends: the copy the user is
    // to restore from is moved out of it, beside it.
    const std::string base = SplitPath(m_renameTo).base.substr(0, 100);
    std::string kept = SplitPath(SplitPath(m_copyPath).folder).folder + "/travik-older-" + base + "-XXXXXX";
    const int fd = ::mkostemp(kept.data(), O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        if (::rename(m_copyPath.c_str(), kept.c_str()) == 0)
            m_copyPath = kept;
        else
            ::unlink(kept.c_str());
    }
    m_olderCopy = m_copyPath;
    m_copyPath.clear(); // never removed
    ReleaseOlder();
    return false;
}

void CFileReplacement::ReleaseOlder()
{
    if (m_targetFd >= 0) ::close(m_targetFd);
    if (m_copyFd >= 0) ::close(m_copyFd);
    if (!m_copyPath.empty()) ::unlink(m_copyPath.c_str());
    m_targetFd = m_copyFd = -1;
    m_copyPath.clear();
    m_olderSize = 0;
    m_inPlace = m_changed = false;
}

bool CFileReplacement::Finish()
{
    if (m_stream == nullptr) return Fail(Failure::Write, "not begun");
    bool ok = m_stream->IsOpen() && !m_stream->Fail();
    int error = ok ? 0 : m_stream->LastWriteError();
    if (ok && !m_stream->Sync()) {
        ok = false;
        error = errno;
    }
    const bool closed = m_stream->Close();
    if (ok && !closed) {
        ok = false;
        error = errno;
    }
    m_stream = nullptr;
    // Writing may have taken set-id bits or capabilities off the new file.
    if (ok && !m_temporary.empty() && m_olderExists) {
        const int fd = ::open(m_temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        ok = fd >= 0 && MatchAttributes(fd, m_older, m_renameTo);
        error = ok ? 0 : errno;
        if (fd >= 0) ::close(fd);
    }
    if (!ok) {
        if (m_inPlace) PutOlderBack();
        return Fail(Failure::Write, SystemText(error));
    }
    m_finished = true;
    return true;
}

void CFileReplacement::Discard()
{
    // The stream may be in use for another file by now: only the
    // replacement's own stream is closed; what it held is thrown away.
    if (m_stream != nullptr && m_stream->IsOpen()) (void)m_stream->Close();
    m_stream = nullptr;
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    m_temporary.clear();
    if (m_inPlace) PutOlderBack();
    ReleaseOlder();
    m_finished = false;
}

namespace {
CFileReplacement* Abandon(std::initializer_list<CFileReplacement*> replacements, CFileReplacement* failed)
{
    for (CFileReplacement* replacement : replacements) replacement->Discard();
    return failed;
}

// An older file renamed over, kept under a second name until every rename
// is done, so that a failed one can put the earlier ones back.
struct Kept {
    CFileReplacement* replacement;
    std::string target;
    std::string backup; // empty when there was no older file, or no copy of it was kept
    bool existed = false;
    bool movedAside = false;
};

// A second name for the older file: a hard link, or where the file system
// makes none, the file itself moved aside. 0 or the system's error.
int KeepOlder(Kept& kept, const struct stat& st)
{
    const int fd = MakeTemporaryBeside(kept.target, ".old.", kept.backup);
    if (fd < 0) {
        kept.backup.clear();
        return errno;
    }
    ::close(fd);
    ::unlink(kept.backup.c_str());
    if (!CFileStream::LinkFails(kept.target) && ::link(kept.target.c_str(), kept.backup.c_str()) == 0) return 0;
    int error = errno;
    if (S_ISREG(st.st_mode)) {
        if (::rename(kept.target.c_str(), kept.backup.c_str()) == 0) {
            kept.movedAside = true;
            return 0;
        }
        error = errno;
    }
    kept.backup.clear();
    return error;
}

// Gives up a second name made for a file that was not renamed over; false
// when the file moved aside could not be moved back (it stays at the backup).
bool Unkeep(Kept& kept)
{
    if (kept.movedAside &&
        (CFileStream::RenameFails(kept.target) || ::rename(kept.backup.c_str(), kept.target.c_str()) != 0))
        return false;
    if (!kept.movedAside && !kept.backup.empty()) ::unlink(kept.backup.c_str());
    kept.backup.clear();
    kept.movedAside = false;
    return true;
}

// Puts the older file back over a target that was renamed over; false when
// it stays at the backup.
bool PutBack(const Kept& kept)
{
    if (!kept.backup.empty())
        return !CFileStream::RenameFails(kept.target) && ::rename(kept.backup.c_str(), kept.target.c_str()) == 0;
    if (!kept.existed) ::unlink(kept.target.c_str());
    return true;
}
} // namespace

// An older file that could not be put back is named to the user, never
// claimed to be as it was.
void CFileReplacement::NoteOlderLeftAt(const std::string& path) { m_olderCopy = path; }

CFileReplacement* CommitReplacements(std::initializer_list<CFileReplacement*> replacements)
{
    const CFileReplacement* lastRenamed = nullptr;
    for (CFileReplacement* replacement : replacements) {
        if (!replacement->m_finished) {
            replacement->Fail(CFileReplacement::Failure::Write, "not complete");
            return Abandon(replacements, replacement);
        }
        if (replacement->m_direct) continue;
        // Held since Begin: a map opened meanwhile under the target's name
        // keeps the bytes it had before.
        if (CFileStream::IsHeldOpen(replacement->m_target, &replacement->m_heldName)) {
            replacement->Fail(CFileReplacement::Failure::HeldOpen);
            return Abandon(replacements, replacement);
        }
        if (!replacement->m_inPlace) lastRenamed = replacement;
    }

    std::vector<Kept> kept;
    for (CFileReplacement* replacement : replacements) {
        if (replacement->m_direct || replacement->m_inPlace) continue;
        Kept step{replacement, replacement->m_renameTo, {}, false, false};
        struct stat st {};
        step.existed = ::lstat(step.target.c_str(), &st) == 0;
        const int error = step.existed ? KeepOlder(step, st) : 0;
        // Without a copy of an older file a later failure could not put it
        // back: the whole is refused before anything is renamed. Nothing
        // that could fail comes after the last rename.
        if (error != 0 && S_ISREG(st.st_mode) && replacement != lastRenamed) {
            for (Kept& done : kept)
                if (!Unkeep(done)) done.replacement->NoteOlderLeftAt(done.backup);
            replacement->Fail(CFileReplacement::Failure::Replace,
                              "no copy of its older file could be kept: " + SystemText(error));
            return Abandon(replacements, replacement);
        }
        kept.push_back(std::move(step));
    }

    for (size_t i = 0; i < kept.size(); ++i) {
        CFileReplacement* replacement = kept[i].replacement;
        if (CFileStream::RenameFails(kept[i].target) ||
            ::rename(replacement->m_temporary.c_str(), kept[i].target.c_str()) != 0) {
            const int error = errno;
            for (size_t j = i; j < kept.size(); ++j)
                if (!Unkeep(kept[j])) kept[j].replacement->NoteOlderLeftAt(kept[j].backup);
            for (size_t j = i; j-- > 0;)
                if (!PutBack(kept[j])) kept[j].replacement->NoteOlderLeftAt(kept[j].backup);
            replacement->Fail(CFileReplacement::Failure::Replace, SystemText(error));
            return Abandon(replacements, replacement);
        }
        replacement->m_temporary.clear();
    }

    // Each folder once; a rename is on the disk only after its folder's sync.
    CFileReplacement* unsynced = nullptr;
    int syncError = 0;
    std::vector<std::string> folders;
    for (const Kept& step : kept) {
        const std::string folder = SplitPath(step.target).folder;
        if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
        folders.push_back(folder);
        if (!CFileStream::SyncFolder(folder) && unsynced == nullptr) {
            syncError = errno;
            unsynced = step.replacement;
        }
    }
    for (const Kept& step : kept)
        if (!step.backup.empty()) ::unlink(step.backup.c_str());
    for (CFileReplacement* replacement : replacements) {
        replacement->ReleaseOlder();
        replacement->m_finished = false;
    }
    if (unsynced != nullptr) unsynced->Fail(CFileReplacement::Failure::FolderSync, SystemText(syncError));
    return unsynced;
}

CString HeldOpenText(const CString& name, const CString& heldName)
{
    return "The file '" + name + "' is open in the editor as '" + heldName + "'.";
}
