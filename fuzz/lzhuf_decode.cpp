// Fuzz target: the member decoder on arbitrary stored bytes, against a plain model of the format.
// Checks the output bound (announced size plus at most one match), that nothing after the member
// is read, that a stream needing bits beyond the member fails, and that the fast decoder gives
// exactly the bytes of the straightforward one.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzMachine.h"
#include "PlainLzhufDecoder.h"
#include "platform/win/Crt.h"
#include "src/LZHUF.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::PlainDecoder plain;
    const fuzz::FuzzMachine& machine = fuzz::FuzzMachine::Get();

    // Keep runs short: the announced size is cut to 18 bits (the decoder would honour any size).
    std::vector<uint8_t> member(data, data + size);
    if (member.size() >= 7) {
        member[5] &= 0x03;
        member[6] = 0;
    }
    const std::string prefix = "bytes before the member";
    std::string file = prefix;
    file.append(reinterpret_cast<const char*>(member.data()), member.size());
    file.append(4096, '\xA5');  // the next member: must never be read
    machine.Write("in.bin", file.data(), file.size());

    crt::FILE* in = crt::fopen("C:\\in.bin", "rb");
    crt::FILE* out = crt::fopen("C:\\out.bin", "wb");
    if (in == nullptr || out == nullptr)
        std::abort();
    crt::fseek(in, static_cast<long>(prefix.size()), crt::SEEK_SET_);
    const int result = LzhufDecode(in, out, static_cast<uint32_t>(member.size()));
    const long position = crt::ftell(in);
    crt::fclose(in);
    crt::fclose(out);

    std::ifstream written(machine.Host("out.bin"), std::ios::binary);
    const std::vector<uint8_t> output((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    bool signatureOk = false;
    const std::vector<uint8_t> expected = plain.Decode(member.data(), member.size(), signatureOk);

    if (position < 0 || static_cast<size_t>(position) > prefix.size() + member.size())
        std::abort();  // read past the member
    // A damaged stream (one that needs bits beyond the member) fails like a wrong signature.
    const bool damaged = signatureOk && plain.Damaged();
    if (result != (signatureOk && !damaged ? 0 : 1))
        std::abort();
    uint32_t announced = 0;
    for (size_t i = 3; i < 7 && i < member.size(); ++i)
        announced |= static_cast<uint32_t>(member[i]) << (8 * (i - 3));
    if (output.size() > static_cast<uint64_t>(announced) + 59)
        std::abort();  // more than the header announced plus the last match
    if (damaged) {
        // What was written of a damaged member is its beginning, and it stops within a symbol or
        // two of where the bits ran out.
        if (output.size() > plain.DamagedAt() + 120 || output.size() > expected.size() ||
            !std::equal(output.begin(), output.end(), expected.begin()))
            std::abort();
        return 0;
    }
    if (output != expected)
        std::abort();  // the fast decoder disagrees with the plain one
    return 0;
}
