// Decoding of uncompressed device-independent bitmaps into RGB pixels.
#include "platform/ui/gui/GuiImage.h"

namespace {

// Turns the bytes of an uncompressed bitmap into tightly packed RGB with the top row first.
// FromDib checks the header fields, then the extent of the colour table and of the pixel rows
// against `size`, and only after that allocates and converts, so the pixel loop does no bounds
// checks on its rows. The little-endian readers check no length either; their callers must have
// made sure of the bytes first.
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

GuiImage GuiImage::FromDib(const uint8_t* data, size_t size)
{
    GuiImage none;
    if (!data)
        return none;
    size_t pixelOffset = 0;  // from a file header; 0: right after the colour table
    if (size >= 14 && data[0] == 'B' && data[1] == 'M') {
        pixelOffset = Le32(data + 10);
        data += 14;
        size -= 14;
        if (pixelOffset < 14)
            return none;
        // The file header's offset counts from the start of the file, but `data` has moved on by
        // 14 bytes: a stored 54 becomes 40.
        pixelOffset -= 14;
    }
    if (size < 40)
        return none;
    const uint32_t headerSize = Le32(data);
    const int32_t width = static_cast<int32_t>(Le32(data + 4));
    const int32_t rawHeight = static_cast<int32_t>(Le32(data + 8));
    const uint16_t bits = Le16(data + 14);
    const uint32_t compression = Le32(data + 16);
    uint32_t colours = Le32(data + 32);
    if (headerSize < 40 || size_t(headerSize) > size || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN ||
        compression != 0)
        return none;
    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -int64_t(rawHeight) : rawHeight;
    if (width > 16384 || height > 16384)
        return none;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return none;
    // A count of zero means the full table, so 4 bits give 16 entries; a larger count is cut to
    // what an index can reach.
    if (bits <= 8 && (colours == 0 || colours > (1u << bits)))
        colours = 1u << bits;
    if (bits > 8)
        colours = 0;
    const size_t tableOffset = headerSize;
    const size_t tableSize = size_t(colours) * 4;
    if (tableOffset + tableSize > size)
        return none;
    if (pixelOffset == 0)
        pixelOffset = tableOffset + tableSize;
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, hence 16 bytes.
    const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    // The offset is compared first so that the subtraction cannot wrap; the 16384 limits keep the
    // product small.
    if (pixelOffset > size || stride * size_t(height) > size - pixelOffset)
        return none;

    GuiImage image;
    image.width = width;
    image.height = static_cast<int>(height);
    image.rgb.resize(size_t(width) * size_t(height) * 3);
    const uint8_t* table = data + tableOffset;
    for (int64_t y = 0; y < height; ++y) {
        // A positive height stores the bottom row first: with 3 rows, output row 0 reads stored
        // row 2.
        const uint8_t* row = data + pixelOffset + stride * size_t(topDown ? y : height - 1 - y);
        uint8_t* out = image.rgb.data() + size_t(y) * size_t(width) * 3;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t b = 0, g = 0, r = 0;
            if (bits <= 8) {
                const size_t bitPos = size_t(x) * bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bitPos 12:
                // byte 1, shift 0, the low half.
                const unsigned index = (row[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
                // An index past a shortened table stays black instead of reading beyond it.
                if (index < colours) {
                    b = table[index * 4];
                    g = table[index * 4 + 1];
                    r = table[index * 4 + 2];
                }
            } else {
                const uint8_t* p = row + size_t(x) * (bits / 8);
                b = p[0];
                g = p[1];
                r = p[2];
            }
            out[x * 3] = static_cast<uint8_t>(r);
            out[x * 3 + 1] = static_cast<uint8_t>(g);
            out[x * 3 + 2] = static_cast<uint8_t>(b);
        }
    }
    return image;
}
