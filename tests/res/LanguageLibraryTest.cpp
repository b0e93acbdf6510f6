// Language libraries: a resource-only PE module replaces the program's texts and dialogs; a damaged one changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/afx/AfxResource.h"
#include "platform/afx/ResourceModule.h"
#include "platform/win/WinError.h"
#include "res/SetupResources.h"
#include "res/resource.h"
#include "tests/support/TempMachine.h"

namespace {

std::vector<uint8_t> ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void SetLe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

const std::string kEnglishLng = std::string(VEL_BIN_DIR) + "/english.lng";

// The .rsrc section header of a module: virtual size, virtual address, raw offset.
struct Rsrc {
    uint32_t virtualSize, virtualAddress, rawOffset;
};

Rsrc FindRsrc(const std::vector<uint8_t>& pe)
{
    for (size_t i = 0; i + 40 <= pe.size(); ++i) {
        if (std::memcmp(&pe[i], ".rsrc\0\0\0", 8) == 0)
            return {Le32(pe, i + 8), Le32(pe, i + 12), Le32(pe, i + 20)};
    }
    ADD_FAILURE() << "no .rsrc section";
    return {0, 0, 0};
}

class LanguageLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxSetProgramResources(VelSetupResData(), VelSetupResSize()));
        AfxSetResourceHandle(AfxGetInstanceHandle());
        m_english = ReadHostFile(kEnglishLng);
        ASSERT_FALSE(m_english.empty()) << kEnglishLng;
    }
    void TearDown() override { AfxSetResourceHandle(AfxGetInstanceHandle()); }
    // Writes the bytes as C:\<name> and gives that Windows path.
    std::string Place(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        m_machine.WriteHostFile(name, std::string(bytes.begin(), bytes.end()));
        return "C:\\" + name;
    }

    vel::test::TempMachine m_machine;
    std::vector<uint8_t> m_english;
};

}  // namespace

// Guards the switch of resources: while the library is in force every string
// and template comes from it; after FreeLibrary and the old handle the
// program's own come back.
TEST_F(LanguageLibrary, LoadedLibraryReplacesStringsAndDialogs)
{
    HMODULE library = LoadLibrary(Place("english.lng", m_english).c_str());
    ASSERT_TRUE(library);
    HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(library);

    CString text;
    ASSERT_TRUE(AfxLoadString(IDS_CANCEL_QUESTION, text));
    EXPECT_EQ(text, "Do you really want to cancel the installation?");
    AfxFormatString1(text, IDS_EXTRACT_FAILED, "a.dll");
    EXPECT_EQ(text, "The file \"a.dll\" cannot be extracted.\nThe installation is cancelled!");
    DialogTemplate page;
    ASSERT_TRUE(AfxResourceModule(AfxGetResourceHandle())->FindDialog(IDD_TEXT_PAGE, page));
    ASSERT_EQ(page.items.size(), 6u);
    EXPECT_EQ(page.items[2].text, "&Next >");
    std::vector<uint8_t> dib;
    EXPECT_TRUE(AfxResourceModule(library)->FindBitmap(IDB_PAGE, dib));

    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_EQ(AfxResourceModule(library), nullptr);
    EXPECT_FALSE(FreeLibrary(library));
    AfxSetResourceHandle(previous);
    ASSERT_TRUE(AfxLoadString(IDS_CANCEL_QUESTION, text));
    EXPECT_EQ(text, "Wollen Sie die Installation wirklich abbrechen?");
}

