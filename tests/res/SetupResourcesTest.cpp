// The program's compiled resources: every text of the string table, every dialog template, the pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/afx/AfxResource.h"
#include "platform/afx/ResourceModule.h"
#include "res/SetupResources.h"
#include "res/resource.h"

namespace {

std::unique_ptr<CResourceModule> OpenSetupRes()
{
    std::string error;
    auto module = CResourceModule::OpenRes(VelSetupResData(), VelSetupResSize(), error);
    EXPECT_TRUE(module) << error;
    return module;
}

struct StringCase {
    UINT id;
    const char* text;  // Windows-1252 bytes
};

// The whole string table as the program must show it, byte for byte in Windows-1252.
const StringCase kStrings[] = {
    {1, "Die Datei %s existiert bereits und ist \xE4""lter als die Datei in dieser Installation!\n Installierte Datei wurde am %d.%d.%d, %d:%d.erstellt.\nDie Datei in dieser Installation wurde am %d.%d.%d, %d:%d erstellt.\n\n\xDC""berschreiben?"},
    {2, "Die Datei %s existiert bereits, aber die Datei in dieser Installation ist \xE4""lter!\n Installierte Datei wurde am %d.%d.%d, %d:%d erstellt.\nDie Datei in dieser Installation wurde am %d.%d.%d, %d:%d erstellt.\n\n\xDC""berschreiben?"},
    {3, "Die installierte Datei %s hat die selbe Datums- und Zeitangaben wie die Datei in dieser Installation!\n Beide Dateien wurden am  %d.%d.%d, %d:%d erstellt.\n\n\xDC""berschreiben?"},
    {4, "Modul %s ver. %s ist auf Ihrem Computer schon installiert.\nM\xF6""chten Sie dieses Modul erneut Installieren - durch das Moduls ver. %s ersetzen?"},
    {5, "Anfrage"},
    {6, "Benutzer-Abbruch."},
    {7, "Fehler in der Installationsdatei"},
    {8, "Fehler"},
    {10, "Nachricht"},
    {11, "Es ist nicht sicher, ob die Deinstallation des Moduls %s ver. %s erfolgreich war!\nFortsetzen?"},
    {13, "Die Datei  \\\"%1\\\" kann nicht extrahiert werden.\nInstallation wiird abgebrochen!"},
    {14, "Windows-Registry-Aktualisierung"},
    {15, "Windows-Registry \\\"%1\\%2\\\" kann nicht aktualisiert werden.\nInstallation wird abgebrochen!"},
    {16, "Willkommen"},
    {17, "Copyright"},
    {18, "Installation ist fertig."},
    {21, "Velmorix f\xFC""r AutoCAD %s nicht gefunden.\nZuallererst m\xFC""ssen Sie Velmorix Core installieren."},
    {22, "Auf Ihrem Computer ist Velmorix Core ver. %d.%d.%d installiert,\naber dieses Modul verlangt die Version  %d.%d.%d\nBitte aktualisieren Sie das Velmorix Core.\nDie neueste Version des Velmorix Core k\xF6""nnen Sie kostenlos von www.velmorix.example herunterladen."},
    {24, "AutoCAD %s nicht gefunden.\nZuallererst m\xFC""ssen Sie AutoCAD installieren."},
    {25, "Das gew\xFC""nschte Verzeichnis kann nicht erzeugt werdenI!"},
    {26, "Windows-Registry kann nicht aktualisiert werden!"},
    {27, "Alle Dateien (*.*)|*.*||"},
    {28, "Verzeichnis \\\"%s\\\" kann nicht erzeugt werden."},
    {29, "Wollen Sie die Installation wirklich abbrechen?"},
    {30, "Installations-Abbruch"},
    {31, "Temporell-Verzeichnis kann nicht erzeugt werden."},
    {32, "Archivierte Dateien k\xF6""nnen nicht gelesen werden."},
    {33, "Installationsdatei kann nicht ge\xF6""ffnet werden!"},
    {34, "Jetzt k\xF6""nnen Sie fortsetzen..."},
    {35, "Firma und Benutzer m\xFC""ssen ausgef\xFC""llt werden."},
    {36, "Kopiere Datei..."},
    {37, "AutoCAD is running.\nClose it and click Retry."},
};

}  // namespace

