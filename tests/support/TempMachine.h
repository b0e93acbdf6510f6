// Test helper: a fresh, empty machine root under /tmp for the life of one object.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/win/Machine.h"
#include "platform/win/WinFile.h"

namespace vel::test {

// Creates <tmp>/drive_c, makes it the machine root with C:\ as the current
// directory, and on destruction restores the previous root and deletes the
// directory (read-only marks included).
class TempMachine {
public:
    TempMachine() : m_previous(win::MachineRoot())
    {
        char pattern[] = "/tmp/velmachine-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("cannot create a temporary machine root");
        }
        m_root = pattern;
        std::filesystem::create_directories(m_root + "/drive_c");
        win::SetMachineRoot(m_root);
        SetCurrentDirectory("C:\\");
    }

    ~TempMachine()
    {
        win::SetMachineRoot(m_previous);
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(m_root, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            chmod(it->path().c_str(), 0755);
        }
        std::filesystem::remove_all(m_root, ignored);
    }

    TempMachine(const TempMachine&) = delete;
    TempMachine& operator=(const TempMachine&) = delete;

    // The machine root and drive C: on the host.
    const std::string& Root() const { return m_root; }
    std::string DriveC() const { return m_root + "/drive_c"; }
    // The host path of a path below C:\ written with '/' ("a/b.txt").
    std::string Host(const std::string& relative) const { return DriveC() + "/" + relative; }

    // Creates a directory (with parents) below C:\ on the host.
    void MakeDir(const std::string& relative) const { std::filesystem::create_directories(Host(relative)); }
    // Writes a file below C:\ on the host, byte for byte.
    void WriteHostFile(const std::string& relative, const std::string& bytes) const
    {
        std::ofstream out(Host(relative), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // The bytes of a file below C:\ ("" when it is missing).
    std::string ReadHostFile(const std::string& relative) const
    {
        std::ifstream in(Host(relative), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool HostExists(const std::string& relative) const { return std::filesystem::exists(Host(relative)); }

private:
    std::string m_previous;
    std::string m_root;
};

}  // namespace vel::test
