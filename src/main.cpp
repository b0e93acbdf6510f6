// Entry of the setup executable: the one application object, the program's own resources, and the run.
#include "platform/afx/AfxResource.h"
#include "platform/afx/CWinApp.h"
#include "res/SetupResources.h"
#include "src/InstallApp.h"

CInstallApp theApp;

int main(int argc, char** argv)
{
    if (!AfxSetProgramResources(VelSetupResData(), VelSetupResSize()))
        return 1;
    return AfxRunApplication(argc, argv);
}
