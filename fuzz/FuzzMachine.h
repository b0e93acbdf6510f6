// A temporary machine root for the fuzz targets, made once per process and removed at exit.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win/Machine.h"
#include "platform/win/WinFile.h"

namespace fuzz {

class FuzzMachine {
public:
    static FuzzMachine& Get()
    {
        static FuzzMachine machine;
        return machine;
    }
    // Writes `size` bytes to a file below C:\ (host side), replacing it.
    void Write(const std::string& relative, const void* data, size_t size) const
    {
        std::ofstream out(root_ + "/drive_c/" + relative, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string Host(const std::string& relative) const { return root_ + "/drive_c/" + relative; }

private:
    FuzzMachine()
    {
        char pattern[] = "/tmp/velfuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        root_ = pattern;
        std::filesystem::create_directories(root_ + "/drive_c");
        win::SetMachineRoot(root_);
        SetCurrentDirectory("C:\\");
    }
    ~FuzzMachine()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::string root_;
};

}  // namespace fuzz
