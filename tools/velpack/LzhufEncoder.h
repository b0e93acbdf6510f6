// The package builder's LZHUF encoder: LZSS over a 4096-byte window, parsed for the fewest bits, with adaptive Huffman coding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Produces compressed member streams: "ZR", NUL, the 4-byte little-endian size, the bit stream.
// Matches are found through hash chains over the window: at each position the nearest match of
// every length the chain improves on. A block of positions is then parsed for the fewest bits
// under the code lengths the adaptive model has at the block's start (a literal or a match of
// any length up to the one found, with its position code), and coded with the live model.
// One encoder per thread; about 150 KiB besides a copy of the input.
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

    void StartTree();
    void RebuildTree();
    void UpdateModel(unsigned symbol);
    void EncodeSymbol(unsigned symbol);
    void EncodePosition(unsigned position);
    void PutBits(uint32_t value, unsigned count);
    void FlushBits();

    // Adaptive Huffman model, the same as the decoder's.
    uint16_t freq_[kNodes + 1];
    uint16_t son_[kNodes];
    uint16_t parent_[kNodes + kSymbols];
    uint16_t path_[kNodes];  // nodes from a leaf up to the root's child, for the model update

    // Match finder and parser over window_: the initial spaces followed by the input.
    struct Match {
        uint16_t length;
        uint16_t distance;  // 1 ... 4096 bytes back
    };
    static constexpr unsigned kHashBits = 14;
    static constexpr unsigned kChainSlots = 1u << 13;  // twice the window: no slot is reused within it
    static constexpr unsigned kMaxChain = 16;          // candidates tried per position
    static constexpr unsigned kNiceLength = 16;        // a match this long is taken without parsing inside it
    static constexpr unsigned kBlock = 4096;           // positions parsed under one set of code lengths

    void Insert(size_t i);
    unsigned FindMatches(size_t i, unsigned limit, Match* found);
    void ParseBlock(size_t start, size_t end);
    void ComputeCosts();

    std::vector<uint8_t> window_;
    std::vector<int32_t> head_;
    std::vector<int32_t> chain_;
    uint8_t symbolCost_[kSymbols];      // bits of each symbol's code under the current model
    uint32_t price_[kBlock + 1];        // fewest bits to reach each position of the block
    Match choice_[kBlock + 1];          // the step that reaches it (length 1: a literal)
    Match steps_[kBlock];

    uint64_t bits_ = 0;
    unsigned bitCount_ = 0;
    std::vector<uint8_t>* out_ = nullptr;
};
