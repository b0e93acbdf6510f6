// A plain COM object to publish in the running-object table when no other object is at hand.
#pragma once

#include <atomic>

#include "platform/win/WinCom.h"

namespace win {

// Tools and tests that only need a host to appear to run register one of these.
// It answers only IID_IUnknown and deletes itself with its last reference.
class ActiveObjectStub final : public IUnknown {
public:
    // A new object holding one reference for the caller.
    static ActiveObjectStub* Create() { return new ActiveObjectStub(); }

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override;

private:
    ActiveObjectStub() = default;
    ~ActiveObjectStub() = default;

    std::atomic<ULONG> m_count{1};
};

}  // namespace win
