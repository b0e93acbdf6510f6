// The last-failure record and the reason text of the installation error box.
#include "src/ErrorState.h"

#include <cstring>

#include "platform/afx/AfxResource.h"
#include "platform/afx/CWinApp.h"
#include "platform/afx/CWnd.h"
#include "platform/afx/WinUser.h"
#include "platform/win/WinError.h"
#include "res/resource.h"
#include "src/INSTOOL.h"
#include "src/registry/RegLastError.h"

ErrorStateRecord ErrorState;

namespace {

constexpr const char kExternalUsage[] = "External usage";
// Not in the string table: the same English text in every language.
constexpr const char kDamagedPackageFormat[] =
    "The package is damaged: its member \"%s\" is not as it was packed. Please obtain a new copy of the package.";

// RegFailureCount when the package tools last recorded a failure: a registry failure since then
// is the one being reported, an older one is not (its status would be a stale reason).
std::atomic<uint32_t> RegistryFailuresAtLastError{0};

void CopyBounded(char* target, size_t capacity, const char* source)
{
    if (!source) {
        target[0] = '\0';
        return;
    }
    std::strncpy(target, source, capacity - 1);
    target[capacity - 1] = '\0';
}

}  // namespace

int32_t SetError(int32_t code, const char* sourceFile, int32_t line)
{
    ErrorState.Line = line;
    CopyBounded(ErrorState.SourceText, sizeof ErrorState.SourceText, kExternalUsage);
    CopyBounded(ErrorState.SourceFile, sizeof ErrorState.SourceFile, sourceFile);
    ErrorState.Code = code;
    RegistryFailuresAtLastError = RegFailureCount.load();
    return code;
}

int32_t GetError(char* sourceText, char* sourceFile, int32_t* line)
{
    if (sourceText)
        std::memcpy(sourceText, ErrorState.SourceText, sizeof ErrorState.SourceText);
    if (sourceFile)
        std::memcpy(sourceFile, ErrorState.SourceFile, sizeof ErrorState.SourceFile);
    if (line)
        *line = ErrorState.Line;
    return ErrorState.Code;
}

int32_t ClearError()
{
    const int32_t code = ErrorState.Code;
    ErrorState.Line = -1;
    ErrorState.Code = 0;
    ErrorState.SourceText[0] = '\0';
    ErrorState.SourceFile[0] = '\0';
    return code;
}

int GetErrorReason(CString& reason)
{
    // The registry's status is the reason unless the package tools have recorded a failure of
    // their own since the last registry failure (a damaged member after a value that was missing).
    DWORD code = RegFailureCount.load() != RegistryFailuresAtLastError.load() ? static_cast<DWORD>(RegLastError) : 0;
    if (code == 0)
        code = GetLastError();
    if (code == 0)
        return 0;
    char* text = nullptr;
    const DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
                                       LANG_NEUTRAL_DEFAULT, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    if (length != 0) {
        reason = CString(text, static_cast<int>(length));
        LocalFree(text);
    }
    SetLastError(0);
    return static_cast<int>(length);
}

namespace {

// An error box of string `messageId` followed by the reason line, caption 8.
void ShowErrorWithReason(UINT messageId)
{
    CString message;
    CString caption;
    AfxLoadString(messageId, message);
    // A member that does not match the package's checksums: the box names it and says why.
    if (ErrorState.Code == MemberDamagedCode) {
        CString damaged;
        damaged.Format(kDamagedPackageFormat, DamagedMemberName());
        message += "\n";
        message += damaged;
    }
    CString reason;
    if (GetErrorReason(reason) > 0) {
        message += "\nReason: ";
        message += reason;
    }
    AfxLoadString(IDS_CAPTION_ERROR, caption);
    CWnd* owner = AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr;
    if (owner)
        owner->MessageBox(message, caption, MB_ICONERROR);
    else
        ::MessageBox(nullptr, message, caption, MB_ICONERROR);
}

}  // namespace

void ShowInstallError()
{
    ShowErrorWithReason(IDS_INSTALL_FILE_ERROR);
}

void ShowRegistryError()
{
    ShowErrorWithReason(IDS_REGISTRY_FAILED);
}

bool RegistryInUse()
{
    return RegLastError.load() == static_cast<int32_t>(ERROR_BUSY);
}
