// Reads an uninstall script into its header entries and records, refusing a file that is damaged or not one.
#pragma once

#include <string>
#include <vector>

// One record of the script: what the setup installed.
struct UninstallRecord {
    enum Code { File = 0, RegValue = 1, Directory = 6, RegKey = 7 };
    int code = File;
    int flag = 0;            // File: 1 = shared; RegValue: not 0 = shared
    std::string path;        // file or directory path, or registry key path
    std::string valueName;   // RegValue only
    int line = 0;            // line number in the script, for messages
    bool unterminated = false;  // the last line, without a line break: perhaps cut short by a killed setup
    // What the item was before the installation, from the comment lines ";rollback ..." right
    // before the record (only a rollback reads them): "kept" (the file was there and stays),
    // "saved PATH" (the file was there; PATH holds its copy), "count N" / "count none" (the
    // use count before the installation raised it).
    std::vector<std::string> notes;
    // From a note "made directory PATH" or "made key KEY": made by a line that keeps its item
    // after a removal; only a rollback removes it (when empty).
    bool rollbackOnly = false;
};

// The comment that begins a rollback note.
constexpr const char* RollbackNote = ";rollback ";

struct UninstallScript {
    std::string moduleName;           // code 3
    std::string moduleVersion;        // code 4
    std::string moduleRegPath;        // code 5
    std::string moduleSharedRegPath;  // code 8
    std::vector<UninstallRecord> records;
    // The last line ended without a line break and was no complete record: a
    // setup killed while writing it. It is left out.
    bool cutRecordIgnored = false;
};

// The script's layout, as the setup writes it (CR LF or LF line ends):
//   ";Velmorix Uninstall Script File", then "@1" (format 1; "@1 0 0");
//   any lines copied from the package, up to "; Installation started ...";
//   the header entries "3@", "4@", "5@", "8@" with comment lines between;
//   then records "C F@text" (C 0, 6, 7) and "1 F@key=name", with empty and
//   ";" lines allowed between them (";rollback ..." lines are notes on the next record).
// A file cut at any byte (a killed setup) is read as far as it goes: a cut
// inside the first lines or the header leaves no records, and an unfinished
// last line that is not a complete record is ignored. Anything else that does
// not fit the layout makes the file damaged: false, with the line and the reason in `error`.
class UninstallScriptReader {
public:
    // Reads the file behind a Windows path.
    bool ReadFile(const std::string& windowsPath, UninstallScript& script, std::string& error);
    // Reads the bytes of a script.
    bool Parse(const std::string& bytes, UninstallScript& script, std::string& error);

    // The largest script accepted (a real one is a few hundred kilobytes at most).
    static constexpr size_t MaxScriptSize = 64u << 20;
};
