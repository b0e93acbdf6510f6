// The application object of the phase tests, which the program's windows ask for their icon.
#include "platform/afx/CWinApp.h"

CWinApp theApp;
