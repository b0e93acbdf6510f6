// Builds a setup package: the setup executable followed by an archive of LZHUF-compressed members.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Collects members (name and host file), then writes the package in one go. Members are kept in
// byte-wise order of their names; names are compared without regard to ASCII case, as the setup
// program looks them up, so two names that differ only in case cannot both be added.
class PackageBuilder {
public:
    // Every regular file directly in `hostDirectory` becomes a member named like the file.
    // False with `error` set when the directory cannot be read or two names clash.
    bool AddDirectory(const std::string& hostDirectory, std::string& error);
    // Adds a member, replacing one whose name is equal without regard to case.
    bool AddMember(const std::string& name, const std::string& hostFile, std::string& error);
    // Writes stub + archive to a temporary file beside `hostOutput` and renames it into place,
    // so that a failure leaves no half package. The result has the stub's permission bits.
    bool Write(const std::string& hostStub, const std::string& hostOutput, std::string& error);

    // Largest number of members the archive's 16-bit count can describe.
    static constexpr size_t kMaxMembers = 65535;

private:
    struct Member {
        std::string name;      // as stored: Windows-1252
        std::string hostFile;  // UTF-8 host path
    };
    std::vector<Member> members_;
};
