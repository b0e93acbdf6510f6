// The package's checksum member: the CRC-32, size and time stamp of every other member, as velpack build wrote them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// The member's name; a stored (not compressed) text member, one line a member:
//   "CRC SIZE TIME NAME" (CRC as 8 hex digits, SIZE the decoded size in decimal, TIME the FILETIME
//   as 16 hex digits), lines starting with ";" are comments, and the last line "end CRC" holds the
//   CRC-32 of every byte before it, so that damage to the list itself is found too.
// A setup that does not know the member ignores it; a package without it is not checked.
constexpr const char* MemberChecksName = "Members.crc";

struct MemberCheck {
    uint32_t crc = 0;
    uint64_t size = 0;
    uint64_t time = 0;
};

// Name (upper case, as the archive compares names) -> check.
using MemberCheckTable = std::map<std::string, MemberCheck>;

// The text of the member for `checks` (names as given, Windows-1252).
std::string MemberChecksText(const std::map<std::string, MemberCheck>& checks);
// Parses the member's text; false when it is not a well-formed list or its end line's CRC does not match.
bool ParseMemberChecks(std::string_view text, MemberCheckTable& checks);
// The key of a name in a MemberCheckTable.
std::string MemberCheckKey(std::string_view name);
