// CBitmap: a bitmap resource of the resource module in force.
#include "platform/afx/CBitmap.h"

#include <cstdlib>
#include <vector>

#include "platform/afx/AfxResource.h"

namespace {

// Reads byte by byte, so neither the alignment nor the byte order of the host matters. There is no
// bounds check: the caller must make sure that `at + 3` is inside the vector.
int32_t ReadLe32(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                                (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}

int ReadLe16(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8);
}

}  // namespace

BOOL CBitmap::LoadBitmap(UINT id)
{
    const CResourceModule* module = AfxResourceModule(AfxGetResourceHandle());
    std::vector<uint8_t> dib;
    // Twelve bytes cover the size field and the dimensions of both header forms, so the reads
    // below stay inside.
    if (!module || !module->FindBitmap(static_cast<int>(id), dib) || dib.size() < 12)
        return FALSE;
    int width = 0;
    int height = 0;
    const int32_t headerSize = ReadLe32(dib, 0);
    if (headerSize == 12) {  // BITMAPCOREHEADER
        width = ReadLe16(dib, 4);
        height = ReadLe16(dib, 6);
    } else if (headerSize >= 40 && dib.size() >= 40) {  // BITMAPINFOHEADER and its successors
        width = std::abs(ReadLe32(dib, 4));
        // A negative height marks a bitmap stored top row first; its size is the absolute value,
        // so -32 gives 32.
        height = std::abs(ReadLe32(dib, 8));
    } else {
        return FALSE;
    }
    // The old bitmap goes only after the new one has passed the checks, so a failed load leaves it
    // in place.
    DeleteObject();
    auto* data = new GdiObjectData;
    data->kind = GdiObjectData::Kind::Bitmap;
    data->bitmapId = static_cast<int>(id);
    data->bitmapWidth = width;
    data->bitmapHeight = height;
    return Own(data);
}

SIZE CBitmap::GetSize() const
{
    GdiObjectData* data = GdiData(m_hObject);
    return data ? SIZE{data->bitmapWidth, data->bitmapHeight} : SIZE{0, 0};
}
