// The decoder of compressed package members: LZSS over a 4096-byte ring with adaptive Huffman coding.
#include "src/LZHUF.h"

#include <cstring>

#include "src/ErrorState.h"

namespace {

// Stream and model constants of the format.
constexpr uint32_t kBufferSize = 65535;   // input and output blocks
constexpr unsigned kRingSize = 4096;      // window
constexpr unsigned kRingMask = kRingSize - 1;
constexpr unsigned kLongestMatch = 60;
constexpr unsigned kThreshold = 2;        // a match codes at least kThreshold + 1 bytes
constexpr unsigned kInitialFill = kRingSize - kLongestMatch;  // 4036 spaces, writing starts there
constexpr unsigned kSymbols = 256 - kThreshold + kLongestMatch;  // 314
constexpr unsigned kNodes = 2 * kSymbols - 1;                   // 627
constexpr unsigned kRoot = kNodes - 1;                          // 626
constexpr unsigned kRebuildFrequency = 0x8000;
constexpr unsigned kSignatureLine = 694;

// Upper 6 bits of a match position and the length of its prefix code, by the code's first byte.
struct PositionTables {
    uint8_t Upper[256];
    uint8_t Length[256];
};

constexpr PositionTables MakePositionTables()
{
    PositionTables t{};
    // (code length, number of upper-bit values, byte values per upper-bit value)
    constexpr struct {
        uint8_t length;
        unsigned values;
        unsigned bytesEach;
    } groups[] = {{3, 1, 32}, {4, 3, 16}, {5, 8, 8}, {6, 12, 4}, {7, 24, 2}, {8, 16, 1}};
    unsigned b = 0;
    unsigned upper = 0;
    for (const auto& g : groups) {
        for (unsigned v = 0; v < g.values; ++v, ++upper) {
            for (unsigned k = 0; k < g.bytesEach; ++k, ++b) {
                t.Upper[b] = static_cast<uint8_t>(upper);
                t.Length[b] = g.length;
            }
        }
    }
    return t;
}

constexpr PositionTables kPosition = MakePositionTables();
static_assert(kPosition.Upper[255] == 63 && kPosition.Length[255] == 8 && kPosition.Length[31] == 3);

// The whole decoder state lives here: one decode at a time, nothing allocated per member.
uint8_t InputBuffer[kBufferSize];
uint32_t InputFill;      // bytes the last refill delivered
uint32_t InputPos;       // next byte to take from InputBuffer
uint32_t InputBudget;    // bytes of the member not yet read from the stream
bool InputExhausted;     // the stream delivered nothing on a refill: the rest reads as zeros
crt::FILE* InputStream;

// Output block plus room for the tail of one match (and a word's overrun), so a match is stored
// without a check per byte; blocks are still written exactly kBufferSize bytes at a time.
uint8_t OutputBuffer[kBufferSize + kLongestMatch + 8];
crt::FILE* OutputStream;

// The window; the 8 bytes behind it only give room for word-sized reads.
uint8_t Ring[kRingSize + 8];

// Adaptive Huffman tree. Nodes are kept in non-decreasing order of frequency; children of a node are
// the pair Son[n], Son[n] + 1; a leaf's Son is its symbol + kNodes. Freq[kNodes] is a sentinel.
uint16_t Freq[kNodes + 1];
uint16_t Son[kNodes];
uint16_t Parent[kNodes + kSymbols];

void StartTree()
{
    for (unsigned i = 0; i < kSymbols; ++i) {
        Freq[i] = 1;
        Son[i] = static_cast<uint16_t>(i + kNodes);
        Parent[i + kNodes] = static_cast<uint16_t>(i);
    }
    for (unsigned i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
        Freq[j] = static_cast<uint16_t>(Freq[i] + Freq[i + 1]);
        Son[j] = static_cast<uint16_t>(i);
        Parent[i] = Parent[i + 1] = static_cast<uint16_t>(j);
    }
    Freq[kNodes] = 0xFFFF;
    Parent[kRoot] = 0;
}

// Halves the leaf frequencies and rebuilds the tree from them.
void RebuildTree()
{
    unsigned j = 0;
    for (unsigned i = 0; i < kNodes; ++i) {
        if (Son[i] >= kNodes) {
            Freq[j] = static_cast<uint16_t>((Freq[i] + 1) / 2);
            Son[j] = Son[i];
            ++j;
        }
    }
    for (unsigned i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
        const uint16_t f = static_cast<uint16_t>(Freq[i] + Freq[i + 1]);
        unsigned k = n - 1;
        while (f < Freq[k])
            --k;
        ++k;
        const size_t moved = (n - k) * sizeof(uint16_t);
        std::memmove(&Freq[k + 1], &Freq[k], moved);
        Freq[k] = f;
        std::memmove(&Son[k + 1], &Son[k], moved);
        Son[k] = static_cast<uint16_t>(i);
    }
    for (unsigned i = 0; i < kNodes; ++i) {
        const unsigned k = Son[i];
        if (k >= kNodes)
            Parent[k] = static_cast<uint16_t>(i);
        else
            Parent[k] = Parent[k + 1] = static_cast<uint16_t>(i);
    }
}

// The last node l > c whose frequency is below `bound`; Freq[c + 1] is known to be below it.
// The frequencies are sorted, so after a short linear run the search gallops.
inline unsigned LastBelow(unsigned c, unsigned bound)
{
    unsigned lo = c + 1;  // Freq[lo] < bound
    for (int k = 0; k < 4; ++k) {
        if (Freq[lo + 1] >= bound)
            return lo;
        ++lo;
    }
    unsigned step = 2;
    unsigned hi = lo + step;  // first probe at or above bound (the sentinel is)
    while (hi < kNodes && Freq[hi] < bound) {
        lo = hi;
        step *= 2;
        hi = lo + step;
    }
    if (hi > kNodes)
        hi = kNodes;
    while (hi - lo > 1) {
        const unsigned mid = lo + (hi - lo) / 2;
        if (Freq[mid] < bound)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// One step of the adaptive model from node c upwards, with exchanges where the order demands them.
void UpdateFrom(unsigned c)
{
    do {
        const unsigned k = ++Freq[c];
        if (k > Freq[c + 1]) {
            const unsigned l = LastBelow(c, k);
            Freq[c] = Freq[l];
            Freq[l] = static_cast<uint16_t>(k);

            const unsigned i = Son[c];
            Parent[i] = static_cast<uint16_t>(l);
            if (i < kNodes)
                Parent[i + 1] = static_cast<uint16_t>(l);
            const unsigned j = Son[l];
            Son[l] = static_cast<uint16_t>(i);
            Parent[j] = static_cast<uint16_t>(c);
            if (j < kNodes)
                Parent[j + 1] = static_cast<uint16_t>(c);
            Son[c] = static_cast<uint16_t>(j);
            c = l;
        }
        c = Parent[c];
    } while (c != 0);
}

// Updates the model for the symbol whose root-to-leaf path was just walked (path[0] below the root,
// path[depth - 1] the leaf's node). As long as no exchange is due, the path gives the nodes without
// following parent links; the first exchange hands over to the general walk.
inline void UpdateAlongPath(unsigned symbol, const uint16_t* path, unsigned depth)
{
    if (Freq[kRoot] == kRebuildFrequency) {
        RebuildTree();
        UpdateFrom(Parent[symbol + kNodes]);
        return;
    }
    for (unsigned n = depth; n-- > 0;) {
        const unsigned c = path[n];
        // Frequencies are sorted, so incrementing c breaks the order exactly when its neighbour is equal.
        if (Freq[c] == Freq[c + 1]) {
            UpdateFrom(c);
            return;
        }
        ++Freq[c];
    }
    ++Freq[kRoot];
}

// Reads the next block of the member (never beyond its stored size). False when nothing came.
bool RefillInput()
{
    InputPos = 0;
    InputFill = 0;
    if (InputExhausted || InputBudget == 0)
        return false;
    const uint32_t want = InputBudget < kBufferSize ? InputBudget : kBufferSize;
    const size_t got = crt::fread(InputBuffer, 1, want, InputStream);
    if (got == 0) {
        InputExhausted = true;
        return false;
    }
    InputFill = static_cast<uint32_t>(got);
    InputBudget -= InputFill;
    return true;
}

// The next byte of the member, 0 once the member (or the stream) has ended.
unsigned ReadByte()
{
    if (InputPos == InputFill && !RefillInput())
        return 0;
    return InputBuffer[InputPos++];
}

// Bit input held in registers by the decoding loop: the next bit is the top bit of `bits`; the
// bits below `count` are either zero or those of the bytes at `next`, which are ORed in again.
struct BitReader {
    uint64_t bits;
    unsigned count;
    const uint8_t* next;
    const uint8_t* end;
};

// The slow way to at least 56 bits: byte by byte across a block boundary, zeros after the member.
[[gnu::noinline]] BitReader FillBitsSlowly(BitReader in)
{
    InputPos = static_cast<uint32_t>(in.next - InputBuffer);
    while (in.count <= 56) {
        if (InputPos == InputFill && !RefillInput()) {
            in.count = 64;  // everything below is zero
            break;
        }
        in.bits |= static_cast<uint64_t>(InputBuffer[InputPos++]) << (56 - in.count);
        in.count += 8;
    }
    in.next = InputBuffer + InputPos;
    in.end = InputBuffer + InputFill;
    return in;
}

inline void FillBits(BitReader& in)
{
    if (in.count >= 56)
        return;
    if (in.end - in.next >= 8) {
        uint64_t word;
        std::memcpy(&word, in.next, 8);
        in.bits |= __builtin_bswap64(word) >> in.count;
        in.next += (63 - in.count) >> 3;
        in.count |= 56;
        return;
    }
    in = FillBitsSlowly(in);
}

// Writes a full block and moves the overhang of the last match to the front. Returns the new end.
[[gnu::noinline]] uint8_t* WriteFullBlock(uint8_t* end)
{
    crt::fwrite(OutputBuffer, 1, kBufferSize, OutputStream);
    const size_t overhang = static_cast<size_t>(end - (OutputBuffer + kBufferSize));
    std::memcpy(OutputBuffer, OutputBuffer + kBufferSize, overhang);
    return OutputBuffer + overhang;
}

// Copies `length` bytes from ring position `source` to position `r` and to `out`, with the result
// of a byte-after-byte copy (a source just behind r repeats its pattern). `out` may be overrun by
// up to 7 bytes, which the output buffer has room for.
inline void CopyMatch(unsigned source, unsigned length, unsigned r, uint8_t* out)
{
    const unsigned distance = (r - source) & kRingMask;  // 0 means 4096: the bytes are copied onto themselves
    if (source + length <= kRingSize && r + length <= kRingSize && (distance >= 8 || distance == 0 || source > r)) {
        // No wrap, and every 8-byte step reads only bytes that are final: copy in words.
        uint8_t* dst = Ring + r;
        const uint8_t* src = Ring + source;
        unsigned k = 0;
        for (; k + 8 <= length; k += 8) {
            uint64_t w;
            std::memcpy(&w, src + k, 8);
            std::memcpy(dst + k, &w, 8);
            std::memcpy(out + k, &w, 8);
        }
        for (; k < length; ++k) {
            dst[k] = src[k];
            out[k] = src[k];
        }
        return;
    }
    for (unsigned k = 0; k < length; ++k) {
        const uint8_t c = Ring[(source + k) & kRingMask];
        Ring[(r + k) & kRingMask] = c;
        out[k] = c;
    }
}

}  // namespace

int LzhufDecode(crt::FILE* input, crt::FILE* output, uint32_t storedSize)
{
    ClearError();
    InputStream = input;
    OutputStream = output;
    InputBudget = storedSize;
    InputFill = 0;
    InputPos = 0;
    InputExhausted = false;
    crt::fseek(output, 0, crt::SEEK_SET_);

    const unsigned s0 = ReadByte();
    const unsigned s1 = ReadByte();
    const unsigned s2 = ReadByte();
    if (s0 != 'Z' || s1 != 'R' || s2 != 0)
        return SetError(1, "LZHUF", kSignatureLine);  // nothing was written: the output is unchanged
    uint32_t textSize = 0;
    for (unsigned i = 0; i < 4; ++i)
        textSize |= static_cast<uint32_t>(ReadByte()) << (8 * i);
    if (textSize == 0)
        return 0;

    StartTree();
    std::memset(Ring, ' ', kInitialFill);
    unsigned r = kInitialFill;

    BitReader in{0, 0, InputBuffer + InputPos, InputBuffer + InputFill};
    uint8_t* out = OutputBuffer;
    uint8_t* const blockEnd = OutputBuffer + kBufferSize;
    uint16_t path[kNodes];
    uint64_t produced = 0;  // wide, so the count of a last match near 4 GiB cannot wrap
    while (produced < textSize) {
        FillBits(in);
        // Walk from the root to a leaf, one bit per level, noting the nodes for the model update.
        unsigned depth = 0;
        unsigned c = Son[kRoot];
        while (c < kNodes) {
            if (in.count == 0)
                FillBits(in);
            c += static_cast<unsigned>(in.bits >> 63);
            in.bits <<= 1;
            --in.count;
            path[depth++] = static_cast<uint16_t>(c);
            c = Son[c];
        }
        const unsigned symbol = c - kNodes;
        UpdateAlongPath(symbol, path, depth);

        if (symbol < 256) {
            *out++ = static_cast<uint8_t>(symbol);
            Ring[r] = static_cast<uint8_t>(symbol);
            r = (r + 1) & kRingMask;
            ++produced;
        } else {
            if (in.count < 14)
                FillBits(in);
            const unsigned first = static_cast<unsigned>(in.bits >> 56);
            const unsigned bits = kPosition.Length[first] + 6u;  // prefix code plus the low 6 bits
            const unsigned code = static_cast<unsigned>(in.bits >> (64 - bits));
            in.bits <<= bits;
            in.count -= bits;
            const unsigned position = (static_cast<unsigned>(kPosition.Upper[first]) << 6) | (code & 0x3F);
            const unsigned length = symbol - 255 + kThreshold;
            produced += length;
            CopyMatch((r - position - 1) & kRingMask, length, r, out);
            out += length;
            r = (r + length) & kRingMask;
        }
        if (out >= blockEnd)
            out = WriteFullBlock(out);
    }
    const size_t rest = static_cast<size_t>(out - OutputBuffer);
    if (rest != 0)
        crt::fwrite(OutputBuffer, 1, rest, OutputStream);
    return 0;
}
