// Where Save Changes may put a tag name that has grown longer than the
// stored one: at the header's EoF position as loaded, and only after the
// end of the data the map is known to use, so that no header field, index
// entry, other name or metadata is overwritten, the EoF position never
// drops below data the map still uses, and the file never grows by a run
// of zero bytes.
#pragma once

#include <cstdint>

// The header as the map stores it: the editor reads only a few of its
// fields, but the whole of it belongs to the map.
constexpr int64_t kMapHeaderBytes = 0x800;

enum class NameMoveCheck {
    Fits,       // after the end of the map's data, or onto the end of the file
    OutOfRange, // the name or the new EoF position would pass 0xFFFFFFFF
    PastEnd,    // the EoF position lies past the end of the file
    InUse,      // the map's data goes on past the EoF position, or the name would cover some of it
    ReadFailed, // the index or the bytes before the EoF position could not be read
};

// Checks a name of `length` characters and its zero byte at the open map's
// EoF position as loaded (g_MapHeader, g_IndexHeader, g_strMagic). The
// header, the index with every entry the index header counts, and each
// entry's name and metadata must end at that position or before it when
// they start inside the file, and must not lie under the name when they
// start past its end. `movedTag` is the tag whose name an earlier move put
// at the EoF position (-1: none): that name is replaced, not kept.
// The index is read once, piece by piece: the cost is bounded by the file.
NameMoveCheck CheckNameMove(int length, int64_t fileSize, int movedTag);