// Guards the reader against damaged and foreign modules: each fails to load
// (no out-of-bounds read under the sanitizers) and the program's own
// resources stay in force.
TEST_F(LanguageLibrary, DamagedModulesFailAndOwnResourcesStay)
{
    const Rsrc rsrc = FindRsrc(m_english);
    // Where the English text page lies in the file, found by its bytes.
    std::string error;
    auto parsed = CResourceModule::OpenPe(m_english.data(), m_english.size(), error);
    ASSERT_TRUE(parsed) << error;
    const uint8_t* pageData = nullptr;
    size_t pageSize = 0;
    ASSERT_TRUE(parsed->FindRaw(CResourceModule::RT_DIALOG_, IDD_TEXT_PAGE, pageData, pageSize));
    auto found = std::search(m_english.begin(), m_english.end(), pageData, pageData + pageSize);
    ASSERT_NE(found, m_english.end());
    const size_t pageOffset = static_cast<size_t>(found - m_english.begin());
    const uint32_t pageRva = static_cast<uint32_t>(pageOffset - rsrc.rawOffset + rsrc.virtualAddress);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"text file", std::vector<uint8_t>(200, 'x')});
    cases.push_back({"compiled .res, not a PE module",
                     std::vector<uint8_t>(VelSetupResData(), VelSetupResData() + VelSetupResSize())});
    {
        std::vector<uint8_t> b = m_english;
        SetLe32(b, 0x3C, static_cast<uint32_t>(b.size() - 2));  // PE header beyond the end
        cases.push_back({"PE offset outside the file", b});
    }
    cases.push_back({"resource directory cut off",
                     std::vector<uint8_t>(m_english.begin(), m_english.begin() + rsrc.rawOffset + 40)});
    cases.push_back({"resource data cut off",
                     std::vector<uint8_t>(m_english.begin(), m_english.begin() + rsrc.rawOffset + rsrc.virtualSize / 2)});
    {
        // The data entry of the text page: its RVA followed by its size.
        std::vector<uint8_t> b = m_english;
        bool patched = false;
        for (size_t i = rsrc.rawOffset; i + 8 <= b.size(); i += 4) {
            if (Le32(b, i) == pageRva && Le32(b, i + 4) == pageSize) {
                SetLe32(b, i + 4, 0x7FFFFFF0u);
                patched = true;
                break;
            }
        }
        ASSERT_TRUE(patched);
        cases.push_back({"data entry longer than the section", b});
    }
    {
        // DLGTEMPLATEEX: the item count at offset 16 claims far more controls than the data holds.
        std::vector<uint8_t> b = m_english;
        ASSERT_EQ(b[pageOffset + 2], 0xFF);
        b[pageOffset + 16] = 200;
        cases.push_back({"template with more controls than its data", b});
    }

    HINSTANCE own = AfxGetResourceHandle();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_FALSE(CResourceModule::OpenPe(c.bytes.data(), c.bytes.size(), error)) << c.name;
        HMODULE library = LoadLibrary(Place("bad" + std::to_string(i) + ".lng", c.bytes).c_str());
        EXPECT_EQ(library, nullptr) << c.name;
        EXPECT_NE(GetLastError(), 0u) << c.name;
        EXPECT_EQ(AfxGetResourceHandle(), own) << c.name;
        CString text;
        ASSERT_TRUE(AfxLoadString(IDS_CAPTION_ERROR, text)) << c.name;
        EXPECT_EQ(text, "Fehler") << c.name;
    }
    EXPECT_EQ(LoadLibrary("C:\\missing.lng"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// Guards against a data race on the resource module in force: the copy worker
// loads its status text while the user-interface thread switches languages.
TEST_F(LanguageLibrary, ThreadedStringLoadsWhileTheHandleSwitches)
{
    HMODULE library = LoadLibrary(Place("english.lng", m_english).c_str());
    ASSERT_TRUE(library);
    HINSTANCE own = AfxGetInstanceHandle();
    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0};
    std::thread worker([&] {
        while (!done.load()) {
            CString text;
            if (!AfxLoadString(IDS_COPYING_FILE, text) || (text != "Kopiere Datei..." && text != "Copying file..."))
                unexpected.fetch_add(1);
        }
    });
    for (int i = 0; i < 2000; ++i)
        AfxSetResourceHandle(i % 2 ? own : library);
    done.store(true);
    worker.join();
    EXPECT_EQ(unexpected.load(), 0);
    AfxSetResourceHandle(own);
    EXPECT_TRUE(FreeLibrary(library));
}
