// A plain COM object to publish in the running-object table when no other object is at hand.
#include "platform/win/ActiveObjectStub.h"

namespace win {

HRESULT ActiveObjectStub::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (!(iid == IID_IUnknown)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<IUnknown*>(this);
    return S_OK;
}

ULONG ActiveObjectStub::Release()
{
    const ULONG left = --m_count;
    if (left == 0)
        delete this;
    return left;
}

}  // namespace win
