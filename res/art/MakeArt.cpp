// Draws the program's bitmaps and icon (16-colour images in teal and yellow): MakeArt OUTDIR.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Held as red, green, blue; Dib writes the components in reverse order, as a bitmap's colour table
// needs them.
struct Rgb {
    uint8_t r, g, b;
};

// One palette for every image: the background yellow and teal of the main
// window, with lighter and darker steps between them.
const Rgb kPalette[16] = {
    {0, 0, 0},       {0, 64, 64},     {0, 96, 96},     {0, 128, 128},  // black, teal steps
    {32, 150, 150},  {72, 172, 168},  {120, 196, 186}, {170, 220, 204},
    {210, 236, 214}, {255, 255, 210}, {255, 244, 168}, {255, 228, 120},  // background yellow, yellows
    {240, 200, 72},  {200, 160, 40},  {255, 255, 255}, {128, 128, 128},
};
// The values are indices into kPalette, so both must change together. They have to stay below 16,
// because Dib packs two of them into a byte.
enum : uint8_t { Black = 0, TealDark = 1, Teal96 = 2, Teal = 3, Teal4 = 4, Teal5 = 5, Teal6 = 6, Teal7 = 7,
                 Pale = 8, Cream = 9, Yellow1 = 10, Yellow2 = 11, Gold = 12, Ochre = 13, White = 14 };

// A 4-bit image, row 0 at the top.
struct Image {
    int width, height;
    std::vector<uint8_t> pixels;
    Image(int w, int h, uint8_t fill) : width(w), height(h), pixels(static_cast<size_t>(w * h), fill) {}
    // No bounds check: x and y must lie inside the image.
    uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Writes the low byte first, as bitmap and icon files require: 0x1234 becomes 34 12. Bits above
// the lower 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// BITMAPINFOHEADER, colour table and bottom-up 4-bit rows; `heightField` is
// twice the height inside an icon, where the AND mask follows.
std::vector<uint8_t> Dib(const Image& img, int heightField, bool withMask)
{
    // Rows are padded to whole 32-bit units: 121 pixels are 484 bits, which round up to 16 units
    // or 64 bytes. The mask rows follow the same rule with one bit per pixel.
    const int rowBytes = ((img.width * 4 + 31) / 32) * 4;
    const int maskBytes = ((img.width + 31) / 32) * 4;
    std::vector<uint8_t> out;
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(img.width));
    Put32(out, static_cast<uint32_t>(heightField));
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(rowBytes * img.height + (withMask ? maskBytes * img.height : 0)));
    // Resolution in pixels per metre, about 72 per inch.
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 16);
    Put32(out, 0);
    for (const Rgb& c : kPalette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = img.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
        for (int x = 0; x < img.width; ++x) {
            uint8_t v = img.pixels[static_cast<size_t>(y * img.width + x)];
            // The left pixel of each pair goes into the high half of the byte: colours 3 and 9
            // give 0x39.
            row[static_cast<size_t>(x / 2)] |= static_cast<uint8_t>(x % 2 ? v : v << 4);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    if (withMask)
        out.insert(out.end(), static_cast<size_t>(maskBytes * img.height), 0);  // every pixel opaque
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so that the file is closed even after a short write; it can
    // also report a write error that surfaces only when the buffer is flushed.
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> BmpFile(const Image& img)
{
    std::vector<uint8_t> dib = Dib(img, img.height, false);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<uint32_t>(14 + dib.size()));
    Put32(out, 0);
    // The pixel data starts after the file header, the info header and 16 colour entries of 4
    // bytes, at offset 118.
    Put32(out, 14 + 40 + 16 * 4);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// Ordered dithering between two palette entries: `t` from 0 (a) to 1 (b).
uint8_t Dither(uint8_t a, uint8_t b, double t, int x, int y)
{
    // Holds each threshold from 0 to 15 once, so t sets the share of b in every 4 x 4 block. At t
    // = 0.5 the thresholds 0 to 7 pass, which is half the pixels; at t = 0 none pass and at t = 1
    // all do.
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return t * 16.0 > kBayer[y & 3][x & 3] + 0.5 ? b : a;
}

// The page picture: a teal sky that lightens downwards, a yellow sun with
// rings, and yellow waves across the lower part.
Image PagePicture()
{
    const int w = 121, h = 229;
    Image img(w, h, Teal);
    const uint8_t ramp[] = {TealDark, Teal96, Teal, Teal4, Teal5, Teal6, Teal7, Pale};
    for (int y = 0; y < h; ++y) {
        // Spreads the rows over the 7 gaps between the 8 ramp colours. Row 114 gives 3.5, an even
        // mix of Teal4 and Teal5.
        double pos = static_cast<double>(y) / (h - 1) * 7.0;
        int step = static_cast<int>(pos);
        // The last row gives exactly 7, where step + 1 would run past the ramp; held at 6, it gets
        // the weight 1 and so the last colour.
        if (step > 6)
            step = 6;
        for (int x = 0; x < w; ++x)
            img.at(x, y) = Dither(ramp[step], ramp[step + 1], pos - step, x, y);
    }
    const double cx = 78, cy = 62;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Distance from the sun's centre picks the disc, its dithered rim or one of two rings;
            // pixels in between keep the sky.
            double d = std::hypot(x - cx, y - cy);
            if (d < 22)
                img.at(x, y) = d < 15 ? uint8_t{Cream} : Dither(Yellow1, Yellow2, (d - 15) / 7, x, y);
            else if (d >= 28 && d < 30)
                img.at(x, y) = Yellow2;
            else if (d >= 36 && d < 37.2)
                img.at(x, y) = Gold;
        }
    }
    // Five sine waves, 17 rows apart and shifted sideways by band, with lower ones up to 4 rows
    // thick. The lowest can reach row 216 of 229.
    for (int band = 0; band < 5; ++band) {
        double base = 140 + band * 17;
        uint8_t colour = band % 2 ? Gold : Yellow1;
        for (int x = 0; x < w; ++x) {
            double yc = base + 5 * std::sin((x + band * 13) * 0.11);
            for (int y = static_cast<int>(yc); y < static_cast<int>(yc) + 2 + band / 2 && y < h; ++y)
                img.at(x, y) = colour;
        }
    }
    // The frame is drawn last so that it covers the ends of the waves.
    for (int x = 0; x < w; ++x) {
        img.at(x, 0) = TealDark;
        img.at(x, h - 1) = TealDark;
    }
    for (int y = 0; y < h; ++y) {
        img.at(0, y) = TealDark;
        img.at(w - 1, y) = TealDark;
    }
    return img;
}

