// Whether the host product is running: an active automation object of one of its ProgIDs.
#include "src/host/AcadRunning.h"

namespace {

// The ProgIDs the host has published its automation object under, in the order they are asked.
constexpr LPCOLESTR AcadProgIds[] = {
    u"AutoCAD.Application",    u"AutoCAD.Application.14", u"AutoCAD.Application.15", u"AutoCAD.Application.16",
    u"AutoCAD.Application.17", u"AutoCAD.Application.18", u"AutoCAD.Application.2000",
};

}  // namespace

int IsAcadRunning()
{
    // COM stays initialised on this thread for the rest of the run.
    (void)CoInitialize(nullptr);
    for (LPCOLESTR progId : AcadProgIds) {
        if (IsProgIdActive(progId) == 1)
            return 1;
    }
    return 0;
}

int IsProgIdActive(LPCOLESTR progId)
{
    (void)CoInitialize(nullptr);
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(progId, &clsid)))
        return 0;
    IUnknown* object = nullptr;
    const int active = GetActiveObject(clsid, nullptr, &object) == S_OK ? 1 : 0;
    if (object != nullptr)
        object->Release();
    return active;
}
