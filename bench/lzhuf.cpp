// Throughput of the member decoder and the package builder's encoder on text, an executable and
// random bytes (MB/s of uncompressed data), beside `gzip -dc` (and zlib's inflate where present) on
// the same data and a plain model of the decoder; and the time to load an index of 1 and 10,000
// members.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz/PlainLzhufDecoder.h"
#include "platform/win/Crt.h"
#include "platform/win/Machine.h"
#include "src/INSTOOL.h"
#include "src/LZHUF.h"
#include "tools/velpack/LzhufEncoder.h"
#ifdef VEL_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

// 4 MiB, or 4,194,304 bytes. The text and random samples have exactly this size; the executable
// sample may be shorter.
constexpr size_t kSampleSize = 4 << 20;

// Returns the whole file as raw bytes. A file that cannot be opened gives an empty string and no
// error, and the callers below rely on that to detect a missing file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces any earlier content. The stream is flushed and closed when it goes out of scope, so a
// command started after the return sees the complete file.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// English text: the licence texts of the system, repeated to the sample size.
std::string TextSample()
{
    std::string text;
    std::error_code ec;
    // With the error code passed in, a missing directory gives an empty loop rather than an
    // exception.
    for (const auto& e : std::filesystem::directory_iterator("/usr/share/common-licenses", ec)) {
        if (e.is_regular_file())
            text += ReadFile(e.path().string());
    }
    // An empty text would make the repeat loop below run forever, since appending it never makes
    // the output grow.
    if (text.empty())
        text = "no licence texts found on this system; a short sentence stands in for them.\n";
    std::string out;
    // Appends whole copies until the size is reached or passed; the resize then cuts the surplus,
    // usually in the middle of a text.
    while (out.size() < kSampleSize)
        out += text;
    out.resize(kSampleSize);
    return out;
}

// An executable: the largest of a few well-known binaries, cut to the sample size.
std::string ExecutableSample()
{
    // The order of the list decides: the first file of at least 2 MiB is taken and later ones are
    // not read. A missing program reads as empty and so fails the size test.
    for (const char* path : {"/usr/bin/cmake", "/usr/bin/gdb", "/usr/bin/perl", "/bin/bash"}) {
        std::string bytes = ReadFile(path);
        if (bytes.size() >= kSampleSize / 2) {
            // Cuts long files and leaves short ones as they are: a 3 MiB program stays 3 MiB,
            // because resizing to 4 MiB would pad it with zeros that compress too well.
            bytes.resize(std::min(bytes.size(), kSampleSize));
            return bytes;
        }
    }
    // With no program large enough, a run of one repeated byte takes its place. It compresses far
    // better than real code, so the ratio in the label shows that this happened.
    return std::string(kSampleSize, '\x90');
}

// Bytes that hardly compress, the worst case for the coders. The fixed seed gives the same
// sequence on every run, so results can be compared between runs.
std::string RandomSample()
{
    std::mt19937_64 rng(42);
    std::string out(kSampleSize, '\0');
    // Fills eight bytes per step. The sample size is a multiple of eight, so 524,288 steps cover
    // it with no zero bytes left at the end.
    for (size_t i = 0; i + 8 <= out.size(); i += 8) {
        const uint64_t v = rng();
        std::memcpy(&out[i], &v, 8);
    }
    return out;
}

// One sample with its compressed forms as files in a scratch directory.
struct Sample {
    // The uncompressed bytes; their size is the base of every throughput figure and ratio.
    std::string data;
    std::string lzhufPath;  // host path
    // The same file as lzhufPath in Windows form, which crt::fopen is given.
    std::string lzhufWindows;
    std::string lzhuf;
    std::string gzipPath;
    // Stays empty when the gzip command failed; BM_GzipDc tests this before it runs.
    std::string gzip;
};

// Creates the directory on the first call and returns the same one afterwards. The exit handler is
// registered along with it, so the directory and everything written into it go away at normal
// exit.
const std::string& ScratchDirectory()
{
    static const std::string dir = [] {
        static char pattern[] = "/tmp/velbench-XXXXXX";  // outlives the string, for the exit handler
        // mkdtemp replaces the X characters in the array itself, so the array afterwards holds the
        // real path that the exit handler removes.
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        // atexit takes a plain function pointer, so the lambda may capture nothing; it can still
        // name the array because that is static.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(pattern, ignored);
        });
        return std::string(pattern);
    }();
    return dir;
}

