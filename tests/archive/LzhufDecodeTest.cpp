// Tests of the decoder of compressed members: exact round trips, the signature check, the size
// bound, and that it never reads beyond the member it is given.
#include <gtest/gtest.h>

#include <string>

#include "ArchiveBytes.h"
#include "fuzz/PlainLzhufDecoder.h"
#include "platform/win/Crt.h"
#include "platform/win/WinError.h"
#include "src/ErrorState.h"
#include "src/LZHUF.h"
#include "tests/support/TempMachine.h"

namespace {

using namespace archive_test;
using vel::test::TempMachine;

struct Decoded {
    int result = -99;
    std::string output;
    long inputPosition = -1;  // where the package stream stood afterwards
};

// Decodes `storedSize` bytes at offset `prefix.size()` of a file holding prefix + stream + suffix.
Decoded DecodeFile(const TempMachine& machine, const std::string& stream, uint32_t storedSize,
                   const std::string& prefix = "", const std::string& suffix = "")
{
    machine.WriteHostFile("in.bin", prefix + stream + suffix);
    Decoded d;
    crt::FILE* in = crt::fopen("C:\\in.bin", "rb");
    crt::FILE* out = crt::fopen("C:\\out.bin", "wb");
    if (in == nullptr || out == nullptr)
        return d;
    crt::fseek(in, static_cast<long>(prefix.size()), crt::SEEK_SET_);
    d.result = LzhufDecode(in, out, storedSize);
    d.inputPosition = crt::ftell(in);
    crt::fclose(in);
    crt::fclose(out);
    d.output = machine.ReadHostFile("out.bin");
    return d;
}

Decoded Decode(const TempMachine& machine, const std::string& stream)
{
    return DecodeFile(machine, stream, static_cast<uint32_t>(stream.size()));
}

struct Sample {
    const char* label;
    std::string data;
};

// Guards exactness of the whole codec on the contents that packages carry: sizes around the
// 65535-byte output block (a block boundary must neither lose nor repeat a byte), leading spaces
// (the initial window), runs (overlapping matches), random bytes (incompressible, many tree
// exchanges), more than 1 MiB (several tree rebuilds at frequency 0x8000) and stretches of text
// and random bytes in turns (the decoder updates its model one way while tree exchanges are rare
// and another way while they are frequent, and must change between them without a slip). The
// encoder's streams must also decode under the plain model of the format, which follows it
// step by step: a match the format does not allow (too far back, reaching into the window's
// part that is not reset) would decode differently there or not at all. A period of exactly the
// window's size makes the encoder use its farthest matches.
TEST(LzhufDecode, RoundTripsVariedContents)
{
    TempMachine machine;
    const std::vector<Sample> samples = {
        {"one byte", "x"},
        {"two bytes", "ab"},
        {"65535 bytes", SampleText(65535, 2)},
        {"65536 bytes", SampleText(65536, 3)},
        {"65536 random", RandomBytes(65536, 4)},
        {"leading spaces", std::string(5000, ' ') + "after the spaces" + std::string(70, ' ')},
        {"longer than the window", SampleText(20000, 5)},
        {"binary", [] {
             std::string s;
             for (int i = 0; i < 30000; ++i)
                 s += static_cast<char>((i * i) >> 3 ^ (i % 251 == 0 ? 0xFF : 0));
             return s;
         }()},
        {"random", RandomBytes(200000, 6)},
        {"run of one byte", std::string(300000, '\0')},
        {"period 3", [] {
             std::string s;
             for (int i = 0; i < 10000; ++i)
                 s += "abc";
             return s;
         }()},
        {"over 1 MiB", SampleText(1300000, 7) + RandomBytes(100000, 8)},
        {"period of the window", [] {
             const std::string block = RandomBytes(4096, 9);
             return block + block + block + block.substr(0, 100);
         }()},
        {"text and random in turns", [] {
             std::string s;
             for (unsigned i = 0; i < 6; ++i)
                 s += SampleText(30000, 20 + i) + RandomBytes(20000, 30 + i);
             return s;
         }()},
    };
    fuzz::PlainDecoder plain;
    for (const Sample& s : samples) {
        const std::string stream = Compress(s.data);
        const Decoded d = Decode(machine, stream);
        EXPECT_EQ(d.result, 0) << s.label;
        EXPECT_TRUE(d.output == s.data) << s.label << ": " << d.output.size() << " bytes instead of " << s.data.size();
        bool ok = false;
        const auto model = plain.Decode(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), ok);
        EXPECT_TRUE(ok) << s.label;
        EXPECT_TRUE(std::string(model.begin(), model.end()) == s.data) << s.label << " under the plain model";
    }
}

