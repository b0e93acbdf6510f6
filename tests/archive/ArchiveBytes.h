// Test helpers: package images built field by field, compressed streams and sample contents.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "tools/velpack/LzhufEncoder.h"

namespace archive_test {

inline void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(v >> (8 * i));
}

inline std::string Compress(const std::string& data)
{
    std::vector<uint8_t> out;
    LzhufEncoder encoder;
    encoder.Encode(reinterpret_cast<const uint8_t*>(data.data()), data.size(), out);
    return std::string(out.begin(), out.end());
}

struct TestMember {
    std::string name;    // stored with a terminating NUL
    std::string stored;  // the stored bytes
    FILETIME time{0x11223344, 0x01D00000};
};

// One member as the archive stores it.
inline std::string MemberBytes(const TestMember& m)
{
    std::string out("AHRIGSEYO)=", 11);  // marker ...
    out += '\0';                          // ... with its NUL
    Put32(out, static_cast<uint32_t>(m.name.size() + 1));  // name length N, NUL included
    out += m.name;
    out += '\0';
    Put32(out, m.time.dwLowDateTime);  // FILETIME, low half first
    Put32(out, m.time.dwHighDateTime);
    Put32(out, static_cast<uint32_t>(m.stored.size()));  // stored size S
    out += m.stored;
    return out;
}

// A stub followed by the members and the trailer (first member offset, member count).
inline std::string PackageBytes(const std::vector<TestMember>& members, const std::string& stub = "MZ-stub-bytes")
{
    std::string out = stub;
    for (const TestMember& m : members)
        out += MemberBytes(m);
    Put32(out, static_cast<uint32_t>(stub.size()));
    out += static_cast<char>(members.size());
    out += static_cast<char>(members.size() >> 8);
    return out;
}

inline std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(rng());
    return out;
}

// Text with the mix of repeats and fresh words that real scripts and documents have.
inline std::string SampleText(size_t size, unsigned seed = 1)
{
    static const char* const words[] = {"the ",   "setup ",   "module ", "installs ", "files ", "into ",
                                        "C:\\Program Files\\Velmorix\\", "registry ", "value ", "and\n",
                                        "copy ", "script ", "line; ", "version ", "4.2.", "0\r\n"};
    std::mt19937 rng(seed);
    std::string out;
    while (out.size() < size) {
        out += words[rng() % 16];
        if (rng() % 7 == 0)
            out += std::to_string(rng() % 100000);
    }
    out.resize(size);
    return out;
}

}  // namespace archive_test