// Encodes the data with the package encoder and with gzip, keeping each result both as a file for
// the process benchmarks and in memory for the others. The name becomes part of the file names, so
// it must differ between samples.
Sample MakeSample(const std::string& name, std::string data)
{
    Sample s;
    s.data = std::move(data);
    std::vector<uint8_t> stream;
    LzhufEncoder encoder;
    encoder.Encode(reinterpret_cast<const uint8_t*>(s.data.data()), s.data.size(), stream);
    s.lzhuf.assign(stream.begin(), stream.end());
    s.lzhufPath = ScratchDirectory() + "/" + name + ".lzh";
    WriteFile(s.lzhufPath, s.lzhuf);
    s.lzhufWindows = win::WindowsPathFromHost(s.lzhufPath);
    const std::string raw = ScratchDirectory() + "/" + name;
    WriteFile(raw, s.data);
    s.gzipPath = raw + ".gz";
    // With -c gzip writes to standard output and leaves the raw file in place. The quotes keep the
    // shell from splitting the paths.
    const std::string command = "gzip -c -6 '" + raw + "' > '" + s.gzipPath + "'";
    if (std::system(command.c_str()) == 0)
        s.gzip = ReadFile(s.gzipPath);
    return s;
}

const Sample& GetSample(int kind)
{
    // The first call builds all three samples, whichever kind is asked for. Benchmarks call this
    // before their timing loop, so the cost is not measured. The index is not checked and must be
    // 0 to 2.
    static const Sample samples[] = {MakeSample("text", TextSample()), MakeSample("executable", ExecutableSample()),
                                     MakeSample("random", RandomSample())};
    return samples[kind];
}

// Must keep the order of the array in GetSample, as both are indexed by the benchmark argument.
const char* const kKindNames[] = {"text", "executable", "random"};

// Counts uncompressed bytes whatever the codec, so decoders and encoders can be compared directly.
// The ratio is compressed size over original size, cut to five characters: 2 MiB from 4 MiB gives
// "0.500".
void Label(benchmark::State& state, const Sample& s, const std::string& compressed)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.data.size()));
    state.SetLabel(std::string(kKindNames[state.range(0)]) + ", ratio " +
                   std::to_string(static_cast<double>(compressed.size()) / static_cast<double>(s.data.size())).substr(0, 5));
}

void BM_LzhufDecode(benchmark::State& state)
{
    const Sample& s = GetSample(static_cast<int>(state.range(0)));
    const std::string nul = win::WindowsPathFromHost("/dev/null");
    for (auto _ : state) {
        // Both files are opened and closed within the timed loop, so each iteration starts at the
        // beginning of the stream and includes that small cost.
        crt::FILE* in = crt::fopen(s.lzhufWindows.c_str(), "rb");
        crt::FILE* out = crt::fopen(nul.c_str(), "wb");
        if (in == nullptr || out == nullptr) {
            state.SkipWithError("cannot open the sample files");
            break;
        }
        // The decoder is told the compressed length, not the size of the output.
        benchmark::DoNotOptimize(LzhufDecode(in, out, static_cast<uint32_t>(s.lzhuf.size())));
        crt::fclose(in);
        crt::fclose(out);
    }
    Label(state, s, s.lzhuf);
}

// The plain model of the format (bit by bit, linear searches), in memory: the baseline.
void BM_PlainModelDecode(benchmark::State& state)
{
    const Sample& s = GetSample(static_cast<int>(state.range(0)));
    fuzz::PlainDecoder plain;
    for (auto _ : state) {
        bool ok = false;
        benchmark::DoNotOptimize(
            plain.Decode(reinterpret_cast<const uint8_t*>(s.lzhuf.data()), s.lzhuf.size(), ok).size());
    }
    Label(state, s, s.lzhuf);
}

