// Placeholder of the installation driver: the pages, checks and phases are not built yet, so a run
// ends right after start-up with nothing installed.
#include "src/wizard/InstallDriver.h"

int RunInstallation()
{
    return 0;
}
