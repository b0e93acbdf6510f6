// velpack: builds setup packages, lists and extracts their members, encodes and decodes single streams.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "LzhufEncoder.h"
#include "PackageBuilder.h"
#include "platform/win/CodePage.h"
#include "platform/win/Crt.h"
#include "platform/win/Machine.h"
#include "platform/win/StatusText.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "src/ErrorState.h"
#include "src/INSTOOL.h"
#include "src/LZHUF.h"
#include "src/MemberChecks.h"

namespace {

constexpr const char kUsage[] =
    "usage: velpack encode IN OUT\n"
    "       velpack decode IN OUT\n"
    "       velpack build --stub FILE --out PACKAGE DIR [--member NAME=FILE ...]\n"
    "       velpack list PACKAGE\n"
    "       velpack extract PACKAGE NAME OUT\n"
    "       velpack verify PACKAGE\n";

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

// The system's words for the last error of the program's own code ("Access is denied.").
std::string LastErrorText()
{
    const DWORD error = GetLastError();
    return error != 0 ? win::StatusText(static_cast<LONG>(error)) : std::string("unknown reason");
}

int32_t RecordedLine(int32_t& code, std::string& module)
{
    char file[272];
    int32_t line = 0;
    code = GetError(nullptr, file, &line);
    module = file;
    return line;
}

// Why an existing `out` that is neither a regular file nor a directory (a pipe, a device) must
// not be written, or empty when it may.
std::string NotAFileFault(const std::string& out)
{
    struct stat st;
    if (stat(out.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return "cannot write '" + out + "': not a regular file";
    return std::string();
}

// An output written under a temporary name beside its final one and renamed into place when it
// is complete, so that a failure leaves an existing file as it was and no partial one.
class TemporaryOutput {
public:
    explicit TemporaryOutput(std::string out) : out_(std::move(out)) {}
    ~TemporaryOutput()
    {
        if (!temporary_.empty())
            unlink(temporary_.c_str());
    }
    // Creates the temporary file; false with `error` naming the final file.
    bool Create(std::string& error)
    {
        if (out_.empty() || out_.back() == '/') {
            error = "cannot write '" + out_ + "': it names no file";
            return false;
        }
        // A read-only file is not replaced, as the system would not overwrite it either.
        const std::string windowsOut = WindowsPath(out_);
        const DWORD attributes = windowsOut.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(windowsOut.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
            error = "cannot write '" + out_ + "': " + win::StatusText(static_cast<LONG>(ERROR_ACCESS_DENIED));
            return false;
        }
        // A pipe or device is not replaced by the renamed file: a run as root would put a plain
        // file in place of /dev/null.
        if (const std::string fault = NotAFileFault(out_); !fault.empty()) {
            error = fault;
            return false;
        }
        // Missing directories are made, as the program's own extraction makes them.
        std::error_code ignored;
        const std::filesystem::path parent = std::filesystem::path(out_).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent, ignored);
        std::string name = out_ + ".XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0) {
            error = "cannot write '" + out_ + "': " + std::strerror(errno);
            return false;
        }
        close(fd);
        temporary_ = name;
        return true;
    }
    const std::string& Host() const { return temporary_; }
    std::string Windows() const { return WindowsPath(temporary_); }
    // Gives the file the permissions of a new file and its final name.
    bool Commit(std::string& error)
    {
        const mode_t mask = umask(0);
        umask(mask);
        // std::filesystem::rename replaces an earlier output on Windows too (std::rename does not there).
        std::error_code failed;
        std::filesystem::permissions(temporary_, static_cast<std::filesystem::perms>(0666 & ~mask), failed);
        if (!failed)
            std::filesystem::rename(temporary_, out_, failed);
        if (failed) {
            error = "cannot write '" + out_ + "': " + failed.message();
            return false;
        }
        temporary_.clear();
        return true;
    }

private:
    std::string out_;
    std::string temporary_;
};

// Why the package's index could not be read, in words.
std::string IndexFailure(const std::string& package)
{
    int32_t code = 0;
    std::string module;
    const int32_t line = RecordedLine(code, module);
    if (code == -3 && line == 29)
        return "cannot read '" + package + "': " + LastErrorText();
    if (code == -2)
        return "not enough memory for the index of '" + package + "'";
    if (code == -3)
        return "'" + package + "' is not a package: its archive index points beyond what the setup program can reach";
    return "'" + package + "' is not a package: no intact archive at its end";
}

// Why a member or stream could not be decoded into `out`, in words; `what` names the input.
std::string DecodeFailure(const std::string& what, const std::string& out)
{
    int32_t code = 0;
    std::string module;
    const int32_t line = RecordedLine(code, module);
    if (code == 1 && line == LzhufSignatureLine)
        return what + " is not a compressed stream (it does not begin with \"ZR\")";
    if (code == 1 && line == LzhufDamagedLine)
        return what + " is damaged: its compressed data end before the size its header announces";
    return "cannot write '" + out + "': " + LastErrorText();
}

// Why `in` cannot be read as one input file (it does not exist, is a directory or something
// that never ends, such as a pipe or /dev/zero), or empty when it can.
std::string InputFault(const std::string& in, struct stat& st)
{
    if (stat(in.c_str(), &st) != 0)
        return "cannot read '" + in + "': " + std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return "cannot read '" + in + "': " + (S_ISDIR(st.st_mode) ? "it is a directory" : "not a regular file");
    if (static_cast<uint64_t>(st.st_size) > 0xFFFFFFFFu)
        return "'" + in + "' is larger than 4 GiB";
    return std::string();
}

// Why `out` must not be written when it names the very file `in` is (through any name): the
// output would replace the input it is made from. Empty when they are different files.
std::string SameFileFault(const std::string& in, const std::string& out)
{
    struct stat a;
    struct stat b;
    if (stat(in.c_str(), &a) == 0 && stat(out.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return "cannot write '" + out + "': it is the input '" + in + "' itself";
    return std::string();
}

int Encode(const std::string& in, const std::string& out)
{
    struct stat st;
    if (const std::string fault = InputFault(in, st); !fault.empty())
        return Fail(fault);
    if (const std::string fault = SameFileFault(in, out); !fault.empty())
        return Fail(fault);
    std::FILE* input = std::fopen(in.c_str(), "rb");
    if (input == nullptr)
        return Fail("cannot read '" + in + "': " + std::strerror(errno));
    // Read in large blocks (a byte-wise stream costs about a tenth of the encoding); a read
    // error (a directory named as a file, for one) shows in the stream's error state.
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(st.st_size));
    std::vector<uint8_t> block(1 << 20);
    size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), input)) > 0)
        data.insert(data.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    const bool readFailed = std::ferror(input) != 0;
    const int readError = errno;
    std::fclose(input);
    if (readFailed)
        return Fail("cannot read '" + in + "': " + std::strerror(readError));
    std::vector<uint8_t> stream;
    LzhufEncoder encoder;
    if (!encoder.Encode(data.data(), data.size(), stream))
        return Fail("'" + in + "' is larger than 4 GiB");
    TemporaryOutput output(out);
    std::string error;
    if (!output.Create(error))
        return Fail(error);
    std::FILE* file = std::fopen(output.Host().c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(stream.data(), 1, stream.size(), file) == stream.size();
    ok = file != nullptr && std::fclose(file) == 0 && ok;
    if (!ok)
        return Fail("cannot write '" + out + "': " + std::strerror(errno));
    return output.Commit(error) ? 0 : Fail(error);
}

int Decode(const std::string& in, const std::string& out)
{
    struct stat st;
    if (const std::string fault = InputFault(in, st); !fault.empty())
        return Fail(fault);
    if (const std::string fault = SameFileFault(in, out); !fault.empty())
        return Fail(fault);
    crt::FILE* input = crt::fopen(WindowsPath(in).c_str(), "rb");
    if (input == nullptr)
        return Fail("cannot read '" + in + "': " + LastErrorText());
    TemporaryOutput target(out);
    std::string error;
    if (!target.Create(error)) {
        crt::fclose(input);
        return Fail(error);
    }
    crt::FILE* output = crt::fopen(target.Windows().c_str(), "wb");
    if (output == nullptr) {
        crt::fclose(input);
        return Fail("cannot write '" + out + "': " + LastErrorText());
    }
    const int result = LzhufDecode(input, output, static_cast<uint32_t>(st.st_size));
    crt::fclose(input);
    const bool closed = crt::fclose(output) == 0;
    if (result != 0)
        return Fail(DecodeFailure("'" + in + "'", out));
    if (!closed)
        return Fail("cannot write '" + out + "': " + LastErrorText());
    return target.Commit(error) ? 0 : Fail(error);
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
    if (const std::string fault = SameFileFault(stub, out); !fault.empty())
        return Fail(fault);

    PackageBuilder builder;
    std::string error;
    if (!builder.AddDirectory(directory, error))
        return Fail(error);
    for (const auto& [name, file] : extra) {
        std::string ansi;
        if (!PackageBuilder::MemberNameFromUtf8(name, ansi, error) || !builder.AddMember(ansi, file, error))
            return Fail(error);
    }
    if (!builder.Write(stub, out, error))
        return Fail(error);
    for (const std::string& line : builder.UnheldNames())
        std::fprintf(stderr, "velpack: warning: %s\n", line.c_str());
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
    SetLastError(0);
    if (LoadArchiveIndex(WindowsPath(package).c_str(), index) != 0) {
        status = Fail(IndexFailure(package));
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
    if (const std::string fault = SameFileFault(package, out); !fault.empty())
        return Fail(fault);
    PackageArchiveIndex index;
    int status = 0;
    if (!LoadIndex(package, index, status))
        return status;
    std::string ansiName;
    std::string error;
    if (!win::AnsiFromUtf8Strict(name, ansiName)) {
        FreeArchiveIndex(index);
        return Fail("no member '" + name + "' in '" + package + "' (member names are Windows-1252)");
    }
    crt::FILE* stream = crt::fopen(WindowsPath(package).c_str(), "rb");
    if (stream == nullptr) {
        FreeArchiveIndex(index);
        return Fail("cannot read '" + package + "': " + LastErrorText());
    }
    TemporaryOutput target(out);
    int result = -24;  // -1: the temporary output cannot be made
    if (FindArchiveMember(ansiName.c_str(), index, nullptr, nullptr, nullptr) == 0) {
        // The checksum member is stored as it is; every other member is a compressed stream.
        const int16_t compressed = crt::_stricmp(ansiName.c_str(), MemberChecksName) == 0 ? 0 : 1;
        result = target.Create(error)
                     ? ExtractArchiveMember(index, ansiName.c_str(), stream, target.Windows().c_str(), compressed)
                     : -1;
    }
    crt::fclose(stream);
    FreeArchiveIndex(index);
    if (result == -24)
        return Fail("no member '" + name + "' in '" + package + "'");
    if (result == -1)
        return Fail(error);
    if (result != 0) {
        int32_t code = 0;
        std::string module;
        const int32_t line = RecordedLine(code, module);
        if (code == -3 && module == "INSTOOL" && line == 223)
            return Fail("cannot read '" + package + "': " + LastErrorText());
        // The checksum member says the bytes are not the packed ones: the package is at fault,
        // not the output (whose temporary file is already gone).
        if (code == MemberDamagedCode && module == "INSTOOL" && line == MemberDamagedLine)
            return Fail("'" + package + "' is damaged: its member '" + name + "' is not as it was packed");
        return Fail(DecodeFailure("member '" + name + "' of '" + package + "'", out));
    }
    return target.Commit(error) ? 0 : Fail(error);
}

// A new directory of its own below the temporary directory (mkdtemp is POSIX only): a random
// name, tried again while one of that name exists.
bool MakeScratchDirectory(const std::string& prefix, std::string& path, std::string& why)
{
    std::error_code failed;
    const std::filesystem::path base = std::filesystem::temp_directory_path(failed);
    if (failed) {
        why = failed.message();
        return false;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        const std::filesystem::path candidate = base / (prefix + suffix);
        if (std::filesystem::create_directory(candidate, failed)) {
            path = candidate.string();
            return true;
        }
        if (failed) {
            why = failed.message();
            return false;
        }
    }
    why = "every name tried exists";
    return false;
}

// Decodes every member as the setup would (into a scratch directory that is removed again) and says
// which do not match the package's checksum member, or do not decode when the package has none.
int Verify(const std::string& package)
{
    PackageArchiveIndex index;
    int status = 0;
    if (!LoadIndex(package, index, status))
        return status;
    crt::FILE* stream = crt::fopen(WindowsPath(package).c_str(), "rb");
    if (stream == nullptr) {
        FreeArchiveIndex(index);
        return Fail("cannot read '" + package + "': " + LastErrorText());
    }
    std::string scratch;
    std::string why;
    if (!MakeScratchDirectory("velpack-verify-", scratch, why)) {
        crt::fclose(stream);
        FreeArchiveIndex(index);
        return Fail("cannot make a scratch directory: " + why);
    }
    const std::string target = WindowsPath(scratch + "/member");
    bool listed = false;
    unsigned damaged = 0;
    unsigned checked = 0;
    for (unsigned i = 0; i < index.MemberCount; ++i) {
        const std::string name = index.Names[i];
        if (crt::_stricmp(name.c_str(), MemberChecksName) == 0) {
            listed = true;
            continue;
        }
        ++checked;
        const int result = ExtractArchiveMember(index, name.c_str(), stream, target.c_str(), 1);
        (void)DeleteFile(target.c_str());
        if (result != 0) {
            ++damaged;
            std::printf("%s: damaged\n", win::Utf8FromAnsi(name).c_str());
        }
    }
    crt::fclose(stream);
    FreeArchiveIndex(index);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    if (damaged != 0)
        return Fail("'" + package + "' is damaged: " + std::to_string(damaged) + " of " + std::to_string(checked) +
                    " members are not as they were packed");
    std::printf("%s: %u members, %s\n", package.c_str(), checked,
                listed ? "each as it was packed" : "each decodes (the package has no checksum member)");
    return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the report");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage("missing command");
    // velpack is a host tool: it writes the host files its arguments name, wherever they are.
    win::AllowHostChanges(true);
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
    if (command == "verify") {
        if (argc != 3)
            return Usage("verify needs PACKAGE");
        return Verify(argv[2]);
    }
    if (command == "extract") {
        if (argc != 5)
            return Usage("extract needs PACKAGE NAME OUT");
        return Extract(argv[2], argv[3], argv[4]);
    }
    return Usage("unknown command '" + command + "'");
}
