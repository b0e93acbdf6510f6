// Builds a setup package: the setup executable followed by an archive of LZHUF-compressed members.
#include "PackageBuilder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <unordered_map>

#include "LzhufEncoder.h"
#include "platform/win/CodePage.h"
#include "platform/win/Machine.h"
#include "src/Crc32.h"
#include "src/MemberChecks.h"

namespace {

// The array's 12 bytes are 11 characters and the terminating NUL. Headers copy it with sizeof, so
// the NUL is part of the marker on disk, and changing the string's length changes the header
// layout.
constexpr char kMemberMarker[12] = "AHRIGSEYO)=";
// Limit for the stub's size, a member's stored size and the end of the last member, since each of
// these has to fit a 32-bit field or offset.
constexpr uint64_t kMaxOffset = 0xFFFFFFFFu;
// Seconds from 1601-01-01 to 1970-01-01, for FILETIME.
constexpr uint64_t kEpochDifference = 11644473600ull;

// The last write time of a host file in 100 ns ticks since 1601 (a FILETIME), as the file system keeps it.
uint64_t ModificationTicks(const std::string& hostFile)
{
    // With the error_code overload a failure gives a time stamp of 0 instead of an exception,
    // which matters because this runs on worker threads.
    std::error_code failed;
    const auto written = std::filesystem::last_write_time(hostFile, failed);
    if (failed)
        return 0;
    const auto since1970 = std::chrono::file_clock::to_sys(written).time_since_epoch();
    // The sum stays signed because a time before 1970 is negative here. One second after the 1970
    // epoch gives 10000000 + 116444736000000000 = 116444736010000000 ticks.
    const long long hundreds = std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
    return static_cast<uint64_t>(hundreds + static_cast<long long>(kEpochDifference) * 10000000ll);
}

// The key under which the setup program finds a name: ASCII letters without case.
std::string FoldCase(const std::string& name)
{
    std::string folded = name;
    // Bytes outside A to Z stay as they are, accented Windows-1252 letters included, so two names
    // that differ only in the case of such a letter count as different members.
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// Why a Windows-1252 name is no plain Windows file name, or empty when it is one.
std::string NameFault(const std::string& name)
{
    // This test has to come first, because name.back() further down needs at least one character.
    if (name.empty())
        return "it is empty";
    if (name == "." || name == "..")
        return "it names a directory";
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '/')
            return "it has a directory separator";
        if (c == ':')
            return "it has a ':' (a drive or a stream)";
        if (std::strchr("<>\"|?*", c) != nullptr)
            return std::string("it has the character '") + c + "', which Windows file names cannot hold";
        if (u < 0x20 || u == 0x7F)
            return "it has a control character";
    }
    if (name.back() == '.' || name.back() == ' ')
        return "it ends in a dot or a blank, which Windows drops from file names";
    // Device names are reserved with any extension ("nul.txt" is the device too).
    std::string base = FoldCase(name.substr(0, name.find('.')));
    // Cutting at the first dot turns "con .txt" into "con ", and dropping the blanks then gives
    // "con". A name such as ".txt" leaves an empty base, which the loop condition allows for.
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    static const char* const devices[] = {"con", "prn", "aux", "nul", "clock$"};
    for (const char* d : devices) {
        if (base == d)
            return "it is the reserved device name '" + base + "'";
    }
    // Exactly four characters are required, so "com1.log" is refused while "com10" and "common"
    // pass.
    if (base.size() == 4 && (base.rfind("com", 0) == 0 || base.rfind("lpt", 0) == 0) && base[3] >= '0' && base[3] <= '9')
        return "it is the reserved device name '" + base + "'";
    return std::string();
}

// Replaces `bytes` with the whole file. On failure it returns false with a message in `error`, and
// `bytes` may then hold anything.
bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    // A pipe or device never ends or waits for a writer; it is refused before it is opened.
    struct stat st;
    // A failed stat is let through on purpose, so that the open below fails and supplies the
    // reason. A directory passes too and is reported by the open or the read.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        error = "cannot read '" + path + "': not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    // A read error (a directory named as a file, for one) is thrown by the stream buffer.
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (in.bad()) {
        error = "cannot read '" + path + "'";
        return false;
    }
    return true;
}

