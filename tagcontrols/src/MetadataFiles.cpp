/*
 * Saves one tag's metadata from the open map as a pair of files (the raw block, and beside it a
 * ".data" file of header lines and reference records), and injects such a pair back over the tag's
 * bytes in the map. SaveMetadata and InjectMetadata ask for a file name, keep it in
 * g_strMetaFileName and hand it to SaveMetadataPair or InjectMetadataPair, which tell every
 * outcome through the given sink and return whether the work went through. Saving reads the block,
 * refuses names it cannot write, writes both files through CFileReplacement and commits them
 * together. Injecting checks both files, reads the size from the data file's header, checks it
 * against the tag and the map, can correct references from the data file's records, then writes
 * the block into the map. Both work through the shared g_MetaFile and g_DataFile streams.
 */
#include "tagcontrols/MetadataFiles.h"

#include "map/HexCodec.h"
#include "map/MapFiles.h"
#include "map/MapState.h"
#include "map/MapWrite.h"
#include "messagebox/FailureReports.h"
#include "messagebox/MessageDialog.h"
#include "metadata/DataFile.h"
#include "metadata/WorkingMetadata.h"
#include "platform/CommonDialogs.h"
#include "platform/FileReplacement.h"

#include <filesystem>
#include <system_error>
#include <utility>

const char* const kMetadataSavedMessage = "Metadata saved successfully.";
const char* const kInjectTooLargeMessage =
    "Meta being overwritten is smaller than meta being injected. Injection will not occur.";
const char* const kInjectUncorrectedDoneMessage = "Inject successfuly completed.";
const char* const kInjectCorrectedDoneMessage = "Inject completed successfully.";

namespace {
// Every entry point returns at once, telling nothing, for an index outside 0..kMaxTags-1 (e.g. -1
// or kMaxTags), so g_Tags is never indexed out of range.
bool ValidTagIndex(int32_t tagIndex) { return tagIndex >= 0 && tagIndex < kMaxTags; }

CString Quoted(const CString& name) { return "'" + name + "'"; }

// True only for a non-empty name that exists and is not a directory; the error_code overloads
// report a failed query through `error` instead of throwing.
bool IsExistingFile(const CString& name)
{
    std::error_code error;
    const std::filesystem::path path(name.Bytes());
    return !name.IsEmpty() && std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error);
}

// An empty name, or a failed query, counts as no folder.
bool IsFolder(const CString& name)
{
    std::error_code error;
    return !name.IsEmpty() && std::filesystem::is_directory(std::filesystem::path(name.Bytes()), error);
}

// Appended when the older pair of that name was left untouched.
const char* const kOlderPairKept = " Metadata was not saved; the files of that name are as they were.";

// Why the pair was not saved, naming the file that failed, and what became
// of the older pair.
CString NotSavedText(const char* what, const CFileReplacement& failed, const CFileReplacement& metaOut,
                     const CFileReplacement& dataOut)
{
    using Failure = CFileReplacement::Failure;
    // The text names the file that failed and why.
    const CString text = ReplacementFailureText(what, failed);
    // A failed folder sync gets no sentence about the older files.
    if (failed.LastFailure() == Failure::FolderSync) return text;
    // After a folder or held-open failure the plain sentence is passed in place of kOlderPairKept.
    const bool nothingWritten = failed.LastFailure() == Failure::Folder || failed.LastFailure() == Failure::HeldOpen;
    return text + OlderFilesText({&metaOut, &dataOut}, nothingWritten ? " Metadata was not saved." : kOlderPairKept,
                                 " Metadata was not saved.");
}

// A line break in a header line would move line 7, the size.
bool HoldsLineBreak(const CString& text) { return text.Bytes().find('\n') != std::string::npos; }

// For example a size of -1 gives "The metadata size of this tag (-1 bytes) is not between 0 and
// ...".
CString SizeRefusedText(int32_t size)
{
    CString text;
    text.Format("The metadata size of this tag (%d bytes) is not between 0 and %d bytes. Metadata was not saved.",
                size, kWorkingMetadataSize);
    return text;
}

// Closes both files however the inject ends (no log entry, as for an inject).
// Both were only read: a close cannot lose anything.
struct InjectFiles {
    // Runs on every return of InjectMetadataPair after `closeAtEnd` is made; the results of Close
    // are dropped.
    ~InjectFiles()
    {
        (void)g_MetaFile.Close();
        (void)g_DataFile.Close();
    }
};
} // namespace