// The tiny picture of the main window's hidden control: a teal and yellow checker.
Image SmallPicture()
{
    Image img(4, 4, Cream);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if ((x / 2 + y / 2) % 2 == 0)
                img.at(x, y) = Teal;
    return img;
}

// The application icon: a teal tile with a yellow disc and a teal chevron.
Image IconImage(int size)
{
    Image img(size, size, Teal);
    // Shapes are laid out on a 32-unit grid, and s converts pixels to it. At size 16, s is 0.5 and
    // the centre of pixel 0 lies at 1.0, so both icon sizes show the same drawing.
    const double s = size / 32.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double fx = (x + 0.5) / s, fy = (y + 0.5) / s;
            bool edge = x == 0 || y == 0 || x == size - 1 || y == size - 1;
            double d = std::hypot(fx - 16, fy - 16);
            uint8_t c = edge ? TealDark : Teal;
            if (d < 12)
                c = d < 10 ? Yellow1 : Gold;
            // Chevron: two strokes meeting at the bottom centre.
            double left = std::fabs((fy - 8) - (fx - 9) * 1.7);
            // Mirror of the left stroke about fx = 16: they start at 9 and 23 on height 8 and meet
            // at about 19.9.
            double right = std::fabs((fy - 8) - (23 - fx) * 1.7);
            if (fy > 8 && fy < 22 && (left < 2.6 || right < 2.6) && fx > 8 && fx < 24)
                c = TealDark;
            img.at(x, y) = c;
        }
    }
    return img;
}

std::vector<uint8_t> IcoFile(const std::vector<Image>& images)
{
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(images.size()));
    // The images are built before the directory is written, because each entry needs its image's
    // size and offset.
    std::vector<std::vector<uint8_t>> dibs;
    for (const Image& img : images)
        dibs.push_back(Dib(img, img.height * 2, true));
    // Images follow the 6-byte header and the 16-byte entries. With two images the first starts at
    // 38; a 32 x 32 one takes 744 bytes, so the second starts at 782.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // The field is one byte wide; a size of 256 would become 0, which the icon format reads as
        // 256.
        out.push_back(static_cast<uint8_t>(images[i].width));
        out.push_back(static_cast<uint8_t>(images[i].height));
        out.push_back(16);  // colours
        out.push_back(0);
        Put16(out, 1);  // planes
        Put16(out, 4);  // bits per pixel
        Put32(out, static_cast<uint32_t>(dibs[i].size()));
        Put32(out, offset);
        offset += static_cast<uint32_t>(dibs[i].size());
    }
    for (const auto& d : dibs)
        out.insert(out.end(), d.begin(), d.end());
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeArt OUTDIR\n");
        return 2;
    }
    std::string dir = argv[1];
    // Stops at the first file that fails and leaves those already written. The directory must
    // exist, since fopen does not create it.
    bool ok = WriteFile(dir + "/page.bmp", BmpFile(PagePicture())) &&
              WriteFile(dir + "/small.bmp", BmpFile(SmallPicture())) &&
              WriteFile(dir + "/setup.ico", IcoFile({IconImage(32), IconImage(16)}));
    if (!ok) {
        std::fprintf(stderr, "MakeArt: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
