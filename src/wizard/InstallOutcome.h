// How one run of the setup program ended, for its process exit code and the closing line of a record.
#pragma once

// The outcomes, each the process exit code that reports it. Codes 1 and 2 stay with the class library
// (no application object or resources; no user interface), 64 and 65 with the answer file.
enum class InstallOutcome : int {
    Installed = 0,             // the module is installed, the uninstall script kept
    Cancelled = 3,             // the user cancelled (or declined replacing an earlier module); undone if begun
    PrerequisiteMissing = 4,   // no host product of the release, no or too old a core, or the host still runs
    RolledBack = 5,            // a phase failed after the uninstall script existed; the uninstaller undid it
    Failed = 6,                // a control member missing or unreadable before anything was installed
    StartUpFailed = 7,         // no workspace, or the package could not be read or opened
};

// Records how the run ends; the last call counts. Set at every way out of the start-up step
// and of the installation driver, and by the prerequisite checks that stop the run.
void SetInstallOutcome(InstallOutcome outcome);
// The outcome recorded so far; Failed before anything was recorded.
InstallOutcome GetInstallOutcome();
// The exit code of the process for `outcome`.
int InstallExitCode(InstallOutcome outcome);
// One word for `outcome`, as the closing record line names it ("installed", "cancelled", ...).
const char* InstallOutcomeName(InstallOutcome outcome);
