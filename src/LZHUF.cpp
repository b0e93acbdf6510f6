// The decoder of compressed package members: LZSS over a 4096-byte ring with adaptive Huffman coding.
#include "src/LZHUF.h"

#include <cstring>

#include "src/ErrorState.h"

namespace {

// Stream and model constants of the format.
constexpr uint32_t kBufferSize = 65535;   // input and output blocks
constexpr unsigned kRingSize = 4096;      // window
constexpr unsigned kLongestMatch = 60;
constexpr unsigned kThreshold = 2;        // a match codes at least kThreshold + 1 bytes
constexpr unsigned kInitialFill = kRingSize - kLongestMatch;  // 4036 spaces, writing starts there
constexpr unsigned kSymbols = 256 - kThreshold + kLongestMatch;  // 314
constexpr unsigned kNodes = 2 * kSymbols - 1;                   // 627
constexpr unsigned kRoot = kNodes - 1;                          // 626
constexpr unsigned kRebuildFrequency = 0x8000;
constexpr unsigned kSignatureLine = LzhufSignatureLine;
constexpr unsigned kDamagedLine = LzhufDamagedLine;
constexpr unsigned kWriteLine = LzhufWriteLine;
constexpr unsigned kTableBits = 5;  // bits the decoding table resolves at once
constexpr unsigned kLeaveTableAbove = 320;
constexpr unsigned kReturnToTableBelow = 192;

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
bool InputExhausted;     // the stream delivered nothing on a refill
crt::FILE* InputStream;
// Zero bits put below the member's last bits once it has ended, so that the bit reader always
// holds whole words. An encoder never makes a stream that takes one of them (it pads its last
// byte only), so a stream that does is damaged.
unsigned PaddingBits;
// 0 while the decode goes on, else the line of the failure that ends it.
unsigned FailureLine;

// The output block, kept behind the 4096 bytes before it, so that the block is also the window:
// a match copies from History straight to the write position without wrapping. Blocks are still
// written exactly kBufferSize bytes at a time; the room behind the block takes the tail of the
// last match and the overrun of word-sized copies.
constexpr size_t kHistoryStart = kRingSize;
constexpr size_t kCopyOverrun = 16;
uint8_t History[kHistoryStart + kBufferSize + kLongestMatch + kCopyOverrun];
crt::FILE* OutputStream;

// Window positions 4036 ... 4095 are not reset between members (a well-formed stream writes them
// before it reads them); what the last member left there is kept here.
uint8_t WindowTail[kLongestMatch];

// Adaptive Huffman tree. Nodes are kept in non-decreasing order of frequency; children of a node are
// the pair Son[n], Son[n] + 1; a leaf's Son is its symbol + kNodes, which is also where Parent
// keeps the leaf's node. Freq[kNodes] is a sentinel, followed by padding of 0xFFFF for the
// searches in groups. The root's parent is kIdle, a node of its own that is its own parent and
// never needs an exchange (Freq[kIdle + 1] stays 0xFFFF): an update that has passed the root
// can go on stepping there without a test for its end.
constexpr unsigned kIdle = kNodes + kSymbols;
uint16_t Freq[kIdle + 2];
uint16_t Son[kNodes];
uint16_t Parent[kIdle + 1];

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
    for (unsigned i = kNodes; i < kIdle; ++i)
        Freq[i] = 0xFFFF;
    Freq[kIdle] = 0;
    Freq[kIdle + 1] = 0xFFFF;
    Parent[kRoot] = kIdle;
    Parent[kIdle] = kIdle;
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

// The decoding table: for each value of the next kTableBits bits, the node that the walk down from
// the root reaches by them (a leaf, or the node at depth kTableBits) and how many bits it took,
// as node << 4 | bits. It holds only while the child links of the nodes it passed through stay
// the same: those are marked in TableNode, and an exchange that moves one of them, or a rebuild,
// clears TableValid. The walk from the node found goes on through the live tree, so a leaf that
// has since changed places with a subtree is still followed correctly.
uint16_t Table[1u << kTableBits];
uint8_t TableNode[kIdle + 1];
bool TableValid;

void FillTable(unsigned node, unsigned depth, unsigned prefix)
{
    const unsigned son = Son[node];
    if (depth == kTableBits || son >= kNodes) {
        const unsigned span = 1u << (kTableBits - depth);
        const uint16_t entry = static_cast<uint16_t>(node << 4 | depth);
        for (unsigned k = 0; k < span; ++k)
            Table[(prefix << (kTableBits - depth)) + k] = entry;
        return;
    }
    TableNode[node] = 1;
    FillTable(son, depth + 1, prefix << 1);
    FillTable(son + 1, depth + 1, prefix << 1 | 1);
}

[[gnu::noinline]] void BuildTable()
{
    std::memset(TableNode, 0, sizeof TableNode);
    TableNode[kRoot] = 1;
    const unsigned son = Son[kRoot];
    FillTable(son, 1, 0);
    FillTable(son + 1, 1, 1);
    TableValid = true;
}

// How many of the sixteen frequencies from node lo on are below `bound`. They are sorted, so
// these form a prefix of the group.
inline unsigned CountBelowSixteen(unsigned lo, unsigned bound)
{
#if defined(__GNUC__)
    // Two compares of eight lanes each; the lane masks, cut to bytes, are summed by a multiply.
    typedef uint16_t Lanes __attribute__((vector_size(16)));
    typedef int16_t Masks __attribute__((vector_size(16)));
    typedef int8_t ByteMasks __attribute__((vector_size(8)));
    constexpr uint64_t kOnes = 0x0101010101010101;
    uint64_t sum = 0;
    for (unsigned half = 0; half < 2; ++half) {
        Lanes lanes;
        std::memcpy(&lanes, &Freq[lo + 8 * half], sizeof lanes);
        const ByteMasks bytes = __builtin_convertvector(static_cast<Masks>(lanes < static_cast<uint16_t>(bound)), ByteMasks);
        uint64_t word;
        std::memcpy(&word, &bytes, sizeof word);
        sum += word & kOnes;
    }
    return static_cast<unsigned>((sum * kOnes) >> 56);
#else
    unsigned below = 0;
    for (unsigned j = 0; j < 16; ++j)
        below += Freq[lo + j] < bound;
    return below;
#endif
}

// LastBelow by groups of sixteen. The root, an ancestor of c, is not below the bound, so the last
// group read starts at the root at the latest and lies in the padding.
inline unsigned LastBelowWide(unsigned c, unsigned bound)
{
    unsigned lo = c + 2;
    for (;;) {
        const unsigned below = CountBelowSixteen(lo, bound);
        if (below < 16)
            return lo + below - 1;
        lo += 16;
    }
}

// The exchange of UpdateFrom for the update that runs beside a walk down: the subtrees at nodes
// c and l (c < l) change places after c's frequency rose to k. An internal node's children are
// two nodes, a leaf's "children" are its one entry in Parent, which is then written twice
// instead of a branch on the kind.
inline void ExchangeWithoutBranch(unsigned c, unsigned l, unsigned k)
{
    Freq[c] = Freq[l];
    Freq[l] = static_cast<uint16_t>(k);
    const unsigned i = Son[c];
    const unsigned j = Son[l];
    Son[l] = static_cast<uint16_t>(i);
    Son[c] = static_cast<uint16_t>(j);
    Parent[i] = static_cast<uint16_t>(l);
    Parent[i + (i < kNodes)] = static_cast<uint16_t>(l);
    Parent[j] = static_cast<uint16_t>(c);
    Parent[j + (j < kNodes)] = static_cast<uint16_t>(c);
}

// The exchange of the adaptive step: node c's frequency rose to k, above its right neighbour's;
// it changes places with the last node l whose frequency is still below k. Returns l.
[[gnu::noinline]] unsigned Exchange(unsigned c, unsigned k)
{
    const unsigned l = LastBelowWide(c, k);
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
    if (TableNode[c] | TableNode[l])
        TableValid = false;
    return l;
}

// The adaptive step from node c up to the root, with exchanges where the order demands them.
[[gnu::noinline]] void UpdateFrom(unsigned c)
{
    while (c != kIdle) {
        const unsigned k = ++Freq[c];
        if (k > Freq[c + 1]) [[unlikely]]
            c = Exchange(c, k);
        c = Parent[c];
    }
}

// The child of node c on the side of the top bit of `bits`. The side picks the base (Son or Son + 1)
// instead of being added to c, so that only the load itself is on the chain of loads down the tree
// (the barrier keeps the compiler from folding the side back into the index).
inline unsigned ChildOf(unsigned c, uint64_t bits)
{
    const uint16_t* row = Son + (bits >> 63);
#if defined(__GNUC__)
    asm("" : "+r"(row));
#endif
    return row[c];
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

constexpr int kEndOfInput = -1;

// The next byte of the header, kEndOfInput once the member (or the stream) has ended.
int ReadByte()
{
    if (InputPos == InputFill && !RefillInput())
        return kEndOfInput;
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

// The slow way to at least 56 bits: byte by byte across a block boundary, counted zeros after
// the member. A reader that has taken padding bits is marked as having run beyond the member.
[[gnu::noinline]] BitReader FillBitsSlowly(BitReader in)
{
    InputPos = static_cast<uint32_t>(in.next - InputBuffer);
    while (in.count <= 56) {
        if (InputPos == InputFill && !RefillInput()) {
            if (in.count < PaddingBits) {
                FailureLine = kDamagedLine;
                PaddingBits = 64;
            } else {
                PaddingBits = 64 - (in.count - PaddingBits);
            }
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

// Writes a full block and keeps its last 4096 bytes (the window) and the overhang of the last
// match in front of the next one. Returns the new write position. A failed write ends the decode.
[[gnu::noinline]] uint8_t* WriteFullBlock(uint8_t* end)
{
    if (crt::fwrite(History + kHistoryStart, 1, kBufferSize, OutputStream) != kBufferSize)
        FailureLine = kWriteLine;
    const size_t kept = static_cast<size_t>(end - (History + kBufferSize));
    std::memmove(History, History + kBufferSize, kept);
    return History + kept;
}

// Copies a match of `length` bytes from `distance` bytes back, with the result of a byte-after-
// byte copy (a source nearer than the length repeats its pattern). May write up to kCopyOverrun
// bytes past the match; those are overwritten by what follows.
inline void CopyMatch(uint8_t* dst, unsigned distance, unsigned length)
{
    const uint8_t* src = dst - distance;
    if (distance >= 8) {
        // Each word read lies wholly before the word being written, so it is final already.
        uint64_t w;
        std::memcpy(&w, src, 8);
        std::memcpy(dst, &w, 8);
        std::memcpy(&w, src + 8, 8);
        std::memcpy(dst + 8, &w, 8);
        for (unsigned k = 16; k < length; k += 8) {
            std::memcpy(&w, src + k, 8);
            std::memcpy(dst + k, &w, 8);
        }
        return;
    }
    for (unsigned k = 0; k < length; ++k)
        dst[k] = src[k];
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
    PaddingBits = 0;
    FailureLine = 0;
    if (crt::fseek(output, 0, crt::SEEK_SET_) != 0)
        return SetError(-3, "LZHUF", kWriteLine);

    // The end of the member is no signature byte: a member of "ZR" alone is refused.
    const int s0 = ReadByte();
    const int s1 = ReadByte();
    const int s2 = ReadByte();
    if (s0 != 'Z' || s1 != 'R' || s2 != 0)
        return SetError(1, "LZHUF", kSignatureLine);  // nothing was written: the output is unchanged
    uint32_t textSize = 0;
    // A member that ends within the size is damaged like one whose bits run out.
    for (unsigned i = 0; i < 4; ++i) {
        const int b = ReadByte();
        if (b == kEndOfInput)
            return SetError(1, "LZHUF", kDamagedLine);
        textSize |= static_cast<uint32_t>(b) << (8 * i);
    }
    if (textSize == 0)
        return 0;

    StartTree();
    // The window before the first byte: the kept tail at positions 4036 ... 4095, then spaces.
    std::memcpy(History, WindowTail, kLongestMatch);
    std::memset(History + kLongestMatch, ' ', kInitialFill);

    BitReader in{0, 0, InputBuffer + InputPos, InputBuffer + InputFill};
    uint8_t* out = History + kHistoryStart;
    uint8_t* const blockEnd = History + kHistoryStart + kBufferSize;
    uint64_t produced = 0;  // wide, so the count of a last match near 4 GiB cannot wrap
    TableValid = false;
    // Where most updates need an exchange (data that barely compresses), the update from the leaf
    // is a chain of loads whose end is known only at the root, and it is left instead to run
    // beside the next symbol's walk down, which then goes without the table. The share of recent
    // updates that needed an exchange, in 1/1024, chooses the way; the two thresholds lie apart
    // so that the decoder does not change back and forth.
    unsigned pending = kIdle;   // where the update for the last symbol goes on, in that way
    unsigned exchangeRate = 0;
    bool beside = false;
    while (produced < textSize) {
        FillBits(in);
        // A damaged stream or a failed write stops the decode within a symbol of where it arose,
        // so that a member that announces gigabytes but holds a few bytes writes no more than that.
        if (FailureLine != 0) [[unlikely]]
            break;
        unsigned c;
        if (!beside) {
            if (!TableValid) [[unlikely]]
                BuildTable();
            // At least 56 bits are at hand: the table's, and a leaf is never nearly as deep as
            // the rest (a tree of at most 0x8000 weight is less than 24 deep).
            const unsigned entry = Table[in.bits >> (64 - kTableBits)];
            unsigned depth = entry & 15;
            in.bits <<= depth;
            in.count -= depth;
            c = Son[entry >> 4];
            while (c < kNodes) {
                c = ChildOf(c, in.bits);
                in.bits <<= 1;
                ++depth;
            }
            in.count -= depth - (entry & 15);
            bool exchanged = false;
            if (Freq[kRoot] == kRebuildFrequency) [[unlikely]] {
                RebuildTree();
                TableValid = false;
                UpdateFrom(Parent[c]);
            } else {
                // The update from the leaf up to the root's child: as many nodes as the walk down
                // took bits, unless an exchange moves the walk up to another depth. Counting
                // (rather than testing for the root) lets the end of the loop be known before
                // its loads arrive, so that the next symbol's decoding overlaps them.
                unsigned a = Parent[c];
                for (unsigned n = 0; n < depth; ++n) {
                    const unsigned k = ++Freq[a];
                    if (k > Freq[a + 1]) [[unlikely]] {
                        UpdateFrom(Parent[Exchange(a, k)]);
                        exchanged = true;
                        break;
                    }
                    a = Parent[a];
                }
                if (!exchanged)
                    ++Freq[kRoot];
            }
            exchangeRate = exchangeRate - (exchangeRate >> 6) + (exchanged ? 16u : 0u);
            beside = exchangeRate > kLeaveTableAbove;
        } else {
            unsigned depth = 0;
            // The walk to this symbol's leaf runs in one loop with the rest of the last symbol's
            // update, which raises frequencies from a node up to the root: two chains of loads
            // that overlap. The walk reads only child links, which the update changes only by an
            // exchange; after one, the walk starts again on the changed tree. The walk takes its
            // bits without counting each one: a leaf is never nearly as deep as the 56 bits at
            // hand, and should it have taken more, the walk is done again with refills.
            bool exchanged = false;
            for (;;) {
                uint64_t bits = in.bits;
                unsigned a = pending;
                unsigned k = 0;
                bool exchange = false;
                c = Son[kRoot];
                depth = 0;
                while (c < kNodes) {
                    k = ++Freq[a];
                    if (k > Freq[a + 1]) {
                        exchange = true;
                        break;
                    }
                    a = Parent[a];
                    c = ChildOf(c, bits);
                    bits <<= 1;
                    ++depth;
                }
                // The rest of the update, if it is longer. (A branch, not a conditional move,
                // keeps the test for an exchange off the chain of parent links.)
                while (!exchange && a != kIdle) {
                    k = ++Freq[a];
                    if (k > Freq[a + 1]) {
                        exchange = true;
                        break;
                    }
                    a = Parent[a];
                }
                if (!exchange) {
                    if (depth <= in.count) [[likely]] {
                        in.bits = bits;
                        in.count -= depth;
                    } else {
                        c = Son[kRoot];
                        while (c < kNodes) {
                            if (in.count == 0)
                                FillBits(in);
                            c = ChildOf(c, in.bits);
                            in.bits <<= 1;
                            --in.count;
                        }
                    }
                    break;
                }
                const unsigned l = LastBelowWide(a, k);
                ExchangeWithoutBranch(a, l, k);
                pending = Parent[l];
                exchanged = true;
            }
            exchangeRate = exchangeRate - (exchangeRate >> 6) + (exchanged ? 16u : 0u);
            if (Freq[kRoot] == kRebuildFrequency)
                RebuildTree();
            pending = Parent[c];  // this symbol's update starts at its leaf
            if (exchangeRate < kReturnToTableBelow) {
                UpdateFrom(pending);
                pending = kIdle;
                beside = false;
                TableValid = false;  // the exchanges here did not keep it
            }
        }
        const unsigned symbol = c - kNodes;

        if (symbol < 256) {
            *out++ = static_cast<uint8_t>(symbol);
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
            CopyMatch(out, position + 1, length);
            out += length;
        }
        if (out >= blockEnd)
            out = WriteFullBlock(out);
    }
    if (FailureLine == 0 && in.count < PaddingBits)
        FailureLine = kDamagedLine;  // the last symbols took bits beyond the member
    if (FailureLine == kDamagedLine)
        return SetError(1, "LZHUF", kDamagedLine);  // the output is incomplete; callers remove it
    uint8_t* const blockStart = History + kHistoryStart;
    const size_t rest = static_cast<size_t>(out - blockStart);
    if (FailureLine != 0 || (rest != 0 && crt::fwrite(blockStart, 1, rest, OutputStream) != rest) ||
        crt::fflush(OutputStream) != 0)
        return SetError(-3, "LZHUF", kWriteLine);  // the system's reason stays the last error

    // Output byte i went to window position (4036 + i) mod 4096; keep the latest bytes of 4036 ... 4095.
    for (unsigned k = 0; k < kLongestMatch; ++k) {
        if (produced <= k)
            break;
        const uint64_t latest = k + kRingSize * ((produced - 1 - k) / kRingSize);
        WindowTail[k] = *(out - (produced - latest));
    }
    return 0;
}
