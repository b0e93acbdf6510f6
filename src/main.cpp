// Entry of the setup executable: hands the process to the class library, which runs CInstallApp.
#include "platform/afx/AfxWin.h"
#include "res/SetupResources.h"

int main(int argc, char** argv)
{
    return AfxRunApplication(argc, argv, VelSetupResData(), VelSetupResSize());
}
