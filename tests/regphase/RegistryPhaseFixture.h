// Test helpers for the directory and registry phases: a machine with a workspace, a destination,
// an open uninstall script, and a main window that owns the phase's message boxes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/afx/AfxResource.h"
#include "platform/afx/CWinApp.h"
#include "platform/win/Crt.h"
#include "platform/win/WinError.h"
#include "platform/win/WinReg.h"
#include "res/SetupResources.h"
#include "src/registry/RegLastError.h"
#include "src/uninstall/UninstallScript.h"
#include "src/wizard/InstallContext.h"
#include "tests/afx/ScriptUi.h"
#include "tests/support/TempMachine.h"

namespace vel::test {

// The main background window stand-in (template id 102): runs `body` while it is open
// and is the application's main window meanwhile, so boxes of the phase name it as owner.
class MainWindowDlg : public CDialog {
public:
    explicit MainWindowDlg(std::function<void()> body) : CDialog(Template("Main"), 102), m_body(std::move(body)) {}

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_body();
        EndDialog(IDOK);
        return TRUE;
    }

private:
    std::function<void()> m_body;
};

inline void WithMainWindow(std::function<void()> body)
{
    MainWindowDlg main(std::move(body));
    AfxGetApp()->m_pMainWnd = &main;
    main.DoModal();
    AfxGetApp()->m_pMainWnd = nullptr;
}

class RegistryPhaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxSetProgramResources(VelSetupResData(), VelSetupResSize()));
        machine.MakeDir("Work");
        machine.MakeDir("Dest");
        WorkDir = "C:\\Work";
        DestDir = "C:\\Dest";
        DestRegPath = "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0";
        SharedRegPath = "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\Shared\\R15.0";
        AcadRegPath = "HKEY_LOCAL_MACHINE\\Software\\Autodesk\\AutoCAD\\R15.0\\ACAD-1:409";
        LanguageCode = "ger";
        ModuleName = "mymod";
        RegLastError = 0;
        SetLastError(0);
        machine.WriteHostFile("Work/Uninstal.txt", "mymod.uns\n");
        ASSERT_EQ(OpenUninstallScript("C:\\Work\\Uninstal.txt"), 0);
    }
    void TearDown() override
    {
        if (UninstallScriptFile != nullptr)
            crt::fclose(UninstallScriptFile);
        UninstallScriptFile = nullptr;
    }

    // Writes a script into the workspace and returns its Windows path.
    std::string Script(const std::string& name, const std::string& bytes)
    {
        machine.WriteHostFile("Work/" + name, bytes);
        return "C:\\Work\\" + name;
    }

    // The records of the uninstall script so far (the lines after the header, "code flag@text").
    std::vector<std::string> Records() const
    {
        const std::string bytes = machine.ReadHostFile("Dest/mymod.uns");
        // The header ends with the code-8 entry and a ";" line.
        const std::string endOfHeader = "\r\n;\r\n";
        const size_t shared = bytes.find("\r\n8@");
        const size_t start = shared == std::string::npos ? shared : bytes.find(endOfHeader, shared);
        std::vector<std::string> records;
        if (start == std::string::npos)
            return records;
        size_t at = start + endOfHeader.size();
        while (at < bytes.size()) {
            size_t end = bytes.find("\r\n", at);
            if (end == std::string::npos)
                end = bytes.size();
            const std::string line = bytes.substr(at, end - at);
            if (!line.empty())
                records.push_back(line);
            at = end + 2;
        }
        return records;
    }

    static void CreateKey(HKEY root, const char* subkey)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKey(root, subkey, &key), 0) << subkey;
        RegCloseKey(key);
    }

    static bool KeyExists(HKEY root, const char* subkey)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(root, subkey, 0, KEY_READ, &key) != 0)
            return false;
        RegCloseKey(key);
        return true;
    }

    TempMachine machine;
};

}  // namespace vel::test
