// CObject and CRuntimeClass: the class library's common base and the run-time class information it carries.
#pragma once

class CArchive;
class CObject;

// What a class says about itself at run time. A class without dynamic
// creation has no create function; one without serialization has the schema 0xFFFF.
struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    unsigned int m_wSchema;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    // True when this class is `base` or derives from it.
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

// The first three virtual operations of every derived class: run-time class,
// destructor, serialization.
class CObject {
public:
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    // Classes that are not serialized keep this, which does nothing.
    virtual void Serialize(CArchive& archive);

    // Only the tests call it, to check the run-time class the program's classes declare.
    bool IsKindOf(const CRuntimeClass* runtimeClass) const;

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
};
