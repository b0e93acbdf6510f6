// CResourceLibrary: loads a language library and makes it the resource handle until destruction.
#include "src/wizard/CResourceLibrary.h"

#include "platform/afx/AfxResource.h"

CResourceLibrary::CResourceLibrary(const char* path)
{
    m_library = LoadLibrary(path);
    if (m_library) {
        m_previous = AfxGetResourceHandle();
        AfxSetResourceHandle(m_library);
    }
}

CResourceLibrary::~CResourceLibrary()
{
    if (m_library) {
        FreeLibrary(m_library);
        AfxSetResourceHandle(m_previous);
    }
}