// Appends the low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One member's header and compressed bytes, made by a worker thread.
struct EncodedMember {
    // Header and stored data together, ready to be written to the package without further change.
    std::vector<uint8_t> bytes;
    // Stays empty when encoding succeeded, and also when the member was not started because
    // another one had failed.
    std::string error;
    MemberCheck check;  // of the member's own bytes, for the checksum member
};

// A member's header for `name` (Windows-1252), its time stamp and stored size.
void PutHeader(std::vector<uint8_t>& out, const std::string& name, uint64_t time, uint32_t storedSize)
{
    // Layout: marker, name length counting the NUL, name, NUL, 8-byte time, 4-byte stored size.
    // That is 29 bytes plus the name, so 36 for "lng.dat". EncodeMember writes the same fields
    // itself, so a change here has to be made there too.
    out.insert(out.end(), kMemberMarker, kMemberMarker + sizeof kMemberMarker);
    Put32(out, static_cast<uint32_t>(name.size() + 1));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    Put32(out, static_cast<uint32_t>(time));
    Put32(out, static_cast<uint32_t>(time >> 32));
    Put32(out, storedSize);
}

// Builds the header with a stored size of zero, lets the encoder append directly behind it, then
// fills the size in. Each failure leaves a message in result.error, which is what Write looks at
// after the threads have finished.
bool EncodeMember(const std::string& name, const std::string& hostFile, EncodedMember& result)
{
    struct stat st;
    if (stat(hostFile.c_str(), &st) != 0) {
        result.error = "cannot read '" + hostFile + "': " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> data;
    if (!ReadHostFile(hostFile, data, result.error))
        return false;
    if (data.size() > LzhufEncoder::kMaxInput) {
        result.error = "'" + hostFile + "' is larger than 4 GiB";
        return false;
    }
    const uint64_t time = ModificationTicks(hostFile);
    // The checksum and size describe the uncompressed bytes, so they are taken before the encoder
    // runs.
    result.check = MemberCheck{Crc32(0, data.data(), data.size()), data.size(), time};
    std::vector<uint8_t>& out = result.bytes;
    out.insert(out.end(), kMemberMarker, kMemberMarker + sizeof kMemberMarker);
    Put32(out, static_cast<uint32_t>(name.size() + 1));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    Put32(out, static_cast<uint32_t>(time));
    Put32(out, static_cast<uint32_t>(time >> 32));
    // The field is remembered as an index, not a pointer, because the vector may move its storage
    // while the encoder appends.
    const size_t sizeField = out.size();
    Put32(out, 0);
    const size_t dataStart = out.size();
    // Local to the call, so workers share no encoder state.
    LzhufEncoder encoder;
    // The result needs no test: the size check above has already excluded the one case in which
    // Encode returns false.
    encoder.Encode(data.data(), data.size(), out);
    // Counts the encoder's 7-byte stream header as well, so an empty file has a stored size of 7,
    // not 0.
    const uint64_t stored = out.size() - dataStart;
    // The input limit does not cover this, because data that compresses badly can come out larger
    // than it went in.
    if (stored > kMaxOffset) {
        result.error = "compressed '" + hostFile + "' is larger than 4 GiB";
        return false;
    }
    for (int i = 0; i < 4; ++i)
        out[sizeField + i] = static_cast<uint8_t>(stored >> (8 * i));
    return true;
}

}  // namespace

