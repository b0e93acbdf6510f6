// Fuzz target: the package index loader on arbitrary files, then lookups and extraction of every
// member. Checks that a loaded index only describes bytes inside the file and that lookups give
// the first member of an equal name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzMachine.h"
#include "platform/win/Crt.h"
#include "src/INSTOOL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::FuzzMachine& machine = fuzz::FuzzMachine::Get();
    machine.Write("pkg.exe", data, size);

    PackageArchiveIndex index;
    if (LoadArchiveIndex("C:\\pkg.exe", index) != 0) {
        if (index.Names != nullptr || index.MemberCount != 0 || index.FirstMemberOffset != 0)
            std::abort();  // a failed load leaves an empty record
        return 0;
    }
    crt::FILE* package = crt::fopen("C:\\pkg.exe", "rb");
    if (package == nullptr)
        std::abort();
    uint64_t end = index.FirstMemberOffset;
    for (unsigned i = 0; i < index.MemberCount; ++i) {
        if (index.DataOffsets[i] < end || uint64_t{index.DataOffsets[i]} + index.StoredSizes[i] > size - 6)
            std::abort();  // members overlap or leave the file
        end = uint64_t{index.DataOffsets[i]} + index.StoredSizes[i];

        uint32_t offset = 0;
        uint32_t stored = 0;
        FILETIME time{};
        if (FindArchiveMember(index.Names[i], index, &offset, &stored, &time) != 0)
            std::abort();
        if (offset > index.DataOffsets[i])
            std::abort();  // an equal name found later than the first one

        // Decode only members whose announced size is small, so that one input stays quick. The
        // member looked at is the one extraction by this name finds: the first of an equal name.
        const uint8_t* member = data + offset;
        bool small = stored >= 7 && member[3] == 0 && member[4] == 0 && member[5] < 4 && member[6] == 0;
        const std::string target = "C:\\out\\" + std::to_string(i % 3) + "\\m.bin";
        (void)ExtractArchiveMember(index, index.Names[i], package, target.c_str(), small ? 1 : 0);
    }
    if (end != size - 6)
        std::abort();
    (void)FindArchiveMember("Copy.scr", index, nullptr, nullptr, nullptr);
    crt::fclose(package);
    FreeArchiveIndex(index);
    return 0;
}
