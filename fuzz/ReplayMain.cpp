// Replays every file of the given corpus directories through a fuzz target, for regression runs.
// A corpus that is missing or empty fails the replay: a test that replays nothing proves nothing.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Only declared here, so the program must be linked with one fuzz target that defines it. main
// feeds it file by file, directory by directory, and ignores its return value: a finding shows by
// the target ending the process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIRECTORY...\n", argv[0]);
        return 2;
    }
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        // An existing path that is no directory leaves ec clear, hence the fallback text.
        if (!std::filesystem::is_directory(argv[i], ec)) {
            std::fprintf(stderr, "corpus directory %s: %s\n", argv[i],
                         ec ? ec.message().c_str() : "missing or not a directory");
            return 1;
        }
        size_t here = 0;
        // If the directory cannot be opened, the loop runs zero times and ec keeps the reason.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i], ec)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Reading through the buffer iterators leaves the stream's state alone, so this
            // catches a failed open.
            if (!in.eof() && in.fail()) {
                std::fprintf(stderr, "cannot read %s\n", entry.path().c_str());
                return 1;
            }
            // An empty file is replayed too, with size 0.
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++here;
        }
        if (ec) {
            std::fprintf(stderr, "corpus directory %s: %s\n", argv[i], ec.message().c_str());
            return 1;
        }
        // Checked per directory: with 5 files in the first and none in the second, the run still
        // fails.
        if (here == 0) {
            std::fprintf(stderr, "corpus directory %s holds no inputs\n", argv[i]);
            return 1;
        }
        count += here;
    }
    std::printf("replayed %zu inputs\n", count);
    return 0;
}