void SaveMetadata(int32_t tagIndex)
{
    if (!ValidTagIndex(tagIndex)) return;
    const int32_t size = g_Tags[tagIndex].m_nMetaSize;
    // Checked before the chooser opens, so no name is asked for a tag that cannot be saved;
    // SaveMetadataPair checks again through ReadWorkingMetadata.
    if (size < 0 || size > kWorkingMetadataSize) {
        ShowMessage(SizeRefusedText(size));
        return;
    }
    // A save chooser (FALSE) that asks before an existing file is overwritten.
    CFileDialog chooser(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, nullptr);
    if (chooser.DoModal() != IDOK) return;
    // The chosen name is kept even when the save that follows fails.
    g_strMetaFileName = chooser.GetFileName();
    SaveMetadataPair(g_strMetaFileName, tagIndex, ShowMessage);
}

bool SaveMetadataPair(const CString& metaFileName, int32_t tagIndex, const MessageSink& tell)
{
    if (!ValidTagIndex(tagIndex)) return false;
    const TagEntry& tag = g_Tags[tagIndex];
    // E.g. "tag.meta" is paired with "tag.meta.data".
    const CString dataFileName = metaFileName + ".data";
    const uint32_t metaOffset = HexToInt(tag.m_strMetaOffset);

    // The index as loaded says where the tag lies only in the file it was
    // loaded from: another program's change would save some other bytes.
    if (!MapIsStillTheOpenedFile()) {
        tell(MapReplacedMessage());
        return false;
    }
    // Reads tag.m_nMetaSize bytes at metaOffset; its status is checked case by case before
    // anything is written.
    const WorkingMetadata metadata = ReadWorkingMetadata(g_MapFile, metaOffset, tag.m_nMetaSize);
    if (metadata.status == MetadataReadStatus::SizeOutOfRange) {
        tell(SizeRefusedText(tag.m_nMetaSize));
        return false;
    }
    if (metadata.status == MetadataReadStatus::ReadError) {
        tell(FileReadFailedText(g_strMapFileName) + " Metadata was not saved.");
        return false;
    }
    if (metadata.status == MetadataReadStatus::ShortRead) {
        CString text;
        text.Format("The map file '%s' ends after %d of this tag's %d metadata bytes. Metadata was not saved.",
                    g_strMapFileName.GetString(), metadata.bytesRead, tag.m_nMetaSize);
        tell(text);
        return false;
    }
    // Checked before any file is begun, so a refused tag leaves no file behind.
    if (HoldsLineBreak(tag.m_strName) || HoldsLineBreak(tag.m_strClass1) || HoldsLineBreak(tag.m_strClass2) ||
        HoldsLineBreak(tag.m_strClass3)) {
        tell("The name or a class code of this tag holds a line break, which the data file cannot hold. Metadata "
             "was not saved.");
        return false;
    }
    for (const CString& name : {metaFileName, dataFileName}) {
        if (IsFolder(name)) {
            tell("The file " + Quoted(name) + " is a folder. Metadata was not saved.");
            return false;
        }
    }

    // Through a link the data file may be the metadata file itself.
    std::error_code linkError;
    // When either file does not exist yet, equivalent fails into linkError and answers false, so a
    // new pair goes on.
    if (std::filesystem::equivalent(std::filesystem::path(metaFileName.Bytes()),
                                    std::filesystem::path(dataFileName.Bytes()), linkError)) {
        tell("The data file " + Quoted(dataFileName) + " is the metadata file " + Quoted(metaFileName) +
             " under another name. Metadata was not saved.");
        return false;
    }

    // Both files are complete on disk before either takes the place of the
    // older one: a failure leaves the older pair as it was.
    CFileReplacement metaOut, dataOut;
    // Both replacements are discarded before the message is made, so its text about the older
    // files matches what is left; returning false lets each caller write `return refuse(...)`.
    auto refuse = [&](const char* what, CFileReplacement& failed) {
        metaOut.Discard();
        dataOut.Discard();
        tell(NotSavedText(what, failed, metaOut, dataOut));
        return false;
    };
    // Begin opens g_MetaFile on a new file that only Finish and a commit put in place of the named
    // one.
    if (!metaOut.Begin(g_MetaFile, metaFileName, CFileStream::kWriteBinaryNew)) return refuse("metadata file", metaOut);
    // A failed write fails the Finish, which gives its reason.
    static_cast<void>(g_MetaFile.Write(metadata.raw));
    if (!metaOut.Finish()) return refuse("metadata file", metaOut);

    if (!BeginDataFileReplacement(dataOut, dataFileName)) {
        // The data stream is closed here too, as on the path that got through.
        CloseDataFile();
        return refuse("data file", dataOut);
    }
    // Records are written only after the header was; `records` stays default when the header
    // failed.
    bool written = WriteDataFileHeader(g_DataFile, tag);
    RecordWriteResult records;
    if (written) {
        const RecordSource source{g_Tags, LoadedTagCount(g_IndexHeader), HexToInt(g_strMagic), metaOffset};
        records = WriteDataFileRecords(g_DataFile, metadata.raw, source);
        written = records.ok;
    }
    // Finish comes first in the && so it runs even after a failed write and gives that failure's
    // reason.
    written = dataOut.Finish() && written;
    CloseDataFile();
    if (!written) return refuse("data file", dataOut);
    // More than kMaxDataFileRecords references: both files are discarded and nothing is committed,
    // though each was written completely.
    if (!records.complete) {
        metaOut.Discard();
        dataOut.Discard();
        CString text;
        text.Format("This tag's metadata gives more than %lld references (tags of the map share identifiers). The "
                    "data file '%s' is incomplete.",
                    static_cast<long long>(kMaxDataFileRecords), dataFileName.GetString());
        tell(text + OlderFilesText({&metaOut, &dataOut}, " Metadata was not saved.", " Metadata was not saved."));
        return false;
    }
    // CommitReplacements gives the replacement that failed, or null when both took their places.
    if (CFileReplacement* failed = CommitReplacements({&metaOut, &dataOut}))
        return refuse(failed == &metaOut ? "metadata file" : "data file", *failed);
    // Told after the commit: the pair is saved, but those references keep their saved bytes on an
    // inject.
    if (records.notWritten > 0) {
        CString text;
        text.Format(records.notWritten == 1
                        ? "%lld reference of this tag was not written to the data file: the name or class of the tag "
                          "it names cannot be read back from it. An inject leaves it as saved."
                        : "%lld references of this tag were not written to the data file: the names or classes of "
                          "the tags they name cannot be read back from it. An inject leaves them as saved.",
                    static_cast<long long>(records.notWritten));
        tell(text);
    }
    // Told last, after any message about references not written.
    tell(kMetadataSavedMessage);
    return true;
}

