// The classes built on CWnd, registered with it: what CWnd hands out of them.
#pragma once

// Registers the control classes, the device contexts and the data exchange
// with CWnd (see CWndClasses). InstallUiBackend does it
// before any window exists.
void AfxRegisterWindowClasses();
