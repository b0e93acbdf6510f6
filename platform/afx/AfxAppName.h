// The application's name as the windows below the application object read it (the caption of a message box).
#pragma once

#include "platform/win/WinUserTypes.h"

// The application object's m_pszAppName as it stands now; "" without an application object (or a name).
LPCSTR AfxGetAppName();
// The application object names the field its name is read from while it lives (null: it is gone).
void AfxSetAppNameSource(const LPCSTR* name);