// Guards that the module state of one decode does not leak into the next one.
TEST(LzhufDecode, TwoMembersInARowDecodeAsInAFreshProcess)
{
    TempMachine machine;
    const std::string first = RandomBytes(70000, 9);
    const std::string second = std::string(100, ' ') + SampleText(50000, 10);
    EXPECT_EQ(Decode(machine, Compress(first)).output, first);
    EXPECT_EQ(Decode(machine, Compress(second)).output, second);
    EXPECT_EQ(Decode(machine, Compress(first)).output, first);
}

// Guards the signature check: each of the three bytes matters, the result is 1 with the record
// (1, LZHUF, 694), and nothing is written.
TEST(LzhufDecode, WrongSignatureByteFailsWithoutOutput)
{
    TempMachine machine;
    const std::string good = Compress("payload payload payload");
    for (int i = 0; i < 3; ++i) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0x20);
        const Decoded d = Decode(machine, bad);
        EXPECT_EQ(d.result, 1) << "byte " << i;
        EXPECT_EQ(d.output, "") << "byte " << i;
        char file[272];
        int32_t line = 0;
        EXPECT_EQ(GetError(nullptr, file, &line), 1);
        EXPECT_STREQ(file, "LZHUF");
        EXPECT_EQ(line, 694);
    }
    // The end of a member too short for the signature is no NUL byte: "Z" and "ZR" are refused.
    EXPECT_EQ(DecodeFile(machine, "Z", 1).result, 1);
    EXPECT_EQ(DecodeFile(machine, "ZR", 2).result, 1);
}

int32_t RecordedLine()
{
    int32_t line = 0;
    char file[272];
    GetError(nullptr, file, &line);
    return std::string(file) == "LZHUF" ? line : -1;
}

// Guards that a stale failure does not survive a successful decode, and that size 0 gives an
// empty file without consuming anything after the header.
TEST(LzhufDecode, EmptyStreamClearsTheErrorRecord)
{
    TempMachine machine;
    SetError(-24, "INSTOOL", 175);
    const std::string header = Compress("");
    ASSERT_EQ(header.size(), 7u);
    const Decoded d = Decode(machine, header + "trailing bytes of the member");
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.output, "");
    EXPECT_EQ(GetError(nullptr, nullptr, nullptr), 0);
}

