// Builds a setup package: the setup executable followed by an archive of LZHUF-compressed members.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Collects members (name and host file), then writes the package in one go. Members are kept in
// byte-wise order of their names; names are compared without regard to ASCII case, as the setup
// program looks them up, so two names that differ only in case cannot both be added.
class PackageBuilder {
public:
    // Every regular file directly in `hostDirectory` becomes a member named like the file.
    // False with `error` set when the directory cannot be read or two names clash.
    bool AddDirectory(const std::string& hostDirectory, std::string& error);
    // Adds a member (name in Windows-1252), replacing one whose name is equal without regard to
    // case. False with `error` set for a name that is no plain Windows file name: a separator,
    // "." or "..", a drive, one of <>:"|?*, a control character, a trailing dot or blank, or a
    // reserved device name (con, nul, com1 ...).
    bool AddMember(const std::string& name, const std::string& hostFile, std::string& error);
    // The Windows-1252 spelling of a name given in UTF-8; false with `error` set when the code
    // page cannot spell it (no character is ever replaced by "?").
    static bool MemberNameFromUtf8(const std::string& utf8, std::string& name, std::string& error);
    // Writes stub + archive to a temporary file beside `hostOutput` and renames it into place,
    // so that a failure leaves no half package. The result has the stub's permission bits.
    bool Write(const std::string& hostStub, const std::string& hostOutput, std::string& error);

    // The members that a script of the package names but the package does not hold, one line per
    // name and script ("Copy.scr names 'x.dll', ..."): the setup installs nothing for such a copy
    // line and reports success, and loads no such language library, so the author is told here.
    // Reads "Copy.scr" (the member of each line) and "lng.dat" (the library of each language).
    std::vector<std::string> UnheldNames() const;

    // Largest number of members the archive's 16-bit count can describe.
    static constexpr size_t kMaxMembers = 65535;

private:
    struct Member {
        std::string name;      // as stored: Windows-1252
        std::string hostFile;  // UTF-8 host path
    };
    std::vector<Member> members_;
    std::unordered_map<std::string, size_t> index_;  // name without ASCII case -> place in members_
};
