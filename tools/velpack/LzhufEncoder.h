// The package builder's LZHUF encoder: greedy LZSS over a 4096-byte ring with adaptive Huffman coding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Produces compressed member streams: "ZR", NUL, the 4-byte little-endian size, the bit stream.
// The match finder is a binary search tree over the window that yields the longest match (up to 60
// bytes) and, among equally long ones, the nearest it meets. One encoder per thread; about 70 KiB.
class LzhufEncoder {
public:
    // Largest input a stream can describe (its size field has 32 bits).
    static constexpr uint64_t kMaxInput = 0xFFFFFFFFu;

    // Appends the stream for `size` bytes at `data` to `out`; false (and nothing appended) when
    // `size` exceeds kMaxInput.
    bool Encode(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

private:
    static constexpr unsigned kRingSize = 4096;
    static constexpr unsigned kRingMask = kRingSize - 1;
    static constexpr unsigned kLongestMatch = 60;
    static constexpr unsigned kThreshold = 2;
    static constexpr unsigned kSymbols = 256 - kThreshold + kLongestMatch;
    static constexpr unsigned kNodes = 2 * kSymbols - 1;
    static constexpr unsigned kRoot = kNodes - 1;
    static constexpr unsigned kRebuildFrequency = 0x8000;
    static constexpr unsigned kNil = kRingSize;  // "no node" in the match tree

    void StartTree();
    void RebuildTree();
    void UpdateModel(unsigned symbol);
    void EncodeSymbol(unsigned symbol);
    void EncodePosition(unsigned position);
    void PutBits(uint32_t value, unsigned count);
    void FlushBits();

    void InitFinder();
    void InsertNode(unsigned r);
    void DeleteNode(unsigned p);

    // Adaptive Huffman model, the same as the decoder's.
    uint16_t freq_[kNodes + 1];
    uint16_t son_[kNodes];
    uint16_t parent_[kNodes + kSymbols];
    uint16_t path_[kNodes];  // nodes from a leaf up to the root's child, for the model update

    // Ring with the first kLongestMatch - 1 bytes mirrored behind its end, for comparisons without
    // wrap, and room for the last word-sized compare.
    uint8_t text_[kRingSize + kLongestMatch - 1 + 8];
    // Match tree: one tree per first byte hangs from rson_[kRingSize + 1 + byte].
    uint16_t lson_[kRingSize + 1];
    uint16_t rson_[kRingSize + 257];
    uint16_t dad_[kRingSize + 1];
    unsigned matchPosition_ = 0;
    unsigned matchLength_ = 0;

    uint64_t bits_ = 0;
    unsigned bitCount_ = 0;
    std::vector<uint8_t>* out_ = nullptr;
};