// Adds the regular files directly inside the directory, without descending into subdirectories.
// Names are gathered and checked against each other before the first is added, so a conflict or an
// unconvertible name leaves the builder unchanged. A name that AddMember refuses does not undo the
// members added before it.
bool PackageBuilder::AddDirectory(const std::string& hostDirectory, std::string& error)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(hostDirectory, ec);
    if (ec) {
        error = "cannot read directory '" + hostDirectory + "': " + ec.message();
        return false;
    }
    std::unordered_map<std::string, std::string> seen;  // folded name -> host file
    std::vector<Member> found;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) {
            error = "cannot read directory '" + hostDirectory + "': " + ec.message();
            return false;
        }
        if (!it->is_regular_file(ec))
            continue;
        std::string name;
        if (!MemberNameFromUtf8(it->path().filename().string(), name, error))
            return false;
        // AddMember would let the second of two such files silently replace the first, so the
        // clash has to be caught here. `seen` covers this directory only: a member added earlier
        // under the same name is still replaced.
        const auto [at, added] = seen.emplace(FoldCase(name), it->path().string());
        if (!added) {
            error = "'" + at->second + "' and '" + it->path().string() +
                    "' differ only in letter case; the setup program could find only one of them";
            return false;
        }
        found.push_back({name, it->path().string()});
    }
    for (const Member& m : found) {
        if (!AddMember(m.name, m.hostFile, error))
            return false;
    }
    return true;
}

// From here on names are Windows-1252, one byte per character, which NameFault, FoldCase and the
// member headers rely on.
bool PackageBuilder::MemberNameFromUtf8(const std::string& utf8, std::string& name, std::string& error)
{
    if (!win::AnsiFromUtf8Strict(utf8, name)) {
        error = "member name '" + utf8 + "' has characters that Windows-1252, the setup program's code page, cannot hold";
        return false;
    }
    return true;
}

// Takes a Windows-1252 name. Only the name is checked here; the host file is not opened until
// UnheldNames or Write reads it.
bool PackageBuilder::AddMember(const std::string& name, const std::string& hostFile, std::string& error)
{
    const std::string fault = NameFault(name);
    if (!fault.empty()) {
        error = "member name '" + win::Utf8FromAnsi(name) + "' is not a plain Windows file name: " + fault;
        return false;
    }
    if (FoldCase(name) == FoldCase(MemberChecksName)) {
        error = "member name '" + win::Utf8FromAnsi(name) + "' is the package's checksum member, which velpack writes itself";
        return false;
    }
    // members_.size() is the position the new member is about to get, so the index is right once
    // push_back has run.
    const auto [at, added] = index_.emplace(FoldCase(name), members_.size());
    if (!added) {
        // A later member replaces an earlier one in its slot and brings its own spelling:
        // "README.TXT" after "Readme.txt" leaves one member, named "README.TXT".
        members_[at->second] = {name, hostFile};
        return true;
    }
    members_.push_back({name, hostFile});
    return true;
}

// Gives warnings, not errors: a script that is not in the package or cannot be read adds no lines.
// Names are compared through FoldCase, the way index_ stores them.
std::vector<std::string> PackageBuilder::UnheldNames() const
{
    std::vector<std::string> lines;
    // `nameOf` takes a script line (without its line end) and gives the member it names, or "".
    auto check = [&](const char* script, std::string (*nameOf)(const std::string&)) {
        const auto found = index_.find(FoldCase(script));
        if (found == index_.end())
            return;
        std::vector<uint8_t> bytes;
        std::string ignored;
        if (!ReadHostFile(members_[found->second].hostFile, bytes, ignored))
            return;
        // Names already reported for this script, so one that occurs on several lines is told
        // once.
        std::unordered_map<std::string, bool> told;
        const std::string text(bytes.begin(), bytes.end());
        size_t start = 0;
        // A last line without a line end is still read, and a line end at the very end of the text
        // does not produce an extra empty line.
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::string name = nameOf(line);
            if (name.empty() || index_.count(FoldCase(name)) != 0 || !told.emplace(FoldCase(name), true).second)
                continue;
            lines.push_back(std::string(script) + " names '" + win::Utf8FromAnsi(name) +
                            "', a member the package does not hold");
        }
    };
    // "Fmember=target": the member is the text from the second character up to the last "=".
    check("Copy.scr", [](const std::string& line) {
        if (line.empty() || line[0] == ';')
            return std::string();
        const size_t equals = line.rfind('=');
        // "Fsetup.hlp=help\setup.hlp" has its last "=" at 10, so 9 characters from position 1 give
        // "setup.hlp". An "=" at 0 is refused because equals - 1 would then wrap around.
        return equals == std::string::npos || equals < 1 ? std::string() : line.substr(1, equals - 1);
    });
    // "Name=library;code": the library between the first "=" and the last ";", when it is a plain name.
    check("lng.dat", [](const std::string& line) {
        const size_t semicolon = line.rfind(';');
        const size_t equals = line.find('=');
        // Without this order the unsigned length below would wrap. In "English=eng.dll;9" the "="
        // is at 7 and the ";" at 15, which leaves 7 characters: "eng.dll".
        if (semicolon == std::string::npos || equals == std::string::npos || equals > semicolon)
            return std::string();
        const std::string library = line.substr(equals + 1, semicolon - equals - 1);
        return library.find_first_of("\\/:") != std::string::npos || library == "." || library == ".."
                   ? std::string()
                   : library;
    });
    return lines;
}

