// A plain model of the member decoder: one bit at a time, linear searches, byte-wise copies, all
// in memory. The fuzz target checks the real decoder against it; the benchmark uses it as baseline.
// A stream that takes bits beyond its bytes is damaged: the model notes where (and goes on with
// zero bits, so that a decoder that stops a little later can be compared with it) and, like the
// real decoder after a failure, keeps its carried-over window positions as they were.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzz {

class PlainDecoder {
public:
    std::vector<uint8_t> Decode(const uint8_t* data, size_t size, bool& signatureOk)
    {
        data_ = data;
        left_ = size;
        bits_ = 0;
        count_ = 0;
        bitsLeft_ = 8 * static_cast<uint64_t>(size);
        damaged_ = false;
        damagedAt_ = 0;
        std::vector<uint8_t> out;
        uint8_t tail[60];
        std::memcpy(tail, ring_ + 4036, sizeof tail);
        // The end of the member is no signature byte.
        signatureOk = size >= 3 && Byte() == 'Z' && Byte() == 'R' && Byte() == 0;
        if (!signatureOk)
            return out;
        uint32_t textSize = 0;
        for (int i = 0; i < 4; ++i)
            textSize |= static_cast<uint32_t>(Byte()) << (8 * i);
        if (textSize == 0)
            return out;
        Start();
        std::memset(ring_, ' ', 4036);
        unsigned r = 4036;
        uint64_t produced = 0;
        while (produced < textSize) {
            if (damaged_ && damagedAt_ == 0)
                damagedAt_ = out.size() + 1;
            unsigned c = son_[626];
            while (c < 627) {
                c += Bit();
                c = son_[c];
            }
            c -= 627;
            Update(c);
            if (c < 256) {
                out.push_back(static_cast<uint8_t>(c));
                ring_[r] = static_cast<uint8_t>(c);
                r = (r + 1) & 4095;
                ++produced;
                continue;
            }
            unsigned b = Byte();
            const unsigned upper = Upper(b);
            for (unsigned n = Length(b) - 2; n > 0; --n)
                b = (b << 1) + Bit();
            const unsigned position = upper << 6 | (b & 0x3F);
            const unsigned source = (r - position - 1) & 4095;
            const unsigned length = c - 253;
            produced += length;
            for (unsigned k = 0; k < length; ++k) {
                const uint8_t v = ring_[(source + k) & 4095];
                out.push_back(v);
                ring_[r] = v;
                r = (r + 1) & 4095;
            }
        }
        if (damaged_ && damagedAt_ == 0)
            damagedAt_ = out.size() + 1;
        if (damaged_)
            std::memcpy(ring_ + 4036, tail, sizeof tail);
        return out;
    }

    // Whether the last stream took bits beyond its bytes, and how many bytes had been produced
    // when the symbol that did so was complete (valid when damaged).
    bool Damaged() const { return damaged_; }
    size_t DamagedAt() const { return damagedAt_ == 0 ? 0 : damagedAt_ - 1; }

private:
    static unsigned Upper(unsigned b)
    {
        if (b < 32)
            return 0;
        if (b < 80)
            return 1 + (b - 32) / 16;
        if (b < 144)
            return 4 + (b - 80) / 8;
        if (b < 192)
            return 12 + (b - 144) / 4;
        if (b < 240)
            return 24 + (b - 192) / 2;
        return 48 + (b - 240);
    }
    static unsigned Length(unsigned b) { return b < 32 ? 3 : b < 80 ? 4 : b < 144 ? 5 : b < 192 ? 6 : b < 240 ? 7 : 8; }
    void Take(unsigned bits)
    {
        if (bitsLeft_ < bits)
            damaged_ = true;
        bitsLeft_ = bitsLeft_ < bits ? 0 : bitsLeft_ - bits;
    }
    unsigned Byte()
    {
        Take(8);
        Fill();
        const unsigned v = bits_ >> 8;
        bits_ = (bits_ << 8) & 0xFFFF;
        count_ -= 8;
        return v;
    }
    unsigned Bit()
    {
        Take(1);
        Fill();
        const unsigned v = bits_ >> 15;
        bits_ = (bits_ << 1) & 0xFFFF;
        --count_;
        return v;
    }
    void Fill()
    {
        while (count_ <= 8) {
            unsigned byte = 0;
            if (left_ > 0) {
                byte = *data_++;
                --left_;
            }
            bits_ |= byte << (8 - count_);
            count_ += 8;
        }
    }
    void Start()
    {
        for (unsigned i = 0; i < 314; ++i) {
            freq_[i] = 1;
            son_[i] = static_cast<uint16_t>(i + 627);
            prnt_[i + 627] = static_cast<uint16_t>(i);
        }
        for (unsigned i = 0, j = 314; j <= 626; i += 2, ++j) {
            freq_[j] = static_cast<uint16_t>(freq_[i] + freq_[i + 1]);
            son_[j] = static_cast<uint16_t>(i);
            prnt_[i] = prnt_[i + 1] = static_cast<uint16_t>(j);
        }
        freq_[627] = 0xFFFF;
        prnt_[626] = 0;
    }
    void Rebuild()
    {
        unsigned j = 0;
        for (unsigned i = 0; i < 627; ++i) {
            if (son_[i] >= 627) {
                freq_[j] = static_cast<uint16_t>((freq_[i] + 1) / 2);
                son_[j] = son_[i];
                ++j;
            }
        }
        for (unsigned i = 0, n = 314; n < 627; i += 2, ++n) {
            const unsigned f = freq_[i] + freq_[i + 1];
            unsigned k = n;
            while (f < freq_[k - 1])
                --k;
            for (unsigned m = n; m > k; --m) {
                freq_[m] = freq_[m - 1];
                son_[m] = son_[m - 1];
            }
            freq_[k] = static_cast<uint16_t>(f);
            son_[k] = static_cast<uint16_t>(i);
        }
        for (unsigned i = 0; i < 627; ++i) {
            const unsigned k = son_[i];
            prnt_[k] = static_cast<uint16_t>(i);
            if (k < 627)
                prnt_[k + 1] = static_cast<uint16_t>(i);
        }
    }
    void Update(unsigned symbol)
    {
        if (freq_[626] == 0x8000)
            Rebuild();
        unsigned c = prnt_[symbol + 627];
        do {
            const unsigned k = ++freq_[c];
            if (k > freq_[c + 1]) {
                unsigned l = c + 1;
                while (k > freq_[l + 1])
                    ++l;
                freq_[c] = freq_[l];
                freq_[l] = static_cast<uint16_t>(k);
                const unsigned i = son_[c];
                prnt_[i] = static_cast<uint16_t>(l);
                if (i < 627)
                    prnt_[i + 1] = static_cast<uint16_t>(l);
                const unsigned j = son_[l];
                son_[l] = static_cast<uint16_t>(i);
                prnt_[j] = static_cast<uint16_t>(c);
                if (j < 627)
                    prnt_[j + 1] = static_cast<uint16_t>(c);
                son_[c] = static_cast<uint16_t>(j);
                c = l;
            }
            c = prnt_[c];
        } while (c != 0);
    }

    const uint8_t* data_ = nullptr;
    size_t left_ = 0;
    unsigned bits_ = 0;
    unsigned count_ = 0;
    uint64_t bitsLeft_ = 0;
    bool damaged_ = false;
    size_t damagedAt_ = 0;  // DamagedAt() plus one; 0 while not known
    uint16_t freq_[628];
    uint16_t son_[627];
    uint16_t prnt_[941];
    uint8_t ring_[4096] = {};  // like the decoder's: positions 4036... carry over between calls
};

}  // namespace fuzz
