// The package builder's LZHUF encoder: greedy LZSS over a 4096-byte ring with adaptive Huffman coding.
#include "LzhufEncoder.h"

#include <bit>
#include <cstring>

namespace {

// Prefix codes of the upper 6 bits of a match position: code length and code, by upper-bit value.
struct PositionCodes {
    uint8_t Length[64];
    uint8_t Code[64];
};

constexpr PositionCodes MakePositionCodes()
{
    PositionCodes t{};
    // (code length, number of upper-bit values): each value owns 2^(8 - length) first-byte values.
    constexpr struct {
        uint8_t length;
        unsigned values;
    } groups[] = {{3, 1}, {4, 3}, {5, 8}, {6, 12}, {7, 24}, {8, 16}};
    unsigned firstByte = 0;
    unsigned upper = 0;
    for (const auto& g : groups) {
        for (unsigned v = 0; v < g.values; ++v, ++upper) {
            t.Length[upper] = g.length;
            t.Code[upper] = static_cast<uint8_t>(firstByte >> (8 - g.length));
            firstByte += 1u << (8 - g.length);
        }
    }
    return t;
}

static_assert(std::endian::native == std::endian::little, "the match finder compares words in memory order");

constexpr PositionCodes kPositionCodes = MakePositionCodes();
static_assert(kPositionCodes.Code[63] == 0xFF && kPositionCodes.Code[1] == 0x2 && kPositionCodes.Code[4] == 0xA);

}  // namespace

void LzhufEncoder::StartTree()
{
    for (unsigned i = 0; i < kSymbols; ++i) {
        freq_[i] = 1;
        son_[i] = static_cast<uint16_t>(i + kNodes);
        parent_[i + kNodes] = static_cast<uint16_t>(i);
    }
    for (unsigned i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
        freq_[j] = static_cast<uint16_t>(freq_[i] + freq_[i + 1]);
        son_[j] = static_cast<uint16_t>(i);
        parent_[i] = parent_[i + 1] = static_cast<uint16_t>(j);
    }
    freq_[kNodes] = 0xFFFF;
    parent_[kRoot] = 0;
}

void LzhufEncoder::RebuildTree()
{
    unsigned j = 0;
    for (unsigned i = 0; i < kNodes; ++i) {
        if (son_[i] >= kNodes) {
            freq_[j] = static_cast<uint16_t>((freq_[i] + 1) / 2);
            son_[j] = son_[i];
            ++j;
        }
    }
    for (unsigned i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
        const uint16_t f = static_cast<uint16_t>(freq_[i] + freq_[i + 1]);
        unsigned k = n - 1;
        while (f < freq_[k])
            --k;
        ++k;
        const size_t moved = (n - k) * sizeof(uint16_t);
        std::memmove(&freq_[k + 1], &freq_[k], moved);
        freq_[k] = f;
        std::memmove(&son_[k + 1], &son_[k], moved);
        son_[k] = static_cast<uint16_t>(i);
    }
    for (unsigned i = 0; i < kNodes; ++i) {
        const unsigned k = son_[i];
        if (k >= kNodes)
            parent_[k] = static_cast<uint16_t>(i);
        else
            parent_[k] = parent_[k + 1] = static_cast<uint16_t>(i);
    }
}

void LzhufEncoder::UpdateModel(unsigned symbol)
{
    if (freq_[kRoot] == kRebuildFrequency)
        RebuildTree();
    unsigned c = parent_[symbol + kNodes];
    do {
        const unsigned k = ++freq_[c];
        if (k > freq_[c + 1]) {
            unsigned l = c + 1;
            while (k > freq_[l + 1])
                ++l;
            freq_[c] = freq_[l];
            freq_[l] = static_cast<uint16_t>(k);
            const unsigned i = son_[c];
            parent_[i] = static_cast<uint16_t>(l);
            if (i < kNodes)
                parent_[i + 1] = static_cast<uint16_t>(l);
            const unsigned j = son_[l];
            son_[l] = static_cast<uint16_t>(i);
            parent_[j] = static_cast<uint16_t>(c);
            if (j < kNodes)
                parent_[j + 1] = static_cast<uint16_t>(c);
            son_[c] = static_cast<uint16_t>(j);
            c = l;
        }
        c = parent_[c];
    } while (c != 0);
}

