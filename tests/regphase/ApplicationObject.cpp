// The one application object of the directory and registry phase tests: the owner of the main window.
#include "platform/afx/CWinApp.h"

CWinApp theApp;
