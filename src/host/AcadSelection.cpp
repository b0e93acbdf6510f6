// The choice of the host product the module is installed for: by "/t=", alone, or on the selection page.
#include "src/host/AcadSelection.h"

#include "platform/win/Crt.h"
#include "res/resource.h"
#include "src/ErrorState.h"
#include "src/host/AcadDiscovery.h"
#include "src/host/CAcadSelectDlg.h"
#include "src/MainWindowMessages.h"
#include "src/host/VersionFile.h"
#include "src/wizard/InstallContext.h"
#include "src/wizard/InstallOutcome.h"

namespace {

// Not in the string table: the same English text in every language.
constexpr const char* TargetNotFoundFormat = "AutoCAD with register ID %s not found!";

// The discovery functions return the same -1 for a registry that cannot be read and for a missing
// product. This separates the two cases, so that the outcome and the message fit the cause.
void ShowAcadNotFound(const CString& release)
{
    // A registry held by another process says nothing about what is installed.
    if (RegistryInUse()) {
        SetInstallOutcome(InstallOutcome::Failed);
        ShowRegistryError();
        return;
    }
    SetInstallOutcome(InstallOutcome::PrerequisiteMissing);
    ShowMainWindowError(FormatResourceString(IDS_ACAD_NOT_FOUND, static_cast<const char*>(release)));
}

}  // namespace

// Reads the release from the file at `path`, then settles on one product of it. Each -1 returned
// directly here follows a call that reports the problem; with several products the result of
// RunAcadSelectDlg is passed on, so -35 and 1 are possible too.
int ChooseAcad(const char* path)
{
    crt::FILE* file = crt::fopen(path, "r");
    if (!file) {
        ShowInstallError();
        return -1;
    }
    CString release;
    const LineRead read = ReadVersionLine(file, release, VersionLineLimit);
    // Closed before the result is looked at, so the failure path does not leave the file open.
    crt::fclose(file);
    if (read != LineRead::Read) {
        ShowInstallError();
        return -1;
    }
    AcadRelease = release;

    AcadInstallations installations;
    if (EnumAcadInstallations(AcadRelease, installations) != 0) {
        ShowAcadNotFound(AcadRelease);
        return -1;
    }
    const int count = installations.GetSize();
    // Both must be empty before the search, because the test after the loop takes an empty string
    // to mean that nothing matched.
    AcadRegPath.Empty();
    AcadDir.Empty();

    if (!TargetAcadId.IsEmpty()) {
        for (int i = 0; i < count; ++i) {
            if (installations.RegisterIds[i].CompareNoCase(TargetAcadId) == 0) {
                // The comparison ignores case, and the ID is kept in the spelling of TargetAcadId,
                // not in that of the registry.
                AcadRegisterId = TargetAcadId;
                AcadRegPath = installations.RegPaths[i];
                AcadDir = installations.Locations[i];
                break;
            }
        }
        // This also refuses a product whose key matches but whose location is an empty text.
        if (AcadRegPath.IsEmpty() || AcadDir.IsEmpty()) {
            CString text;
            text.Format(TargetNotFoundFormat, static_cast<const char*>(TargetAcadId));
            SetInstallOutcome(InstallOutcome::PrerequisiteMissing);
            ShowMainWindowError(text);
            return -1;
        }
        return 0;
    }
    if (count > 1)
        return RunAcadSelectDlg(AcadRelease, AcadRegPath, AcadRegisterId, AcadDir);
    // Reached with one listed product or with none. The list is not used here: "CurVer" decides,
    // and a product left out of the list for lacking a language can still be chosen.
    if (FindCurrentAcad(AcadRelease, AcadRegPath, AcadRegisterId, AcadDir) != 0) {
        ShowAcadNotFound(AcadRelease);
        return -1;
    }
    return 0;
}

int RunAcadSelectDlg(const char* release, CString& regPath, CString& registerId, CString& location)
{
    CAcadSelectDlg page;
    page.ReleaseKey = release;
    page.DoModal();
    // The page reports through PageResult, not through the value of DoModal. The caller's strings
    // change only on AcadPageOk.
    if (page.PageResult == AcadPageOk) {
        regPath = page.ChosenRegPath;
        registerId = page.ChosenRegisterId;
        location = page.ChosenLocation;
        return 0;
    }
    return page.PageResult == AcadPageCancelled ? -35 : 1;
}
