/*
 * Reads fields at fixed offsets of the open map's header into g_MapHeader as hexadecimal text. The
 * detection functions parse those texts back into numbers to choose the format, the type and the
 * Xbox free space, and match the name text to a nickname. Each detection treats a file shorter
 * than kMapHeaderEnd as unidentified, so ReadMapHeader must run before them. The tree colour is
 * looked up from the nickname, so it is only meaningful once DetectMapNickname has run.
 */
#include "map/MapHeader.h"

#include "map/HexCodec.h"
#include "map/MapBytes.h"
#include "map/MapFiles.h"
#include "map/MapState.h"

#include <cstdio>

namespace {
CString ReadFourByteField(CFileStream& stream, int64_t offset)
{
    // Four bytes at the offset, shown as hex with no leading zeros.
    return HexWithoutLeadingZeros(ReadNumberAt(stream, offset, 4));
}

// One digit below 0x10, four digits (leading zeros kept) from 0x10 up.
CString ReadTwoByteField(CFileStream& stream, int64_t offset)
{
    uint32_t value = ReadNumberAt(stream, offset, 2);
    char text[8];
    // For example, 5 gives "5" and 0x1A gives "001a", so an Xbox version reads exactly "5", the
    // text ComputeEofSpace compares against.
    std::snprintf(text, sizeof text, value < 0x10 ? "%x" : "%04x", value);
    return CString(text);
}

CString ReadTextField(CFileStream& stream, int64_t offset)
{
    std::string bytes = ReadBytesAt(stream, offset, 32);
    // A 32-byte field is cut at its first NUL; a field with no NUL keeps all 32 bytes.
    size_t end = bytes.find('\0');
    return CString(bytes.substr(0, end));
}

struct Nickname {
    const char* internalName;
    const char* nickname;
};

// Each header map name is matched to the display nickname that DetectMapNickname logs and the tree
// colour uses.
constexpr Nickname kNicknames[] = {
    {"bloodgulch", "Blood Gulch"},
    {"a10", "Pillar of Autumn"},
    {"a30", "Halo"},
    {"a50", "The Truth and Reconciliation"},
    {"b30", "The Silent Cartographer"},
    {"b40", "Assault on the Control Room"},
    {"c10", "343 Guilty Spark"},
    {"c20", "The Library"},
    {"c40", "Two Betrayals"},
    {"d20", "Keyes"},
    {"d40", "The Maw"},
    {"sidewinder", "Sidewinder"},
    {"hangemhigh", "Hang 'em High"},
    {"beavercreek", "Battle Creek"},
    {"damnation", "Damnation"},
    {"chillout", "Chill Out"},
    {"boardingaction", "Boarding Action"},
    {"carousel", "Derelict"},
    {"ratrace", "Rat Race"},
    {"longest", "Longest"},
    {"prisoner", "Prisoner"},
    {"wizard", "Wizard"},
    {"putput", "Chiron TL34"},
    {"gephyrophobia", "Gephyrophobia"},
    {"dangercanyon", "Danger Canyon"},
    {"deathisland", "Death Island"},
    {"infinity", "Infinity"},
    {"icefields", "Icefields"},
    {"timberland", "Timberland"},
    {"ui", "User Interface"},
};

struct TreeColor {
    const char* nickname;
    COLORREF color;
};

// Nicknames missing from this table, "Unknown" among them, get kDefaultTreeColor.
constexpr TreeColor kTreeColors[] = {
    {"Blood Gulch", RGB(255, 128, 64)},
    {"The Silent Cartographer", RGB(22, 207, 36)},
    {"The Truth and Reconciliation", RGB(238, 0, 238)},
    {"Halo", RGB(24, 214, 3)},
    {"The Library", RGB(137, 126, 112)},
    {"Pillar of Autumn", RGB(158, 160, 160)},
    {"Keyes", RGB(193, 0, 188)},
    {"Assault on the Control Room", RGB(255, 255, 255)},
    {"Two Betrayals", RGB(155, 140, 154)},
    {"343 Guilty Spark", RGB(88, 158, 84)},
    {"The Maw", RGB(163, 160, 80)},
    {"Chill Out", RGB(173, 36, 225)},
    {"Damnation", RGB(183, 72, 225)},
};
constexpr COLORREF kDefaultTreeColor = RGB(187, 187, 187);

// A file that ends inside its header is identified as nothing: its missing
// bytes would read as zeros (type 0, "Campaign"), and a name cut short
// could pass for a known map's.
bool HeaderIsCut() { return g_MapFile.FileSize() < kMapHeaderEnd; }

constexpr int32_t kXboxCampaignLimit = 0x11600000;
constexpr int32_t kXboxMultiplayerLimit = 0x2F00000;
} // namespace

