// The scanner side of the Tag Controls dialog: Scan Metadata, the
// selection of a scan result and Update Item.
#include "tagcontrols/TagInfo.h"

#include "map/HexCodec.h"
#include "map/MapFiles.h"
#include "map/MapState.h"
#include "map/MapWrite.h"
#include "messagebox/MessageDialog.h"
#include "metadata/WorkingMetadata.h"
#include "res/ResourceIds.h"
#include "tagcontrols/ScanEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace {

// The same text is added as the last entry of the scan tag list, so a record shown with it matches
// an entry exactly; FindTagByText never returns it unless a loaded tag happens to spell it, so
// choosing it makes PatchScanRecord write nothing for a 'd' or 'l' record.
const char* const kNulledOutEntry = "\xFF\xFF\xFF\xFF -- Nulled Out";

// The text that fills the scan tag list and the one FindTagByText compares against; both depend on
// this one format.
CString TagText(int k) { return g_Tags[k].m_strClass1 + " -- " + g_Tags[k].m_strName; }

// The tag text a 'd' or 'l' record shows: the Nulled Out entry for a
// reference past the loaded tags, whatever an earlier map left in that slot.
CString RecordTagText(const ScanRecord& record)
{
    // Only tag numbers from 0 to the loaded count minus one name a loaded tag; any other number,
    // negative included, shows the Nulled Out entry.
    const int loaded = LoadedTagCount(g_IndexHeader);
    if (record.m_nTag < 0 || record.m_nTag >= loaded) return kNulledOutEntry;
    CString text = TagText(record.m_nTag);
    // A slot with an empty class and an empty name joins to exactly " -- ", which is shown as the
    // Nulled Out entry too.
    return text == " -- " ? CString(kNulledOutEntry) : text;
}

