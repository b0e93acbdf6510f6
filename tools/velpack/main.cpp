// velpack: builds setup packages, lists and extracts their members, encodes and decodes single streams.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LzhufEncoder.h"
#include "PackageBuilder.h"
#include "platform/win/Crt.h"
#include "platform/win/Machine.h"
#include "src/ErrorState.h"
#include "src/INSTOOL.h"
#include "src/LZHUF.h"

namespace {

constexpr const char kUsage[] =
    "usage: velpack encode IN OUT\n"
    "       velpack decode IN OUT\n"
    "       velpack build --stub FILE --out PACKAGE DIR [--member NAME=FILE ...]\n"
    "       velpack list PACKAGE\n"
    "       velpack extract PACKAGE NAME OUT\n";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "velpack: %s\n", message.c_str());
    return 1;
}

int Usage(const std::string& message)
{
    std::fprintf(stderr, "velpack: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// The Windows path through which the program's own code reaches a host file; empty (which no
// open accepts) for an argument that names no path, such as an empty one.
std::string WindowsPath(const std::string& hostPath)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(hostPath, error);
    if (error)
        return std::string();
    return win::WindowsPathFromHost(absolute.lexically_normal().string());
}

std::string ErrorRecordText()
{
    char file[272];
    int32_t line = 0;
    const int32_t code = GetError(nullptr, file, &line);
    return "code " + std::to_string(code) + " (" + file + " line " + std::to_string(line) + ")";
}

int Encode(const std::string& in, const std::string& out)
{
    std::ifstream input(in, std::ios::binary);
    if (!input)
        return Fail("cannot read '" + in + "': " + std::strerror(errno));
    std::vector<uint8_t> data;
    // A read error (a directory named as a file, for one) is thrown by the stream buffer.
    try {
        data.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return Fail("cannot read '" + in + "': " + std::strerror(errno));
    }
    std::vector<uint8_t> stream;
    LzhufEncoder encoder;
    if (!encoder.Encode(data.data(), data.size(), stream))
        return Fail("'" + in + "' is larger than 4 GiB");
    std::ofstream output(out, std::ios::binary | std::ios::trunc);
    output.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    output.close();
    if (!output)
        return Fail("cannot write '" + out + "'");
    return 0;
}

int Decode(const std::string& in, const std::string& out)
{
    struct stat st;
    if (stat(in.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return Fail("cannot read '" + in + "': " + std::strerror(errno ? errno : EINVAL));
    if (static_cast<uint64_t>(st.st_size) > 0xFFFFFFFFu)
        return Fail("'" + in + "' is larger than 4 GiB");
    crt::FILE* input = crt::fopen(WindowsPath(in).c_str(), "rb");
    if (input == nullptr)
        return Fail("cannot read '" + in + "'");
    crt::FILE* output = crt::fopen(WindowsPath(out).c_str(), "wb");
    if (output == nullptr) {
        crt::fclose(input);
        return Fail("cannot write '" + out + "'");
    }
    const int result = LzhufDecode(input, output, static_cast<uint32_t>(st.st_size));
    crt::fclose(input);
    const bool closed = crt::fclose(output) == 0;
    if (result != 0) {
        std::remove(out.c_str());
        return Fail("'" + in + "' is not a compressed stream: " + ErrorRecordText());
    }
    if (!closed)
        return Fail("cannot write '" + out + "'");
    return 0;
}

int Build(int argc, char** argv)
{
    std::string stub;
    std::string out;
    std::string directory;
    std::vector<std::pair<std::string, std::string>> extra;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--stub" || arg == "--out" || arg == "--member") {
            if (i + 1 >= argc)
                return Usage("option " + arg + " needs a value");
            const std::string value = argv[++i];
            if (arg == "--stub") {
                stub = value;
            } else if (arg == "--out") {
                out = value;
            } else {
                const size_t eq = value.find('=');
                if (eq == std::string::npos || eq == 0 || eq + 1 == value.size())
                    return Usage("--member '" + value + "' is not NAME=FILE");
                extra.emplace_back(value.substr(0, eq), value.substr(eq + 1));
            }
        } else if (arg.rfind("--", 0) == 0) {
            return Usage("unknown option '" + arg + "'");
        } else if (directory.empty()) {
            directory = arg;
        } else {
            return Usage("unexpected argument '" + arg + "'");
        }
    }
    if (stub.empty())
        return Usage("build needs --stub FILE");
    if (out.empty())
        return Usage("build needs --out PACKAGE");
    if (directory.empty())
        return Usage("build needs the directory of members");

    PackageBuilder builder;
    std::string error;
    if (!builder.AddDirectory(directory, error))
        return Fail(error);
    for (const auto& [name, file] : extra) {
        if (!builder.AddMember(win::AnsiFromUtf8(name), file, error))
            return Fail(error);
    }
    if (!builder.Write(stub, out, error))
        return Fail(error);
    return 0;
}

std::string IsoLocalTime(const FILETIME& time)
{
    const uint64_t ticks = static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    const int64_t seconds = static_cast<int64_t>(ticks / 10000000ull) - 11644473600ll;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[32];
    if (localtime_r(&t, &local) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0)
        return "-";
    return text;
}

// Loads the index of a package given by host path; on failure prints the message and returns false.
bool LoadIndex(const std::string& package, PackageArchiveIndex& index, int& status)
{
    index.FirstMemberOffset = 0;
    if (LoadArchiveIndex(WindowsPath(package).c_str(), index) != 0) {
        status = Fail("'" + package + "' is not a package: " + ErrorRecordText());
        return false;
    }
    return true;
}

int List(const std::string& package)
{
    PackageArchiveIndex index;
    int status = 0;
    if (!LoadIndex(package, index, status))
        return status;
    for (unsigned i = 0; i < index.MemberCount; ++i) {
        std::printf("%s\t%u\t%s\n", win::Utf8FromAnsi(index.Names[i]).c_str(), index.StoredSizes[i],
                    IsoLocalTime(index.FileTimes[i]).c_str());
    }
    FreeArchiveIndex(index);
    return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the listing");
}

int Extract(const std::string& package, const std::string& name, const std::string& out)
{
    PackageArchiveIndex index;
    int status = 0;
    if (!LoadIndex(package, index, status))
        return status;
    crt::FILE* stream = crt::fopen(WindowsPath(package).c_str(), "rb");
    if (stream == nullptr) {
        FreeArchiveIndex(index);
        return Fail("cannot read '" + package + "'");
    }
    const std::string target = WindowsPath(out);
    const int result = ExtractArchiveMember(index, win::AnsiFromUtf8(name).c_str(), stream, target.c_str(), 1);
    crt::fclose(stream);
    FreeArchiveIndex(index);
    if (result == -24)
        return Fail("no member '" + name + "' in '" + package + "'");
    if (result != 0)
        return Fail("cannot extract '" + name + "' to '" + out + "': " + ErrorRecordText());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage("missing command");
    const std::string command = argv[1];
    if (command == "encode" || command == "decode") {
        if (argc != 4)
            return Usage(command + " needs IN and OUT");
        return command == "encode" ? Encode(argv[2], argv[3]) : Decode(argv[2], argv[3]);
    }
    if (command == "build")
        return Build(argc, argv);
    if (command == "list") {
        if (argc != 3)
            return Usage("list needs PACKAGE");
        return List(argv[2]);
    }
    if (command == "extract") {
        if (argc != 5)
            return Usage("extract needs PACKAGE NAME OUT");
        return Extract(argv[2], argv[3], argv[4]);
    }
    return Usage("unknown command '" + command + "'");
}
