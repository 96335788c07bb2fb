#include "tagcontrols/NameMove.h"

#include "map/HexCodec.h"
#include "map/MapBytes.h"
#include "map/MapState.h"
#include "map/TagIndex.h"

#include <algorithm>
#include <string>

namespace {
constexpr int64_t kFourGiB = int64_t {1} << 32;
// The loader reads a name no further: one without a zero byte within
// these bytes is taken to end there.
constexpr int64_t kNameReach = kMaxTagNameLength + 1;
constexpr int64_t kEntriesPerRead = 1024;
} // namespace

NameMoveCheck CheckNameMove(int length, int64_t fileSize, int movedTag)
{
    const int64_t at = HexToInt(g_MapHeader.m_strEofPosition);
    const int64_t end = at + std::max(length, 0) + 1;
    // Neither the name's address nor the new EoF position could say where
    // a name past the top of the 32-bit range ends.
    if (end > int64_t {0xFFFFFFFF}) return NameMoveCheck::OutOfRange;
    if (at > fileSize) return NameMoveCheck::PastEnd;

    // A used region [from, to) is in the way when it starts inside the
    // file and ends after the EoF position (the data would end below it),
    // or starts past the end of the file where the name would cover it.
    const int64_t reach = std::max(fileSize, end);
    auto inTheWay = [&](int64_t from, int64_t to) { return to > at && from < reach; };
    // The last tag's block has no size: the next region after it ends it,
    // or the end of the file when none starts after it inside the file.
    int64_t lastStart = 0;
    auto starts = [&](int64_t from) {
        if (from < fileSize) lastStart = std::max(lastStart, from);
    };

    if (inTheWay(0, kMapHeaderBytes)) return NameMoveCheck::InUse;
    const int64_t index = HexToInt(g_MapHeader.m_strIndexOffset);
    const int64_t count = std::max(g_IndexHeader.m_nTagCount, 0);
    const int64_t entries = index + kIndexHeaderSize;
    const int64_t indexEnd = entries + kIndexEntrySize * count;
    // An index running past the top of the 32-bit range goes on at offset
    // 0: the loader read its entries there, over the header.
    if (indexEnd > kFourGiB || inTheWay(index, indexEnd)) return NameMoveCheck::InUse;
    // Not in the way and starting inside the file, the index lies wholly
    // below the EoF position; else nothing of it is in the file.
    if (index >= fileSize || count == 0) return NameMoveCheck::Fits;
    starts(index);

    const int64_t readErrors = g_MapFile.ReadErrorCount();
    // A name starting close below the EoF position must have its zero byte
    // before it: one read of those bytes serves every such name.
    const int64_t windowStart = std::max<int64_t>(0, at - kNameReach);
    const std::string window = ReadBytesAt(g_MapFile, windowStart, at - windowStart);
    const size_t zero = window.find_last_of('\0');
    const int64_t lastZero = zero == std::string::npos ? -1 : windowStart + static_cast<int64_t>(zero);
    auto nameInTheWay = [&](int64_t from, bool replaced) {
        starts(from);
        if (replaced) return false;
        if (from >= at) return from < reach;
        return from >= windowStart && lastZero < from;
    };

    const uint32_t magic = HexToInt(g_strMagic);
    uint32_t metaAddress = 0;
    for (int64_t first = 0; first < count; first += kEntriesPerRead) {
        const int64_t n = std::min(kEntriesPerRead, count - first);
        const std::string piece = ReadBytesAt(g_MapFile, entries + kIndexEntrySize * first, kIndexEntrySize * n);
        if (g_MapFile.ReadErrorCount() != readErrors) return NameMoveCheck::ReadFailed;
        for (int64_t i = 0; i < n; ++i) {
            const int64_t k = first + i;
            const size_t e = static_cast<size_t>(kIndexEntrySize * i);
            const int64_t name = static_cast<uint32_t>(ReadLittleEndian(piece, e + 0x10, 4) - magic);
            if (nameInTheWay(name, k == movedTag && name == at)) return NameMoveCheck::InUse;
            // The block before this entry's ends at this entry's address;
            // one whose size is not positive uses its first byte at least.
            const uint32_t nextAddress = ReadLittleEndian(piece, e + 0x14, 4);
            if (k > 0) {
                const int64_t block = static_cast<uint32_t>(metaAddress - magic);
                const int64_t size = static_cast<int32_t>(nextAddress - metaAddress);
                starts(block);
                if (inTheWay(block, block + std::max<int64_t>(size, 1))) return NameMoveCheck::InUse;
            }
            metaAddress = nextAddress;
        }
    }
    if (g_MapFile.ReadErrorCount() != readErrors) return NameMoveCheck::ReadFailed;

    // Every other region inside the file starts below the EoF position by
    // now: one after the last block's start ends that block there. One
    // starting with it (another tag's block at the same address) does not.
    const int64_t lastBlock = static_cast<uint32_t>(metaAddress - magic);
    const int64_t lastBlockEnd = lastBlock < fileSize && lastStart <= lastBlock ? fileSize : lastBlock + 1;
    if (inTheWay(lastBlock, lastBlockEnd)) return NameMoveCheck::InUse;
    return NameMoveCheck::Fits;
}