bool IsHexText(const CString& text)
{
    // Empty text counts as not hexadecimal, so an empty target is refused; "1A0" passes, while
    // "0x1A0" fails on its 'x'.
    if (text.IsEmpty()) return false;
    return std::all_of(text.Bytes().begin(), text.Bytes().end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

} // namespace

// Shown when the bytes at a record's offset no longer match the ones recorded when the tag was
// scanned.
const char* const kMetadataChangedSinceScanMessage =
    "This tag's metadata has changed since it was scanned. Scan it again before updating an item. "
    "Nothing was written.";

namespace {

// Adds the closing sentence to a reason: Nothing("A class code has four characters.") gives "A
// class code has four characters. Nothing was written."
CString Nothing(const char* why)
{
    CString text = why;
    return text + " Nothing was written.";
}

} // namespace

// Searches every slot, not only those the last scan filled, for the one holding this tree item; a
// null item or one without a record gives -1.
int CTagInfo::FindScanRecord(HTREEITEM item)
{
    if (item == nullptr) return -1;
    for (int i = 0; i < kMaxScanRecords; ++i)
        if (g_ScanRecords[i].m_hItem == item) return i;
    return -1;
}

// The six root handles from the newest scan; a root has no record, and both handlers return early
// when it is selected.
bool CTagInfo::IsScanRoot(HTREEITEM item) const
{
    return item != nullptr && (item == m_hDependencies || item == m_hLoneIDs || item == m_hReflexives ||
                               item == m_hPointers || item == m_hFloats || item == m_hShorts);
}

// The first loaded tag with this text wins, so two tags with the same class and name both resolve
// to the lower index.
int CTagInfo::FindTagByText(const CString& text)
{
    const int loaded = LoadedTagCount(g_IndexHeader);
    for (int k = 0; k < loaded; ++k)
        if (TagText(k) == text) return k;
    return -1;
}

bool CTagInfo::ShowsRecord(int record) const
{
    // The slot must still hold the tree item that was shown; a slot refilled by a later scan fails
    // this test, and then every field counts as changed.
    return record >= 0 && record == m_nShownRecord && g_ScanRecords[record].m_hItem == m_hShownItem;
}

int CTagInfo::ScanClassLimit() const
{
    // Only a Dependency's patch uses the text as a class code; otherwise it
    // is a target offset, or unused, and a stale target must not block the
    // other buttons.
    const int record = FindScanRecord(m_treeScanner.GetSelectedItem());
    // Four characters for a Dependency's class code, eight otherwise, enough for an eight-digit
    // hexadecimal target.
    return record >= 0 && g_ScanRecords[record].m_chType == 'd' ? 4 : 8;
}

void CTagInfo::OnScanMetadata()
{
    HTREEITEM roots[kScanRootCount];
    // Roots are added after whatever the tree already holds; the members keep only the newest set.
    for (int r = 0; r < kScanRootCount; ++r)
        roots[r] = m_treeScanner.InsertItem(ScanRootText(static_cast<ScanRoot>(r)), TVI_ROOT, TVI_LAST);
    m_hDependencies = roots[static_cast<int>(ScanRoot::Dependencies)];
    m_hLoneIDs = roots[static_cast<int>(ScanRoot::LoneIDs)];
    m_hReflexives = roots[static_cast<int>(ScanRoot::Reflexives)];
    m_hPointers = roots[static_cast<int>(ScanRoot::Pointers)];
    m_hFloats = roots[static_cast<int>(ScanRoot::Floats)];
    m_hShorts = roots[static_cast<int>(ScanRoot::Shorts)];

    // A scan writes nothing: after the platform has told the user of a
    // refused control, it goes on with what the members hold.
    UpdateData(TRUE);

    ScanSwitches switches;
    switches.dependencies = m_bDependencies != FALSE;
    switches.loneIDs = m_bLoneIDs != FALSE;
    switches.reflexives = m_bReflexives != FALSE;
    switches.pointers = m_bPointers != FALSE;
    switches.floats = m_bFloats != FALSE;
    switches.shorts = m_bShorts != FALSE;
    // The check boxes as just read choose which kinds of value the scan looks for.
    const ScanResult result = ScanTagMetadata(m_nTagIndex, switches, m_fFloatPrecision);

    int n = 0;
    for (const ScanItem& item : result.items) {
        // Items past kMaxScanRecords get neither a tree item nor a record; slots past the last one
        // filled keep what an earlier scan stored.
        if (n >= kMaxScanRecords) break;
        HTREEITEM handle = m_treeScanner.InsertItem(item.text, roots[static_cast<int>(RootOf(item.kind))], TVI_LAST);
        StoreScanRecord(item, handle, g_ScanRecords[n]);
        ++n;
    }
    UpdateData(FALSE);
    for (const CString& message : result.messages) ShowMessage(message);
}

void CTagInfo::OnSelchangedScanTree(NMHDR* /*pNMHDR*/, LRESULT* pResult)
{
    *pResult = 0;
    HTREEITEM selected = m_treeScanner.GetSelectedItem();
    if (IsScanRoot(selected)) return;
    m_nScanItem = FindScanRecord(selected);
    // An item without a record leaves the members as they are and shows them again.
    if (m_nScanItem < 0) {
        UpdateData(FALSE);
        return;
    }
    // The list is filled once: every loaded tag's text, then the Nulled Out entry, and the flag is
    // set below.
    if (!g_bTagListFilled) {
        const int loaded = LoadedTagCount(g_IndexHeader);
        for (int k = 0; k < loaded; ++k) m_comboScanTag.AddString(TagText(k));
        m_comboScanTag.AddString(kNulledOutEntry);
    }
    const ScanRecord& record = g_ScanRecords[m_nScanItem];
    switch (record.m_chType) {
    case 'd':
        m_strScanClass = record.m_strClass;
        m_strScanTag = RecordTagText(record);
        break;
    case 'l': m_strScanTag = RecordTagText(record); break;
    case 'r':
    case 'p':
        m_strScanTag.Empty();
        // For 'r' and 'p' the class box holds the target in hexadecimal and the value box holds
        // the count.
        m_strScanClass = IntToHex(static_cast<int32_t>(record.m_dwTarget));
        m_dScanValue = record.m_nCount;
        break;
    case 'f':
        m_strScanTag.Empty();
        m_strScanClass.Empty();
        m_dScanValue = record.m_fValue;
        break;
    case 's':
        m_strScanTag.Empty();
        m_strScanClass.Empty();
        m_dScanValue = record.m_sValue;
        break;
    default: break;
    }
    g_bTagListFilled = true;
    UpdateData(FALSE);
    // What was shown is kept so that PatchScanRecord can tell a field the user edited from one
    // left as shown.
    m_nShownRecord = m_nScanItem;
    m_hShownItem = record.m_hItem;
    m_strShownScanTag = m_strScanTag;
    m_strShownScanClass = m_strScanClass;
    m_dShownScanValue = m_dScanValue;
}

// Returns false with a refusal when nothing may be written; true with first not below end when
// nothing needed patching. Types other than 'd', 'l' and 'r' patch nothing.
bool CTagInfo::PatchScanRecord(const ScanRecord& record, std::string& block, uint32_t& first, uint32_t& end,
                               CString& refusal)
{
    const int64_t size = static_cast<int64_t>(block.size());
    const int64_t off = record.m_nOffset;
    const bool shown = ShowsRecord(m_nScanItem);
    // An empty range, first equal to the size and end zero, so first < end only after a put.
    first = static_cast<uint32_t>(block.size());
    end = 0;
    auto put = [&](int64_t at, const std::string& bytes) {
        std::copy(bytes.begin(), bytes.end(), block.begin() + at);
        // Puts of four bytes at off - 12 and at off give first = off - 12 and end = off + 4; the
        // eight bytes between are written back as read.
        first = std::min(first, static_cast<uint32_t>(at));
        end = std::max(end, static_cast<uint32_t>(at + static_cast<int64_t>(bytes.size())));
    };
    auto outside = [&](int64_t from, int64_t to) {
        if (from >= 0 && to <= size) return false;
        refusal.Format("This item's patch would reach outside the tag's metadata (offset 0x%llx of %lld bytes). "
                       "Nothing was written.",
                       static_cast<unsigned long long>(off), static_cast<long long>(size));
        return true;
    };

    switch (record.m_chType) {
    case 'd':
    case 'l': {
        // An untouched tag text stands for the record's own tag, never for
        // a namesake listed first, and keeps the identifier bytes as found.
        const bool tagChanged = !(shown && m_strScanTag == m_strShownScanTag);
        const bool recordTagLoaded = record.m_nTag >= 0 && record.m_nTag < LoadedTagCount(g_IndexHeader);
        const int k = tagChanged ? FindTagByText(m_strScanTag) : (recordTagLoaded ? record.m_nTag : -1);
        if (k < 0) return true;
        const bool classChanged = record.m_chType == 'd' && !(shown && m_strScanClass == m_strShownScanClass);
        if (!tagChanged && !classChanged) return true;
        // The class code sits 12 bytes before the offset and the identifier four bytes at it:
        // class only checks off - 12 to off - 8, tag only off to off + 4, both off - 12 to off +
        // 4.
        if (outside(classChanged ? off - 12 : off, tagChanged ? off + 4 : off - 8)) return false;
        if (classChanged && m_strScanClass.GetLength() != 4) {
            refusal = Nothing("A class code has four characters.");
            return false;
        }
        std::string identifier;
        if (tagChanged) {
            // Tag k's identifier as its index entry stores it.
            g_MapFile.SeekRead(IndexEntryOffset(k) + 0x0C);
            if (g_MapFile.Read(identifier, 4) != 4) {
                refusal.Format("The identifier of the chosen tag could not be read from the map file '%s'. "
                               "Nothing was written.",
                               g_strMapFileName.GetString());
                return false;
            }
        }
        // Reversed, as index entries store class codes: "abcd" is written as the bytes "dcba".
        if (classChanged) put(off - 12, std::string(m_strScanClass.Bytes().rbegin(), m_strScanClass.Bytes().rend()));
        if (tagChanged) put(off, identifier);
        return true;
    }
    case 'r': {
        const bool countChanged = !(shown && m_dScanValue == m_dShownScanValue);
        const bool targetChanged = !(shown && m_strScanClass == m_strShownScanClass);
        if (!countChanged && !targetChanged) return true;
        // The count is truncated: 65535.9 is written as 65535 and -0.5 as 0, while -1 and 65536
        // are refused.
        if (countChanged && !(m_dScanValue > -1.0 && m_dScanValue < 65536.0)) {
            refusal = Nothing("The chunk count must be a number from 0 to 65535.");
            return false;
        }
        if (targetChanged && !IsHexText(m_strScanClass)) {
            refusal = Nothing("The target must be written in hexadecimal digits only.");
            return false;
        }
        // The count is two bytes at off - 4 and the target four bytes at off.
        if (outside(countChanged ? off - 4 : off, targetChanged ? off + 4 : off - 2)) return false;
        if (countChanged) put(off - 4, LittleEndianBytes(static_cast<uint32_t>(std::trunc(m_dScanValue)), 2));
        if (targetChanged) {
            // The target is relative to this tag's metadata: a target of 0x10 with a meta offset
            // of 0x1000 stores 0x1010 plus the magic.
            const uint32_t pointer =
                HexToInt(m_strScanClass) + HexToInt(g_strMagic) + HexToInt(g_Tags[m_nTagIndex].m_strMetaOffset);
            put(off, LittleEndianBytes(pointer, 4));
        }
        return true;
    }
    default: return true;
    }
}

void CTagInfo::OnUpdateItem()
{
    HTREEITEM selected = m_treeScanner.GetSelectedItem();
    if (IsScanRoot(selected)) return;
    m_nScanItem = FindScanRecord(selected);
    // A refused control would otherwise be written with its older value.
    if (!UpdateData(TRUE)) return;
    if (m_nScanItem < 0) return;

    const TagEntry& tag = g_Tags[m_nTagIndex];
    const uint32_t metaOffset = HexToInt(tag.m_strMetaOffset);
    if (!MapIsStillTheOpenedFile()) {
        ShowMessage(MapReplacedMessage());
        return;
    }
    // Read fresh from the file, so the patch starts from the bytes as they are now.
    WorkingMetadata metadata = ReadWorkingMetadata(g_MapFile, metaOffset, tag.m_nMetaSize);
    if (metadata.status == MetadataReadStatus::ReadError) {
        ShowMessage(FileReadFailedText(g_strMapFileName) + " Nothing was written.");
        return;
    }
    if (metadata.status == MetadataReadStatus::SizeOutOfRange) {
        CString text;
        text.Format("The metadata size of this tag (%d bytes) is not between 0 and %d bytes. Nothing was written.",
                    tag.m_nMetaSize, kWorkingMetadataSize);
        ShowMessage(text);
        return;
    }
    if (metadata.status == MetadataReadStatus::ShortRead) {
        CString text;
        text.Format("The map file '%s' ends after %d of this tag's %d metadata bytes. Nothing was written.",
                    g_strMapFileName.GetString(), metadata.bytesRead, tag.m_nMetaSize);
        ShowMessage(text);
        return;
    }
    // The block as stored: a write-back from the text form would turn
    // every 0x78 byte into zero.
    std::string& block = metadata.raw;
    // The record's offset means what the scan found there only while those
    // bytes are unchanged: an inject since the scan may have put anything
    // at that offset.
    const ScanRecord& record = g_ScanRecords[m_nScanItem];
    // Compares the bytes now at the record's offset with those the scan recorded there.
    if (FoundBytes(block, record.m_nOffset) != record.m_strFound) {
        ShowMessage(kMetadataChangedSinceScanMessage);
        return;
    }

    uint32_t first = 0;
    uint32_t end = 0;
    CString refusal;
    if (!PatchScanRecord(record, block, first, end, refusal)) {
        ShowMessage(refusal);
        return;
    }
    // Bytes outside the patch are as read, so only the patched run is written.
    if (first < end) {
        const std::string_view run = std::string_view(block).substr(first, end - first);
        // The run lands at the tag's metadata offset plus the first patched byte.
        if (!WriteMapBytesAt(static_cast<int64_t>(metaOffset) + first, run) || !SyncMapFile()) {
            ShowMessage(MapWriteFailedMessage());
            return;
        }
    }
    // Also runs when nothing was patched; a further update needs a new scan, which records the
    // bytes found again.
    OnClearScanner();
}