void LzhufEncoder::EncodeSymbol(unsigned symbol)
{
    // Siblings sit at an even and the following odd node, so a node's parity is its branch bit.
    // The code is collected from the leaf up; a tree of at most 0x8000 weight is far less than 32 deep.
    // The same walk notes whether a plain increment of every node on the path keeps the nodes
    // sorted (no node equals its right neighbour); then the model update needs no exchanges.
    uint32_t code = 0;
    unsigned length = 0;
    unsigned clash = 0;
    unsigned k = parent_[symbol + kNodes];
    do {
        code |= static_cast<uint32_t>(k & 1) << length;
        path_[length] = static_cast<uint16_t>(k);
        clash |= freq_[k] == freq_[k + 1];
        ++length;
        k = parent_[k];
    } while (k != kRoot);
    PutBits(code, length);
    if (clash || freq_[kRoot] == kRebuildFrequency) {
        UpdateModel(symbol);
        return;
    }
    for (unsigned n = 0; n < length; ++n)
        ++freq_[path_[n]];
    ++freq_[kRoot];
}

void LzhufEncoder::EncodePosition(unsigned position)
{
    const unsigned upper = position >> 6;
    PutBits(kPositionCodes.Code[upper], kPositionCodes.Length[upper]);
    PutBits(position & 0x3F, 6);
}

void LzhufEncoder::PutBits(uint32_t value, unsigned count)
{
    bits_ = (bits_ << count) | value;
    bitCount_ += count;
    while (bitCount_ >= 8) {
        bitCount_ -= 8;
        out_->push_back(static_cast<uint8_t>(bits_ >> bitCount_));
    }
}

void LzhufEncoder::FlushBits()
{
    if (bitCount_ > 0)
        out_->push_back(static_cast<uint8_t>(bits_ << (8 - bitCount_)));
    bitCount_ = 0;
    bits_ = 0;
}

void LzhufEncoder::InitFinder()
{
    for (unsigned i = kRingSize + 1; i < kRingSize + 257; ++i)
        rson_[i] = kNil;
    for (unsigned i = 0; i <= kRingSize; ++i)
        dad_[i] = kNil;
}

// Inserts the string at ring position r into the tree and leaves the longest match among the
// strings it passed in matchLength_/matchPosition_ (nearest first among equal lengths). A string
// equal over the full match length replaces the older node, which is then no longer found.
void LzhufEncoder::InsertNode(unsigned r)
{
    int cmp = 1;
    const uint8_t* key = &text_[r];
    unsigned p = kRingSize + 1 + key[0];
    rson_[r] = lson_[r] = kNil;
    matchLength_ = 0;
    for (;;) {
        if (cmp >= 0) {
            if (rson_[p] == kNil) {
                rson_[p] = static_cast<uint16_t>(r);
                dad_[r] = static_cast<uint16_t>(p);
                return;
            }
            p = rson_[p];
        } else {
            if (lson_[p] == kNil) {
                lson_[p] = static_cast<uint16_t>(r);
                dad_[r] = static_cast<uint16_t>(p);
                return;
            }
            p = lson_[p];
        }
        // Compare eight bytes at a time; the first differing byte decides the order.
        const uint8_t* candidate = &text_[p];
        unsigned i = 1;
        cmp = 0;
        while (i < kLongestMatch) {
            uint64_t a;
            uint64_t b;
            std::memcpy(&a, key + i, 8);
            std::memcpy(&b, candidate + i, 8);
            const uint64_t diff = a ^ b;
            if (diff != 0) {
                i += static_cast<unsigned>(__builtin_ctzll(diff)) / 8;  // bytes are in memory order
                if (i < kLongestMatch)
                    cmp = key[i] - candidate[i];
                break;
            }
            i += 8;
        }
        if (i > kLongestMatch)
            i = kLongestMatch;
        if (i > kThreshold) {
            const unsigned position = ((r - p) & kRingMask) - 1;
            if (i > matchLength_) {
                matchPosition_ = position;
                matchLength_ = i;
                if (i >= kLongestMatch)
                    break;
            } else if (i == matchLength_ && position < matchPosition_) {
                matchPosition_ = position;
            }
        }
    }
    dad_[r] = dad_[p];
    lson_[r] = lson_[p];
    rson_[r] = rson_[p];
    dad_[lson_[p]] = static_cast<uint16_t>(r);
    dad_[rson_[p]] = static_cast<uint16_t>(r);
    if (rson_[dad_[p]] == p)
        rson_[dad_[p]] = static_cast<uint16_t>(r);
    else
        lson_[dad_[p]] = static_cast<uint16_t>(r);
    dad_[p] = kNil;
}

