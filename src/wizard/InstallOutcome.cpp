// The recorded outcome of the run and its names.
#include "src/wizard/InstallOutcome.h"

namespace {

// Written and read on the user-interface thread only (the workers never end the run).
InstallOutcome g_outcome = InstallOutcome::Failed;

}  // namespace

void SetInstallOutcome(InstallOutcome outcome)
{
    g_outcome = outcome;
}

InstallOutcome GetInstallOutcome()
{
    return g_outcome;
}

int InstallExitCode(InstallOutcome outcome)
{
    return static_cast<int>(outcome);
}

const char* InstallOutcomeName(InstallOutcome outcome)
{
    switch (outcome) {
    case InstallOutcome::Installed:
        return "installed";
    case InstallOutcome::Cancelled:
        return "cancelled";
    case InstallOutcome::PrerequisiteMissing:
        return "prerequisite-missing";
    case InstallOutcome::RolledBack:
        return "rolled-back";
    case InstallOutcome::Failed:
        return "failed";
    case InstallOutcome::StartUpFailed:
        return "start-up-failed";
    }
    return "failed";
}
