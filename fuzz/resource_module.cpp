// Fuzz target: the resource reader over arbitrary bytes as a .res stream, a PE module and a dialog template.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/afx/ResourceModule.h"

namespace {

// Looks up everything a module holds, the way the class library will.
void Exercise(const CResourceModule& module)
{
    for (const CResourceModule::Entry& e : module.Entries()) {
        DialogTemplate dialog;
        std::vector<uint8_t> bytes;
        std::string text;
        switch (e.type) {
        case CResourceModule::RT_DIALOG_:
            // Templates were checked when the module opened; they must parse now.
            if (!module.FindDialog(e.name, dialog))
                __builtin_trap();
            break;
        case CResourceModule::RT_STRING_:
            for (int i = 0; i < 16 && e.name > 0; ++i)
                module.LoadString(static_cast<UINT>((e.name - 1) * 16 + i), text);
            break;
        case CResourceModule::RT_BITMAP_:
            module.FindBitmap(e.name, bytes);
            break;
        case CResourceModule::RT_GROUP_ICON_:
            module.FindIconGroup(e.name, bytes);
            break;
        case CResourceModule::RT_ICON_:
            module.FindIconImage(e.name, bytes);
            break;
        default:
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    if (auto module = CResourceModule::OpenRes(data, size, error))
        Exercise(*module);
    if (auto module = CResourceModule::OpenPe(data, size, error))
        Exercise(*module);
    DialogTemplate dialog;
    CResourceModule::ParseDialog(data, size, dialog);
    return 0;
}