void ReadMapHeader()
{
    MapHeaderInfo& header = g_MapHeader;
    header.m_strIndexOffset = ReadFourByteField(g_MapFile, 0x10);
    header.m_strMapName = ReadTextField(g_MapFile, 0x20);
    header.m_strBuildDate = ReadTextField(g_MapFile, 0x40);
    header.m_strEofPosition = ReadFourByteField(g_MapFile, 0x08);
    header.m_strVersion = ReadTwoByteField(g_MapFile, 0x04);
    header.m_strMapType = ReadTwoByteField(g_MapFile, 0x60);
    // A two-byte field the file holds no byte of would read as "0", a value
    // the file does not hold.
    const int64_t size = g_MapFile.FileSize();
    // A file of 4 bytes or fewer holds no byte of the version, and one of 0x60 bytes or fewer
    // holds no byte of the type.
    if (size <= 0x04) header.m_strVersion.Empty();
    if (size <= 0x60) header.m_strMapType.Empty();
}

void ReadInputMapHeader()
{
    g_InputMapHeader.m_strIndexOffset = ReadFourByteField(g_InputMapFile, 0x10);
    g_InputMapHeader.m_strEofPosition = ReadFourByteField(g_InputMapFile, 0x08);
}

void DetectMapFormat()
{
    // A cut header forces 0, which matches no case and so gives "Unknown".
    switch (HeaderIsCut() ? 0u : HexToInt(g_MapHeader.m_strVersion)) {
    case 5: g_strMapFormat = "Xbox"; break;
    case 7: g_strMapFormat = "PC"; break;
    default: g_strMapFormat = "Unknown"; break;
    }
    LogEntry("\tMap format: " + g_strMapFormat + "\n");
}

void DetectMapType()
{
    // 0xFFFF is forced instead of 0, because 0 would read as "Campaign".
    switch (HeaderIsCut() ? 0xFFFFu : HexToInt(g_MapHeader.m_strMapType)) {
    case 0: g_strMapType = "Campaign"; break;
    case 1: g_strMapType = "Multiplayer"; break;
    case 2: g_strMapType = "User Interface"; break;
    default: g_strMapType = "Unknown"; break;
    }
    LogEntry("\tMap type: " + g_strMapType + "\n");
}

void DetectMapNickname()
{
    g_strMapNickname = "Unknown";
    for (const Nickname& row : kNicknames) {
        // The first row whose internal name equals the header name wins; a cut header matches no
        // row.
        if (!HeaderIsCut() && g_MapHeader.m_strMapName == row.internalName) {
            g_strMapNickname = row.nickname;
            break;
        }
    }
    LogEntry("\tMap nickname: " + g_strMapNickname + "\n");
}

void ComputeEofSpace()
{
    // Reset first, so every early return leaves 0.
    g_nEofSpace = 0;
    // Only the exact text "5" passes, which ReadTwoByteField produces for version 5.
    if (HeaderIsCut() || g_MapHeader.m_strVersion != "5") return;
    // 32-bit wrap-around: an EoF position past the limit gives a negative space.
    const uint32_t eof = HexToInt(g_MapHeader.m_strEofPosition);
    switch (HexToInt(g_MapHeader.m_strMapType)) {
    // For example, an EoF position 0x10 past the limit wraps to 0xFFFFFFF0 as unsigned, and the
    // cast gives -16.
    case 0: g_nEofSpace = static_cast<int32_t>(static_cast<uint32_t>(kXboxCampaignLimit) - eof); break;
    case 1: g_nEofSpace = static_cast<int32_t>(static_cast<uint32_t>(kXboxMultiplayerLimit) - eof); break;
    default: break;
    }
}

COLORREF TreeColorForNickname(const CString& nickname)
{
    // An exact comparison with each row in turn; the first equal row gives the colour.
    for (const TreeColor& row : kTreeColors)
        if (nickname == row.nickname) return row.color;
    return kDefaultTreeColor;
}

void SetTreeColorForMap(CTreeCtrl* tree)
{
    // A null tree is ignored.
    if (tree) tree->SetBkColor(TreeColorForNickname(g_strMapNickname));
}