// Everything is read, encoded and measured in memory before the output is touched. The package
// then goes to a temporary file that is renamed over the target, so a failure leaves an earlier
// package as it was.
bool PackageBuilder::Write(const std::string& hostStub, const std::string& hostOutput, std::string& error)
{
    if (members_.size() > kMaxMembers) {
        error = "too many members (" + std::to_string(members_.size()) + "); an archive holds at most 65535";
        return false;
    }
    // Orders by byte value, so "Z" comes before "a", and the package does not depend on the order
    // in which members were added.
    std::sort(members_.begin(), members_.end(), [](const Member& a, const Member& b) { return a.name < b.name; });
    // Sorting moves the members, so the positions held in index_ are stale and have to be made
    // anew for later AddMember and UnheldNames calls.
    index_.clear();
    for (size_t i = 0; i < members_.size(); ++i)
        index_.emplace(FoldCase(members_[i].name), i);

    // Kept until the end, where the package takes over the stub's permission bits.
    struct stat stubStat;
    if (stat(hostStub.c_str(), &stubStat) != 0) {
        error = "cannot read stub '" + hostStub + "': " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> stub;
    if (!ReadHostFile(hostStub, stub, error))
        return false;
    if (stub.empty()) {
        error = "stub '" + hostStub + "' is empty";
        return false;
    }
    if (stub.size() > kMaxOffset) {
        error = "stub '" + hostStub + "' is larger than 4 GiB";
        return false;
    }

    // Encode the members on a few threads; each result keeps its place.
    std::vector<EncodedMember> encoded(members_.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&]() {
        // next++ hands each index to one worker, and `encoded` already has its full size, so
        // workers write to separate elements without a lock. After a failure the others finish
        // their current member and take no more.
        for (size_t i = next++; i < members_.size() && !failed; i = next++) {
            if (!EncodeMember(members_[i].name, members_[i].hostFile, encoded[i]))
                failed = true;
        }
    };
    // hardware_concurrency may return 0, hence the lower bound of 1. The calling thread works too,
    // so the pool starts at 1: with 8 cores and 3 members, two threads are started.
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads && t < members_.size(); ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    // Read only after all threads are joined. If several members failed, the first by name is
    // reported.
    for (const EncodedMember& m : encoded) {
        if (!m.error.empty()) {
            error = m.error;
            return false;
        }
    }
    // The checksum member, stored as it is (the setup reads it without the decoder), in its place
    // among the others by name. Its time stamp is the newest member's.
    std::map<std::string, MemberCheck> checks;
    uint64_t newest = 0;
    // Relies on encoded[i] belonging to members_[i], which holds only until the checksum member is
    // inserted below.
    for (size_t i = 0; i < members_.size(); ++i) {
        checks[members_[i].name] = encoded[i].check;
        newest = std::max(newest, encoded[i].check.time);
    }
    const std::string checksText = MemberChecksText(checks);
    EncodedMember checksMember;
    PutHeader(checksMember.bytes, MemberChecksName, newest, static_cast<uint32_t>(checksText.size()));
    checksMember.bytes.insert(checksMember.bytes.end(), checksText.begin(), checksText.end());
    size_t place = 0;
    // Has to compare names the same way as the sort above, or the checksum member would break the
    // order of the archive.
    while (place < members_.size() && members_[place].name < std::string(MemberChecksName))
        ++place;
    encoded.insert(encoded.begin() + static_cast<std::ptrdiff_t>(place), std::move(checksMember));
    // The check at the top counts only the added members; with the checksum member a full archive
    // can now be one over.
    if (encoded.size() > kMaxMembers) {
        error = "too many members (" + std::to_string(members_.size()) + "); an archive holds at most 65534 besides its checksum member";
        return false;
    }

    // 64-bit, so the sum cannot wrap before it is compared. It ends as the offset just behind the
    // last member, where the trailer starts.
    uint64_t end = stub.size();
    for (const EncodedMember& m : encoded)
        end += m.bytes.size();
    if (end > kMaxOffset) {
        error = "the package would be larger than 4 GiB; archive offsets have 32 bits";
        return false;
    }

    // The renamed package would take the place of a pipe or device (of /dev/null, run as root).
    struct stat outStat;
    if (stat(hostOutput.c_str(), &outStat) == 0 && !S_ISREG(outStat.st_mode) && !S_ISDIR(outStat.st_mode)) {
        error = "cannot write '" + hostOutput + "': not a regular file";
        return false;
    }
    // In the same directory as the output, so the rename stays within one file system. mkstemp
    // writes the final name into this string, which the later steps use.
    std::string temporary = hostOutput + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot create '" + temporary + "': " + std::strerror(errno);
        return false;
    }
    FILE* out = fdopen(fd, "wb");
    // Once `ok` is false the remaining writes are skipped, and control still reaches the close and
    // the clean-up below.
    bool ok = out != nullptr && std::fwrite(stub.data(), 1, stub.size(), out) == stub.size();
    for (size_t i = 0; ok && i < encoded.size(); ++i)
        ok = std::fwrite(encoded[i].bytes.data(), 1, encoded[i].bytes.size(), out) == encoded[i].bytes.size();
    std::vector<uint8_t> trailer;
    // The last six bytes of the package: the offset of the first member, which is the stub's size,
    // and the member count, both low byte first. A stub of 0x12000 bytes with 3 members gives 00
    // 20 01 00 03 00.
    Put32(trailer, static_cast<uint32_t>(stub.size()));
    trailer.push_back(static_cast<uint8_t>(encoded.size()));
    trailer.push_back(static_cast<uint8_t>(encoded.size() >> 8));
    ok = ok && std::fwrite(trailer.data(), 1, trailer.size(), out) == trailer.size();
    // Forces buffered data out now, so that a full disk shows up while errno can still be saved
    // for the message.
    ok = ok && std::fflush(out) == 0;
    const int savedErrno = errno;
    // fclose stands before `ok` so that it runs even after a failed write. It also closes fd; only
    // when fdopen failed is fd still to be closed by hand.
    if (out != nullptr)
        ok = (std::fclose(out) == 0) && ok;
    else
        close(fd);
    // The package gets the stub's permissions (on Windows: its read-only bit) and replaces an
    // earlier one in one step (std::rename does not replace a file on Windows).
    std::error_code moved;
    // mkstemp creates the file for its owner alone, so the mode is set before the rename and the
    // package appears under its final name with the right one. The mask drops the file type bits
    // of st_mode.
    if (ok)
        std::filesystem::permissions(temporary, static_cast<std::filesystem::perms>(stubStat.st_mode & 07777), moved);
    if (ok && !moved)
        std::filesystem::rename(temporary, hostOutput, moved);
    if (!ok || moved) {
        error = "cannot write '" + hostOutput + "': " + (moved ? moved.message() : std::strerror(savedErrno));
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
