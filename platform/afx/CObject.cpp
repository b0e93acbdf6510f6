// CObject: run-time class information of the class library's common base.
#include "platform/afx/CObject.h"

// Ends the chain of class records: its null base pointer stops the walk in IsDerivedFrom.
const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr};

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // Compares records by address, not by name, so each class needs exactly one record. A null
    // `base` gives false.
    for (const CRuntimeClass* at = this; at; at = at->m_pBaseClass) {
        if (at == base)
            return true;
    }
    return false;
}

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

void CObject::Serialize(CArchive& archive)
{
    (void)archive;
}

bool CObject::IsKindOf(const CRuntimeClass* runtimeClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}