void LzhufEncoder::DeleteNode(unsigned p)
{
    if (dad_[p] == kNil)
        return;
    unsigned q;
    if (rson_[p] == kNil) {
        q = lson_[p];
    } else if (lson_[p] == kNil) {
        q = rson_[p];
    } else {
        q = lson_[p];
        if (rson_[q] != kNil) {
            do
                q = rson_[q];
            while (rson_[q] != kNil);
            rson_[dad_[q]] = lson_[q];
            dad_[lson_[q]] = dad_[q];
            lson_[q] = lson_[p];
            dad_[lson_[p]] = static_cast<uint16_t>(q);
        }
        rson_[q] = rson_[p];
        dad_[rson_[p]] = static_cast<uint16_t>(q);
    }
    dad_[q] = dad_[p];
    if (rson_[dad_[p]] == p)
        rson_[dad_[p]] = static_cast<uint16_t>(q);
    else
        lson_[dad_[p]] = static_cast<uint16_t>(q);
    dad_[p] = kNil;
}

bool LzhufEncoder::Encode(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    if (size > kMaxInput)
        return false;
    out.reserve(out.size() + 7 + size / 2 + 64);
    out.push_back('Z');
    out.push_back('R');
    out.push_back(0);
    for (unsigned i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(size) >> (8 * i)));
    if (size == 0)
        return true;

    out_ = &out;
    bits_ = 0;
    bitCount_ = 0;
    StartTree();
    InitFinder();

    // The window starts as the decoder's does: spaces, with writing at kRingSize - kLongestMatch.
    std::memset(text_, 0, sizeof text_);
    unsigned s = 0;
    unsigned r = kRingSize - kLongestMatch;
    std::memset(text_, ' ', r);
    size_t in = 0;
    unsigned lookahead = 0;
    while (lookahead < kLongestMatch && in < size)
        text_[r + lookahead++] = data[in++];
    // The spaces before r can be matched from the start, as the decoder's window holds them too.
    for (unsigned i = 1; i <= kLongestMatch; ++i)
        InsertNode(r - i);
    InsertNode(r);

    do {
        if (matchLength_ > lookahead)
            matchLength_ = lookahead;
        if (matchLength_ <= kThreshold) {
            matchLength_ = 1;
            EncodeSymbol(text_[r]);
        } else {
            EncodeSymbol(255 - kThreshold + matchLength_);
            EncodePosition(matchPosition_);
        }
        const unsigned consumed = matchLength_;
        unsigned i = 0;
        for (; i < consumed && in < size; ++i) {
            DeleteNode(s);
            const uint8_t c = data[in++];
            text_[s] = c;
            if (s < kLongestMatch - 1)
                text_[s + kRingSize] = c;
            s = (s + 1) & kRingMask;
            r = (r + 1) & kRingMask;
            InsertNode(r);
        }
        for (; i < consumed; ++i) {
            DeleteNode(s);
            s = (s + 1) & kRingMask;
            r = (r + 1) & kRingMask;
            if (--lookahead != 0)
                InsertNode(r);
        }
    } while (lookahead > 0);
    FlushBits();
    out_ = nullptr;
    return true;
}