// Guards against damaged members decoding "successfully": a member cut short (within the size,
// after the header, in the middle, by its last byte) fails with 1 at line 712 instead of being
// made up to the announced size with invented bytes, stops within a symbol of its end (so a few
// bytes announcing 4 GiB write next to nothing), and never reads the next member's bytes.
TEST(LzhufDecode, MemberThatRunsOutFails)
{
    TempMachine machine;
    const std::string data = SampleText(200000, 11);
    const std::string full = Compress(data);
    const std::string prefix = "stub and earlier members";
    const std::string sentinel(100000, '\xFF');  // the next member: never to be read
    for (const size_t cut : {size_t{3}, size_t{6}, size_t{7}, size_t{20}, full.size() / 2, full.size() - 1}) {
        SCOPED_TRACE(cut);
        const Decoded d = DecodeFile(machine, full.substr(0, cut), static_cast<uint32_t>(cut), prefix, sentinel);
        EXPECT_EQ(d.result, 1);
        EXPECT_EQ(RecordedLine(), 712);
        EXPECT_LE(d.inputPosition, static_cast<long>(prefix.size() + cut));
        EXPECT_LT(d.output.size(), data.size());
        EXPECT_TRUE(d.output == data.substr(0, d.output.size()));
    }
    std::string huge = Compress("a few bytes");
    for (int i = 0; i < 4; ++i)
        huge[3 + i] = '\xFF';
    for (const std::string& stream : {huge.substr(0, 7), huge}) {
        const Decoded d = Decode(machine, stream);
        EXPECT_EQ(d.result, 1);
        EXPECT_EQ(RecordedLine(), 712);
        EXPECT_LT(d.output.size(), 65536u);
    }
}

// Guards that the rule for damaged members spares every correct stream: for streams of every
// length up to a few hundred bytes (so every number of padding bits in the last byte and every
// kind of last symbol, literal or match), the whole stream decodes exactly and the stream without
// its last byte fails, so the decoder needs each bit the encoder wrote and not one more.
TEST(LzhufDecode, EveryStreamNeedsExactlyItsOwnBytes)
{
    TempMachine machine;
    const std::string text = SampleText(400, 12);
    const std::string noise = RandomBytes(400, 13);
    for (size_t size = 1; size <= 400; size += (size < 64 ? 1 : 7)) {
        for (const std::string* source : {&text, &noise}) {
            const std::string data = source->substr(0, size);
            const std::string stream = Compress(data);
            SCOPED_TRACE(std::to_string(size) + (source == &text ? " text" : " random"));
            const Decoded whole = Decode(machine, stream);
            EXPECT_EQ(whole.result, 0);
            EXPECT_TRUE(whole.output == data);
            EXPECT_EQ(Decode(machine, stream.substr(0, stream.size() - 1)).result, 1);
        }
    }
}

// Guards that write errors are detected: onto a full disk the decode fails with -3 at line 727 and
// leaves the system's reason, ERROR_DISK_FULL, as the last error (before, it reported success with
// the file cut at the disk's size), whether the disk fills at a whole block or in the last bytes.
TEST(LzhufDecode, FullDiskFails)
{
    TempMachine machine;
    static long long capacity;
    crt::SetWriteFaultHook([](const char* path, long long position, size_t size) -> DWORD {
        const bool target = std::string(path) == "C:\\out.bin";
        return target && position + static_cast<long long>(size) > capacity ? ERROR_DISK_FULL : 0;
    });
    const std::string data = SampleText(150000, 14);
    for (const long long disk : {0LL, 70000LL, 140000LL}) {
        SCOPED_TRACE(disk);
        capacity = disk;
        SetLastError(0);
        const Decoded d = Decode(machine, Compress(data));
        EXPECT_EQ(d.result, -3);
        EXPECT_EQ(RecordedLine(), 727);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    }
    crt::SetWriteFaultHook(nullptr);
}

// Guards the output bound: decoding stops at the announced size, but the match that crosses it
// is written whole, so at most 59 bytes more appear, and they are the data's own.
TEST(LzhufDecode, LastMatchIsWrittenWholeButNoMore)
{
    TempMachine machine;
    const std::string data(1000, 'q');
    std::string stream = Compress(data);
    for (const uint32_t announced : {1u, 2u, 50u, 999u}) {
        for (int i = 0; i < 4; ++i)
            stream[3 + i] = static_cast<char>(announced >> (8 * i));
        const Decoded d = Decode(machine, stream);
        EXPECT_EQ(d.result, 0);
        EXPECT_GE(d.output.size(), announced);
        EXPECT_LT(d.output.size(), announced + 60u);
        EXPECT_EQ(d.output, std::string(d.output.size(), 'q'));
    }
}

}  // namespace
