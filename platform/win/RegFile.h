// Registry files (.reg) as the registry editor reads them: the file as a document, parsed and applied.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinReg.h"

namespace win {

// One value line of a file. Names and string data are Windows-1252 bytes, as
// the registry keeps them; the data are what RegSetValueEx is given.
struct RegFileValue {
    int line = 0;
    std::string name;  // empty for the default value ("@")
    bool remove = false;  // "name"=-
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// One key section: "[path]" or "[-path]", with the value lines below it.
struct RegFileKey {
    int line = 0;
    std::string path;  // the full path as written (root name, backslash, subkey path)
    bool remove = false;
    std::vector<RegFileValue> values;
};

// The first line of a version 5 file.
constexpr const char* kRegEdit5Header = "Windows Registry Editor Version 5.00";

// The types whose data are texts: written in UTF-16LE in version 5 files, kept in the code page.
inline bool IsRegStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

enum class RegFileFormat {
    Regedit4,  // "REGEDIT4": 8-bit code page; hex(2)/hex(7) data in that code page
    Version5,  // "Windows Registry Editor Version 5.00": hex(1)/hex(2)/hex(7) data in UTF-16LE
};

struct RegFileDocument {
    RegFileFormat format = RegFileFormat::Version5;
    std::vector<RegFileKey> keys;
};

// Parses a whole file: UTF-16LE with its byte-order mark, UTF-8 with its
// mark, or else 8-bit Windows-1252. False with "line N: reason" in `error`
// for the first malformed line (also for text the registry's code page
// cannot hold).
bool ParseRegFile(std::string_view bytes, RegFileDocument& document, std::string& error);

// Applies a parsed file in one registry transaction: either every key and
// value of it is written (and every deletion done), or nothing is, and
// `error` says which line failed and why. The tools import with ImportRegFile;
// this stays for the tests, which check a document between parse and apply.
bool ApplyRegFile(const RegFileDocument& document, std::string& error);
// Parses and applies a file in one pass and one transaction, line by line, so that the memory
// it takes does not grow with the file beyond the file itself; on any malformed line or failed
// write nothing of it is written, and `error` says which line and why.
bool ImportRegFile(std::string_view bytes, std::string& error);

// The system's text of a registry call's status, with the registry store's own
// reason when it gave one: the wording of the errors of reading and writing files.
std::string RegistryStatusText(LONG status);

}  // namespace win