// Guards the string table against a lost umlaut, a wrong escape (the
// backslashes before quotation marks in 13, 15 and 28), a missing or extra
// blank, and a broken UTF-16 to Windows-1252 conversion.
TEST(SetupStrings, EveryTextIsByteExactInWindows1252)
{
    auto module = OpenSetupRes();
    ASSERT_TRUE(module);
    for (const StringCase& c : kStrings) {
        std::string text;
        ASSERT_TRUE(module->LoadString(c.id, text)) << "string " << c.id;
        EXPECT_EQ(text, c.text) << "string " << c.id;
    }
    // Ids the table leaves out have no text, in the same blocks and beyond them.
    for (UINT id : {0u, 9u, 12u, 19u, 20u, 23u, 38u, 40u, 1000u, 70000u}) {
        std::string text;
        EXPECT_FALSE(module->LoadString(id, text)) << "string " << id;
    }
}

// Guards LoadStringA's contract: truncation to size-1 bytes plus NUL, and 0 for
// a missing string or a buffer without room.
TEST(SetupStrings, LoadStringCopiesAsTheAnsiFunction)
{
    ASSERT_TRUE(AfxSetProgramResources(VelSetupResData(), VelSetupResSize()));
    HINSTANCE self = AfxGetInstanceHandle();
    char buffer[64];
    EXPECT_EQ(LoadString(self, IDS_CAPTION_ERROR, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "Fehler");
    EXPECT_EQ(LoadString(nullptr, IDS_CAPTION_ERROR, buffer, 4), 3);
    EXPECT_STREQ(buffer, "Feh");
    EXPECT_EQ(LoadString(self, IDS_CAPTION_ERROR, buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(LoadString(self, 9, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(LoadString(self, IDS_CAPTION_ERROR, nullptr, 10), 0);
}

// Guards the class library's numbered inserts: every %1 and %2 replaced, in
// one pass (an insert that itself holds "%2" stays as it is), other text kept.
TEST(SetupStrings, FormatStringReplacesEveryNumberedInsert)
{
    ASSERT_TRUE(AfxSetProgramResources(VelSetupResData(), VelSetupResSize()));
    CString out;
    AfxFormatString1(out, IDS_EXTRACT_FAILED, "C:\\Ziel\\a.dll");
    EXPECT_EQ(out, "Die Datei  \\\"C:\\Ziel\\a.dll\\\" kann nicht extrahiert werden.\nInstallation wiird abgebrochen!");
    AfxFormatString2(out, IDS_REGISTRY_VALUE_FAILED, "HKEY_LOCAL_MACHINE\\Software\\V", "%2");
    EXPECT_EQ(out, "Windows-Registry \\\"HKEY_LOCAL_MACHINE\\Software\\V\\%2\\\" kann nicht aktualisiert "
                   "werden.\nInstallation wird abgebrochen!");
    AfxFormatString1(out, 9, "x");
    EXPECT_EQ(out, "");
}

namespace {

struct DialogCase {
    int id;
    const char* title;  // Windows-1252
    short cx, cy;
    std::vector<int> controls;  // ids in template order; -1 for a static without id
};

const DialogCase kDialogs[] = {
    {IDD_INSTALL_DIALOG, "", 519, 247, {1, 1000}},
    {IDD_TEXT_PAGE, "", 292, 191, {1001, 1046, 1, 2, 1000, -1}},
    {IDD_PROGRESS, "Installations-Fortgang", 250, 78, {1003, 1004, 1007, 2}},
    {IDD_DESTINATION, "Zielverzeichnis", 292, 191, {-1, 1008, 1009, 1046, 1, 2, 1000, -1}},
    {IDD_USER_INFO, "Informationen \xFC""ber den Benutzer", 206, 113, {-1, 1010, -1, 1011, 1046, 1, 2, 1012}},
    {IDD_OVERWRITE, "Warnung", 364, 78, {1001, 1, 1013, 2}},
    {IDD_LANGUAGE, "Select language, Sprache w\xE4""hlen, V\xFD""ber jazyka", 243, 98, {-1, -1, -1, 1014, 1, 2}},
    {IDD_ACAD_SELECT, "AutoCAD w\xE4""hlen", 352, 121, {1014, 1046, 1, 2, -1, -1}},
    {IDD_PATH_DIALOG, "Zielverzeichnis", 264, 134,
     {1090, 1152, 1120, -1, 1088, 1121, 1089, 1136, 1091, 1137, 1, 2, 1038, 1040}},
};

const DialogItemTemplate* Item(const DialogTemplate& d, DWORD id)
{
    for (const auto& item : d.items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

}  // namespace

// Guards every template the program runs: a missing or renumbered control
// breaks data exchange and message maps of the dialog classes.
TEST(SetupDialogs, EveryTemplateHasItsControls)
{
    auto module = OpenSetupRes();
    ASSERT_TRUE(module);
    for (const DialogCase& c : kDialogs) {
        DialogTemplate d;
        ASSERT_TRUE(module->FindDialog(c.id, d)) << "dialog " << c.id;
        EXPECT_EQ(d.title, c.title) << "dialog " << c.id;
        EXPECT_EQ(d.cx, c.cx) << "dialog " << c.id;
        EXPECT_EQ(d.cy, c.cy) << "dialog " << c.id;
        EXPECT_EQ(d.faceName, "MS Sans Serif") << "dialog " << c.id;
        EXPECT_EQ(d.pointSize, 8) << "dialog " << c.id;
        std::vector<int> ids;
        for (const auto& item : d.items)
            ids.push_back(item.id == 0xFFFF || item.id == 0xFFFFFFFF ? -1 : static_cast<int>(item.id));
        EXPECT_EQ(ids, c.controls) << "dialog " << c.id;
    }
}

// Guards the details the program relies on: the class atoms mapped to names,
// bitmaps named by ordinal, hidden and disabled controls, the sorted and the
// unsorted list, texts with line breaks and letters that Windows-1252 lacks.
TEST(SetupDialogs, TemplateDetailsSurviveCompilation)
{
    constexpr DWORD WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000, LBS_SORT = 0x2, SS_BITMAP = 0xE;
    auto module = OpenSetupRes();
    ASSERT_TRUE(module);

    DialogTemplate main;
    ASSERT_TRUE(module->FindDialog(IDD_INSTALL_DIALOG, main));
    EXPECT_EQ(main.exStyle & 0x00040000u, 0x00040000u);  // WS_EX_APPWINDOW
    EXPECT_NE(main.style & 0x00C00000u, 0x00C00000u);    // no caption (WS_CAPTION)
    const DialogItemTemplate* hidden = Item(main, 1);
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->windowClass, "BUTTON");
    EXPECT_EQ(hidden->style & (WS_VISIBLE | WS_DISABLED), WS_DISABLED);
    const DialogItemTemplate* small = Item(main, 1000);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->windowClass, "STATIC");
    EXPECT_EQ(small->style & 0x1F, SS_BITMAP);
    EXPECT_EQ(small->textOrdinal, IDB_MAIN_HIDDEN);

    DialogTemplate page;
    ASSERT_TRUE(module->FindDialog(IDD_TEXT_PAGE, page));
    EXPECT_EQ(Item(page, 1000)->textOrdinal, IDB_PAGE);
    EXPECT_EQ(Item(page, 1001)->windowClass, "EDIT");
    EXPECT_EQ(Item(page, 1046)->text, "&Zur\xFC""ck");
    EXPECT_EQ(Item(page, 1)->y, 169);
    EXPECT_EQ(Item(page, 1)->cy, 15);

    DialogTemplate progress;
    ASSERT_TRUE(module->FindDialog(IDD_PROGRESS, progress));
    // Class names compare without regard to case; windres writes them in capitals.
    EXPECT_EQ(CString(Item(progress, 1007)->windowClass.c_str()).CompareNoCase("msctls_progress32"), 0);

    DialogTemplate language;
    ASSERT_TRUE(module->FindDialog(IDD_LANGUAGE, language));
    EXPECT_EQ(Item(language, 1014)->windowClass, "LISTBOX");
    EXPECT_NE(Item(language, 1014)->style & LBS_SORT, 0u);
    // The Slovak words reach the program by the system's best fit: "Ďalej", "Zrušiť".
    EXPECT_EQ(Item(language, 1)->text, "Next\nFortsetzen\nDalej");
    EXPECT_EQ(Item(language, 2)->text, "Cancel\nAbbrechen\nZru\x9Ait");

    DialogTemplate acad;
    ASSERT_TRUE(module->FindDialog(IDD_ACAD_SELECT, acad));
    EXPECT_EQ(Item(acad, 1014)->style & LBS_SORT, 0u);
    EXPECT_EQ(Item(acad, 1046)->style & (WS_VISIBLE | WS_DISABLED), WS_DISABLED);
    EXPECT_EQ(acad.items[4].text, "Produktname          Release      Sprache      Lokalisation");

    DialogTemplate user;
    ASSERT_TRUE(module->FindDialog(IDD_USER_INFO, user));
    EXPECT_NE(Item(user, 1)->style & WS_DISABLED, 0u);

    DialogTemplate picker;
    ASSERT_TRUE(module->FindDialog(IDD_PATH_DIALOG, picker));
    EXPECT_EQ(Item(picker, 1136)->windowClass, "COMBOBOX");
}

// Guards the pictures: the sizes and colour depth the pages and the main window expect.
TEST(SetupPictures, BitmapsAndIconHaveTheirSizes)
{
    auto module = OpenSetupRes();
    ASSERT_TRUE(module);
    auto le32 = [](const std::vector<uint8_t>& b, size_t at) {
        return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
    };
    struct { int id, width, height; } bitmaps[] = {{IDB_PAGE, 121, 229}, {IDB_MAIN_HIDDEN, 4, 4}};
    for (const auto& b : bitmaps) {
        std::vector<uint8_t> dib;
        ASSERT_TRUE(module->FindBitmap(b.id, dib)) << b.id;
        ASSERT_GE(dib.size(), 40u);
        EXPECT_EQ(le32(dib, 4), b.width);
        EXPECT_EQ(le32(dib, 8), b.height);
        EXPECT_EQ(dib[14], 4) << "16 colours";
    }
    std::vector<uint8_t> group;
    ASSERT_TRUE(module->FindIconGroup(IDR_MAINFRAME, group));
    ASSERT_EQ(group.size(), 6u + 2 * 14);
    EXPECT_EQ(group[4], 2);  // two images
    for (int i = 0; i < 2; ++i) {
        const uint8_t* entry = group.data() + 6 + 14 * i;
        EXPECT_EQ(entry[0], i == 0 ? 32 : 16);  // width
        EXPECT_EQ(entry[6], 4);                 // bits per pixel
        int imageId = entry[12] | entry[13] << 8;
        std::vector<uint8_t> image;
        ASSERT_TRUE(module->FindIconImage(imageId, image));
        EXPECT_EQ(le32(image, 4), entry[0]);
    }
}

// Guards the .res reader against cut and foreign streams: they fail instead
// of reading past the end, and AfxSetProgramResources keeps what it had.
TEST(ResStream, DamagedStreamsFail)
{
    const std::vector<uint8_t> good(VelSetupResData(), VelSetupResData() + VelSetupResSize());
    ASSERT_TRUE(AfxSetProgramResources(good.data(), good.size()));
    HINSTANCE own = AfxGetInstanceHandle();
    std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(good.begin(), good.begin() + 31),
        std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),
        std::vector<uint8_t>(good.begin(), good.end() - 4),  // past the padding, into the last data
    };
    {
        std::vector<uint8_t> b = good;
        b[32 + 3] = 0x7F;  // data size of the first real record far beyond the end
        bad.push_back(b);
    }
    {
        std::vector<uint8_t> b = good;
        b[4] = 0x21;  // the leading empty record with a wrong header size
        bad.push_back(b);
    }
    for (size_t i = 0; i < bad.size(); ++i) {
        std::string error;
        EXPECT_FALSE(CResourceModule::OpenRes(bad[i].data(), bad[i].size(), error)) << "case " << i;
        EXPECT_FALSE(AfxSetProgramResources(bad[i].data(), bad[i].size())) << "case " << i;
        EXPECT_EQ(AfxGetInstanceHandle(), own);
    }
}