void BM_LzhufEncode(benchmark::State& state)
{
    const Sample& s = GetSample(static_cast<int>(state.range(0)));
    LzhufEncoder encoder;
    std::vector<uint8_t> out;
    for (auto _ : state) {
        // Empties the vector but keeps its capacity, so later iterations need not grow the buffer
        // again.
        out.clear();
        encoder.Encode(reinterpret_cast<const uint8_t*>(s.data.data()), s.data.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    Label(state, s, s.lzhuf);
}

// `gzip -dc FILE > /dev/null` as a process, timed from spawn to exit.
void BM_GzipDc(benchmark::State& state)
{
    const Sample& s = GetSample(static_cast<int>(state.range(0)));
    if (s.gzip.empty()) {
        state.SkipWithError("gzip is not available");
        return;
    }
    const std::string command = "gzip -dc '" + s.gzipPath + "' > /dev/null";
    for (auto _ : state) {
        // std::system also starts a shell, which is therefore part of the measured time here and
        // in BM_VelpackDecode.
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError("gzip -dc failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    Label(state, s, s.gzip);
}

// `velpack decode FILE OUT` as a process, timed like `gzip -dc` above: the whole-process figure
// (start-up included) to set beside it.
void BM_VelpackDecode(benchmark::State& state)
{
    const Sample& s = GetSample(static_cast<int>(state.range(0)));
    // The output goes to a real file in the scratch directory, while the gzip run above writes to
    // /dev/null; keep this in mind when comparing the two.
    const std::string out = ScratchDirectory() + "/decoded";
    const std::string command = std::string("'") + VEL_BIN_DIR + "/velpack' decode '" + s.lzhufPath + "' '" + out + "'";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError("velpack decode failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    Label(state, s, s.lzhuf);
}

#ifdef VEL_HAVE_ZLIB
// zlib's inflate of the same gzip file in memory, for a view without process start-up.
void BM_ZlibInflate(benchmark::State& state)
{
    const Sample& s = GetSample(static_cast<int>(state.range(0)));
    std::vector<uint8_t> out(s.data.size() + 1);
    for (auto _ : state) {
        z_stream z{};
        // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its
        // own format. The setup and inflateEnd are inside the loop, as a stream's state is used
        // for one decode.
        inflateInit2(&z, 16 + MAX_WBITS);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.gzip.data()));
        z.avail_in = static_cast<uInt>(s.gzip.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // Z_FINISH asks for everything in one call, which works because the output buffer is
        // larger than the whole sample.
        benchmark::DoNotOptimize(inflate(&z, Z_FINISH));
        inflateEnd(&z);
    }
    Label(state, s, s.gzip);
}
BENCHMARK(BM_ZlibInflate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
#endif

// DenseRange(0, 2) runs the benchmark with the arguments 0, 1 and 2, one for each sample kind.
BENCHMARK(BM_LzhufDecode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
// Manual time makes the library use the values given to SetIterationTime.
BENCHMARK(BM_GzipDc)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelpackDecode)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainModelDecode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzhufEncode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A package of `count` small members, as a host file.
std::string IndexPackage(int count)
{
    const std::string path = ScratchDirectory() + "/index" + std::to_string(count) + ".exe";
    std::string bytes = "MZ stub";
    for (int i = 0; i < count; ++i) {
        const std::string name = "member" + std::to_string(i) + ".dll";
        // The explicit length of 12 keeps the final zero byte, at which a plain C string
        // constructor would stop.
        std::string member("AHRIGSEYO)=\0", 12);
        // Appends the lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56
        // 34 12.
        auto put32 = [&](uint32_t v) {
            for (int k = 0; k < 4; ++k)
                member += static_cast<char>(v >> (8 * k));
        };
        // The stored length includes the terminating zero: "member0.dll" has 11 characters and is
        // recorded as 12.
        put32(static_cast<uint32_t>(name.size() + 1));
        member += name;
        member += '\0';
        put32(0x12345678);
        put32(0x01D00000);
        // Plain filler, not an encoded stream. That is enough here because the benchmark loads the
        // index and extracts nothing.
        const std::string data(100, 'd');
        put32(static_cast<uint32_t>(data.size()));
        bytes += member + data;
    }
    // Offset of the first member, equal to the seven bytes of "MZ stub"; change both together. It
    // is written after the last member, followed by the count.
    const uint32_t first = 7;
    for (int k = 0; k < 4; ++k)
        bytes += static_cast<char>(first >> (8 * k));
    // The count takes two bytes, low byte first, so 10,000 (0x2710) is stored as 10 27 and 65,535
    // is the largest value that fits.
    bytes += static_cast<char>(count);
    bytes += static_cast<char>(count >> 8);
    WriteFile(path, bytes);
    return win::WindowsPathFromHost(path);
}

void BM_LoadArchiveIndex(benchmark::State& state)
{
    const std::string path = IndexPackage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new index for every iteration, released at its end, so the figure covers loading and
        // freeing together.
        PackageArchiveIndex index;
        if (LoadArchiveIndex(path.c_str(), index) != 0) {
            state.SkipWithError("the index did not load");
            break;
        }
        FreeArchiveIndex(index);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LoadArchiveIndex)->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
