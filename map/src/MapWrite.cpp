/*
 * Writes to the open map file only inside allowed bounds, syncs it, and builds the messages that
 * tell the user a map write failed. Each write or sync calls NoteMapWritten whether it succeeded
 * or not. The partial and unflushed messages both begin with MapWriteFailedMessage and add which
 * fields were written.
 */
#include "map/MapWrite.h"

#include "map/MapFiles.h"
#include "map/MapState.h"

bool WriteMapBytesAt(int64_t position, std::string_view bytes, MapWriteLimit limit)
{
    if (!g_MapFile.IsOpen() || position < 0) return false;
    const int64_t end = position + static_cast<int64_t>(bytes.size());
    // With FileEnd a write may not grow the file; otherwise it must end within the 32-bit offset
    // range, so 4 bytes at 0xFFFFFFFE end at 0x100000002 and are refused.
    const int64_t last = limit == MapWriteLimit::FileEnd ? g_MapFile.FileSize() : int64_t {0xFFFFFFFF};
    if (end > last) return false;
    g_MapFile.SeekWrite(position);
    const bool written = g_MapFile.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Also a write cut short: what it changed is the editor's own.
    NoteMapWritten();
    return written;
}

bool SyncMapFile()
{
    const bool synced = g_MapFile.Sync();
    NoteMapWritten();
    return synced;
}

CString MapWriteFailedMessage()
{
    return "Writing to the map file '" + g_strMapFileName + "' failed. The change may be only partly written.";
}

namespace {
CString JoinedFields(const std::vector<CString>& fields)
{
    CString text;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += ", ";
        text += fields[i];
    }
    return text;
}
} // namespace

CString PartialMapWriteMessage(const std::vector<CString>& written, const CString& failed)
{
    // An empty list reads "nothing", so the sentence stays whole.
    const CString before = written.empty() ? CString("nothing") : JoinedFields(written);
    return MapWriteFailedMessage() + " Written before the failure: " + before + ". Perhaps written in part: " + failed +
           ".";
}

CString UnflushedMapWriteMessage(const std::vector<CString>& written)
{
    // After a failed sync no field counts as surely written: {"A","B"} gives "Written before the
    // failure: nothing. Perhaps written in part: A, B."
    return PartialMapWriteMessage({}, JoinedFields(written));
}