void InjectMetadata(int32_t tagIndex, bool correct)
{
    if (!ValidTagIndex(tagIndex)) return;
    // An open chooser (TRUE); the pair must already exist.
    CFileDialog chooser(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, nullptr);
    if (chooser.DoModal() != IDOK) return;
    g_strMetaFileName = chooser.GetFileName();
    InjectMetadataPair(g_strMetaFileName, tagIndex, correct, ShowMessage);
}

bool InjectMetadataPair(const CString& metaFileName, int32_t tagIndex, bool correct, const MessageSink& tell)
{
    if (!ValidTagIndex(tagIndex)) return false;
    const TagEntry& tag = g_Tags[tagIndex];
    const CString dataFileName = metaFileName + ".data";
    // Appended to every refusal below.
    const char* const refusal = " Injection will not occur.";

    // Checked before anything is opened, so that no empty file is made
    // beside the user's files.
    for (const auto& [what, name] : {std::pair {"The metadata file ", metaFileName}, {"The data file ", dataFileName}}) {
        if (IsFolder(name)) {
            tell(what + Quoted(name) + " is a folder, not a file." + refusal);
            return false;
        }
        // A missing file is refused here rather than made by an open.
        if (!IsExistingFile(name)) {
            tell(what + Quoted(name) + " does not exist." + refusal);
            return false;
        }
    }

    if (!MapIsStillTheOpenedFile()) {
        tell(MapReplacedMessage());
        return false;
    }

    // From here on every return closes both files through the destructor.
    InjectFiles closeAtEnd;
    if (!g_MetaFile.Open(metaFileName, CFileStream::modeRead | CFileStream::modeBinary | CFileStream::modeNoCreate)) {
        tell("The metadata file " + Quoted(metaFileName) + " could not be opened." + refusal);
        return false;
    }
    // Only read: a read-only pair can be injected.
    OpenDataFileForReading(dataFileName);
    // The open's result is checked through IsOpen.
    if (!g_DataFile.IsOpen()) {
        tell("The data file " + Quoted(dataFileName) + " could not be opened." + refusal);
        return false;
    }

    const DataFileHeader header = ReadDataFileHeader(g_DataFile);
    // A failed read is refused before the header's status is looked at.
    if (g_DataFile.ReadError()) {
        tell(FileReadFailedText(dataFileName) + refusal);
        return false;
    }
    if (header.status == DataFileHeaderStatus::NoSize) {
        tell("Line 7 of the data file " + Quoted(dataFileName) + " holds no metadata size." + refusal);
        return false;
    }
    if (header.status == DataFileHeaderStatus::NegativeSize) {
        tell("Line 7 of the data file " + Quoted(dataFileName) + " holds a negative metadata size." + refusal);
        return false;
    }
    const int64_t size = header.size;
    // A block larger than the tag would overwrite bytes past it: a tag of 0x200 bytes refuses a
    // header size of 0x240; an equal or smaller size goes on.
    if (tag.m_nMetaSize < size) {
        tell(kInjectTooLargeMessage);
        return false;
    }
    if (size > kWorkingMetadataSize) {
        CString text;
        text.Format("The metadata size on line 7 of the data file '%s' (%lld bytes) is more than the %d bytes the "
                    "working buffer holds.%s",
                    dataFileName.GetString(), static_cast<long long>(size), kWorkingMetadataSize, refusal);
        tell(text);
        return false;
    }

    // Exactly `size` bytes are read from the start of the metadata file; any bytes after them are
    // not read.
    std::string raw;
    g_MetaFile.SeekRead(0);
    g_MetaFile.Read(raw, size);
    if (g_MetaFile.ReadError()) {
        tell(FileReadFailedText(metaFileName) + refusal);
        return false;
    }
    if (static_cast<int64_t>(raw.size()) < size) {
        CString text;
        text.Format("The metadata file '%s' holds %lld bytes, fewer than the %lld bytes its data file gives.%s",
                    metaFileName.GetString(), static_cast<long long>(raw.size()), static_cast<long long>(size),
                    refusal);
        tell(text);
        return false;
    }

    const uint32_t metaOffset = HexToInt(tag.m_strMetaOffset);
    // The sum is taken in 64 bits, so an offset such as 0xFFFFFF00 plus 0x200 is past the end
    // instead of wrapping; the check is skipped when the map is not open.
    if (g_MapFile.IsOpen() && int64_t(metaOffset) + size > g_MapFile.FileSize()) {
        tell("This tag's metadata lies beyond the end of the map file " + Quoted(g_strMapFileName) + "." + refusal);
        return false;
    }

    ApplySummary summary;
    int64_t furtherUnknown = 0;
    std::vector<CString> unknownMessages;
    if (correct) {
        const InjectTarget target{g_Tags, LoadedTagCount(g_IndexHeader), &g_MapFile, HexToInt(g_strMagic),
                                  metaOffset};
        // Up to kUnknownObjectMessageLimit unknown-object messages are kept; the rest are only
        // counted and told as one message after the write.
        int64_t shown = 0;
        // Taken before the records are applied, so any map read error during them is noticed
        // below.
        const int64_t mapErrors = g_MapFile.ReadErrorCount();
        summary = ApplyDataFileRecords(g_DataFile, raw, target, [&](const CString& text) {
            if (shown < kUnknownObjectMessageLimit) {
                ++shown;
                unknownMessages.push_back(UnknownObjectMessage(text));
            } else {
                ++furtherUnknown;
            }
        });
        // A record after a failed read was never seen: the block would go
        // in with some references left as saved and nothing said.
        if (g_DataFile.ReadError()) {
            tell(FileReadFailedText(dataFileName) + refusal);
            return false;
        }
        if (g_MapFile.ReadErrorCount() != mapErrors) {
            tell(FileReadFailedText(g_strMapFileName) + refusal);
            return false;
        }
        // Told only once both read checks have passed.
        for (const CString& text : unknownMessages) tell(text);
    }
    // The user may have taken their time over those messages.
    if (!MapIsStillTheOpenedFile()) {
        tell(MapReplacedMessage());
        return false;
    }

    // Only the injected bytes are written: where the block is smaller than
    // the tag, the tag's bytes past it keep their values.
    if (!WriteMapBytesAt(metaOffset, raw) || !SyncMapFile()) {
        tell(MapWriteFailedMessage());
        return false;
    }
    tell(correct ? kInjectCorrectedDoneMessage : kInjectUncorrectedDoneMessage);
    if (furtherUnknown > 0) tell(FurtherUnknownObjectsMessage(furtherUnknown));
    // Problems from applying the records are told after the done message.
    for (const CString& text : ApplyProblemMessages(summary)) tell(text);
    return true;
}
