// The package builder's LZHUF encoder: LZSS over a 4096-byte window, parsed for the fewest bits, with adaptive Huffman coding.
#include "LzhufEncoder.h"

#include <algorithm>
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

namespace {

constexpr unsigned kInitialFill = 4096 - 60;  // the decoder's window starts as this many spaces
constexpr unsigned kPadding = 8;              // after the input, for word-sized compares

inline uint32_t Hash3(const uint8_t* p, unsigned bits)
{
    const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    return (v * 2654435761u) >> (32 - bits);
}

// Bytes of a and b that agree, up to limit; both have limit + 8 readable bytes.
inline unsigned CommonLength(const uint8_t* a, const uint8_t* b, unsigned limit)
{
    unsigned n = 0;
    while (n < limit) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        const uint64_t diff = x ^ y;
        if (diff != 0)
            return std::min(limit, n + static_cast<unsigned>(__builtin_ctzll(diff)) / 8);
        n += 8;
    }
    return limit;
}

}  // namespace

void LzhufEncoder::Insert(size_t i)
{
    const uint32_t h = Hash3(&window_[i], kHashBits);
    chain_[i & (kChainSlots - 1)] = head_[h];
    head_[h] = static_cast<int32_t>(i);
}

// The matches at position i of at most `limit` bytes, nearest first, each longer than the one
// before; returns their number.
unsigned LzhufEncoder::FindMatches(size_t i, unsigned limit, Match* found)
{
    if (limit <= kThreshold)
        return 0;
    const uint8_t* key = &window_[i];
    int32_t candidate = head_[Hash3(key, kHashBits)];
    unsigned best = kThreshold;
    unsigned count = 0;
    for (unsigned tries = kMaxChain; candidate >= 0 && tries > 0; --tries) {
        const size_t distance = i - static_cast<size_t>(candidate);
        if (distance > kRingSize)
            break;
        const uint8_t* c = &window_[static_cast<size_t>(candidate)];
        // A candidate can only do better if it agrees in the last four bytes of a match one
        // longer than the best (in the first three, while there is none).
        const unsigned at = best > kThreshold ? best - 3 : 0;
        uint32_t tailKey;
        uint32_t tailCandidate;
        std::memcpy(&tailKey, key + at, 4);
        std::memcpy(&tailCandidate, c + at, 4);
        const uint32_t mask = best > kThreshold ? 0xFFFFFFFFu : 0x00FFFFFFu;
        if (((tailKey ^ tailCandidate) & mask) == 0) {
            const unsigned length = CommonLength(key, c, limit);
            if (length > best) {
                best = length;
                found[count++] = Match{static_cast<uint16_t>(length), static_cast<uint16_t>(distance)};
                if (length == limit)
                    break;
            }
        }
        candidate = chain_[static_cast<size_t>(candidate) & (kChainSlots - 1)];
    }
    return count;
}

void LzhufEncoder::ComputeCosts()
{
    for (unsigned s = 0; s < kSymbols; ++s) {
        unsigned bits = 0;
        for (unsigned k = parent_[s + kNodes]; k != kRoot; k = parent_[k])
            ++bits;
        symbolCost_[s] = static_cast<uint8_t>(std::min(bits + 1, 255u));
    }
}

// Parses positions start ... end (matches end there) for the fewest bits and codes them.
void LzhufEncoder::ParseBlock(size_t start, size_t end)
{
    ComputeCosts();
    const unsigned n = static_cast<unsigned>(end - start);
    price_[0] = 0;
    for (unsigned k = 1; k <= n; ++k)
        price_[k] = UINT32_MAX;
    Match found[kLongestMatch];
    unsigned skipUntil = 0;  // positions inside a long match are not searched
    for (unsigned k = 0; k < n; ++k) {
        const size_t i = start + k;
        unsigned count = 0;
        if (k >= skipUntil)
            count = FindMatches(i, std::min(kLongestMatch, n - k), found);
        Insert(i);
        const uint32_t here = price_[k];
        const uint32_t literal = here + symbolCost_[window_[i]];
        if (literal < price_[k + 1]) {
            price_[k + 1] = literal;
            choice_[k + 1] = Match{1, 0};
        }
        unsigned shorter = kThreshold;
        for (unsigned m = 0; m < count; ++m) {
            const Match& match = found[m];
            const unsigned p = match.distance - 1u;
            const uint32_t base = here + kPositionCodes.Length[p >> 6] + 6u;
            for (unsigned length = shorter + 1; length <= match.length; ++length) {
                const uint32_t cost = base + symbolCost_[255 - kThreshold + length];
                if (cost < price_[k + length]) {
                    price_[k + length] = cost;
                    choice_[k + length] = Match{static_cast<uint16_t>(length), match.distance};
                }
            }
            shorter = match.length;
        }
        if (shorter >= kNiceLength)
            skipUntil = k + shorter;
    }
    unsigned steps = 0;
    for (unsigned k = n; k > 0; k -= choice_[k].length)
        steps_[steps++] = choice_[k];
    while (steps > 0) {
        const Match& step = steps_[--steps];
        if (step.length == 1) {
            EncodeSymbol(window_[start]);
        } else {
            EncodeSymbol(255 - kThreshold + step.length);
            EncodePosition(step.distance - 1u);
        }
        start += step.length;
    }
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

    // The window as the decoder sees it: the initial spaces, then the input. The decoder's window
    // positions behind the spaces hold what an earlier member left, so no match reaches there.
    window_.assign(kInitialFill + size + kPadding, 0);
    std::memset(window_.data(), ' ', kInitialFill);
    std::memcpy(window_.data() + kInitialFill, data, size);
    head_.assign(1u << kHashBits, -1);
    chain_.assign(kChainSlots, -1);
    for (size_t i = 0; i < kInitialFill; ++i)
        Insert(i);
    const size_t end = kInitialFill + size;
    for (size_t start = kInitialFill; start < end; start += kBlock)
        ParseBlock(start, std::min(end, start + kBlock));
    FlushBits();
    out_ = nullptr;
    return true;
}
