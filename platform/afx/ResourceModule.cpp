// A resource module: the program's own compiled resources or a language library, read from their binary forms.
#include "platform/afx/ResourceModule.h"

#include <cstring>

#include "platform/win/CodePage.h"
#include "platform/win/WinNls.h"

namespace {

// Limits that keep a hostile module from costing more than a real one ever needs.
constexpr size_t kMaxResources = 1 << 16;
// The item count in a template is a 16-bit field; ParseDialog checks it against this limit before
// reserving memory.
constexpr size_t kMaxDialogItems = 4096;
// Counts the entries of type, name and language directories together, each time one is read.
constexpr size_t kMaxDirectoryEntries = 1 << 18;

// A bounded little-endian reader over one span of bytes. Every read past the
// end sets `ok` to false and yields zeros, so a parser checks once at the end
// of a step instead of before every field.
class ByteReader {
public:
    // Positions count from the start of the span, not from `pos`. A start equal to `size` is still
    // ok but leaves nothing to read.
    ByteReader(const uint8_t* data, size_t size, size_t pos = 0) : m_data(data), m_size(size), m_pos(pos)
    {
        if (pos > size)
            Fail();
    }

    bool ok() const { return m_ok; }
    size_t pos() const { return m_pos; }
    // Zero after a failure, so every later read that needs bytes fails as well; nothing sets `ok`
    // back to true.
    size_t remaining() const { return m_ok ? m_size - m_pos : 0; }
    void Fail() { m_ok = false; m_pos = m_size; }

    uint8_t U8()
    {
        if (remaining() < 1) {
            Fail();
            return 0;
        }
        return m_data[m_pos++];
    }
    uint16_t U16()
    {
        if (remaining() < 2) {
            Fail();
            return 0;
        }
        // Low byte first: 34 12 reads as 0x1234.
        uint16_t v = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    uint32_t U32()
    {
        // The low half comes first: the bytes 50 45 00 00 give 0x00004550. When only two bytes are
        // left the low half is still returned, so the value counts only once ok() has been
        // checked.
        uint32_t lo = U16();
        uint32_t hi = U16();
        return lo | (hi << 16);
    }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    void Skip(size_t n)
    {
        if (remaining() < n) {
            Fail();
            return;
        }
        m_pos += n;
    }
    void Seek(size_t pos)
    {
        // A failed reader stays failed, whatever position is asked for. Seeking to the very end is
        // allowed.
        if (!m_ok || pos > m_size) {
            Fail();
            return;
        }
        m_pos = pos;
    }
    // Moves to the next multiple of four, counted from the start of the span.
    void AlignDword()
    {
        // At position 6 the padding is 2; at 8 the outer mask turns 4 into 0, so an aligned
        // position does not move.
        size_t pad = (4 - (m_pos & 3)) & 3;
        if (remaining() < pad) {
            // Padding at the very end of a span may be missing; there is nothing after it.
            m_pos = m_size;
            return;
        }
        m_pos += pad;
    }

    // A zero-terminated UTF-16 text.
    std::u16string Sz()
    {
        std::u16string text;
        for (;;) {
            uint16_t c = U16();
            // A text without its terminator ends at the end of the span: what was read is returned
            // and ok() is false.
            if (!m_ok || c == 0)
                return text;
            text.push_back(static_cast<char16_t>(c));
        }
    }

    // The "sz or ordinal" field of templates and .res headers: 0x0000 (none),
    // 0xFFFF followed by an ordinal, or a zero-terminated text.
    void SzOrOrd(int& ordinal, std::u16string& text)
    {
        // An ordinal of -1 tells the caller to use `text`, which is empty for the "none" form. FF
        // FF 80 00 gives ordinal 0x80 and an empty text.
        ordinal = -1;
        text.clear();
        if (remaining() < 2) {
            Fail();
            return;
        }
        // Looks at the first unit without moving on, because it belongs to the text when it is not
        // the 0xFFFF mark; Sz then reads it again.
        uint16_t first = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        if (first == 0xFFFF) {
            U16();
            ordinal = U16();
            return;
        }
        text = Sz();
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos;
    bool m_ok = true;
};

// UTF-16 to Windows-1252 as the ANSI functions convert, with the system's best fit.
std::string Utf16To1252(const char16_t* text, size_t length)
{
    return win::AnsiFromUtf16BestFit(text, length);
}

std::string Utf16To1252(const std::u16string& text)
{
    return Utf16To1252(text.data(), text.size());
}

}  // namespace

CResourceModule::CResourceModule() = default;
CResourceModule::~CResourceModule() = default;

// Copies the bytes into the module, so the caller's buffer is not needed afterwards, then walks
// the records one by one and notes where each one's data lies in that copy. Any damaged record
// gives up the whole module with a reason in `error`. The final Validate also covers the contents
// of dialogs and string blocks.
std::unique_ptr<CResourceModule> CResourceModule::OpenRes(const uint8_t* data, size_t size, std::string& error)
{
    if (!data || size < 32) {
        error = "not a resource file: too short";
        return nullptr;
    }
    // A .res stream starts with an empty record: no data, a 32-byte header,
    // type and name both ordinal 0.
    static const uint8_t kEmptyRecord[16] = {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
    if (std::memcmp(data, kEmptyRecord, sizeof kEmptyRecord) != 0) {
        error = "not a resource file: no leading empty record";
        return nullptr;
    }
    auto module = std::unique_ptr<CResourceModule>(new CResourceModule);
    module->m_data.assign(data, data + size);
    const uint8_t* bytes = module->m_data.data();

    size_t pos = 0;
    // `pos` is a multiple of four at each pass and grows by at least the 32 bytes of a header, so
    // the loop ends. The padding after the last record may carry it past `size`.
    while (pos < size) {
        ByteReader r(bytes, size, pos);
        uint32_t dataSize = r.U32();
        uint32_t headerSize = r.U32();
        // `pos` is below `size` here, so the subtraction cannot wrap; adding to `pos` before the
        // check could, where size_t has 32 bits.
        if (!r.ok() || headerSize < 32 || headerSize > size - pos) {
            error = "resource header outside the file";
            return nullptr;
        }
        size_t headerEnd = pos + headerSize;
        // Ends at the header's end, so a type or name without a terminator cannot run on into the
        // data. It starts after the two size fields.
        ByteReader h(bytes, headerEnd, pos + 8);
        Entry e;
        std::u16string typeName, nameName;
        h.SzOrOrd(e.type, typeName);
        h.SzOrOrd(e.name, nameName);
        // The fixed fields start at a multiple of four: a type text of two letters (6 bytes) and
        // an ordinal name (4) end at 18 in the header, so they begin at 20.
        h.AlignDword();
        h.U32();  // DataVersion
        h.U16();  // MemoryFlags
        e.language = h.U16();
        h.U32();  // Version
        h.U32();  // Characteristics
        if (!h.ok()) {
            error = "resource header truncated";
            return nullptr;
        }
        if (dataSize > size - headerEnd) {
            error = "resource data outside the file";
            return nullptr;
        }
        e.typeName = Utf16To1252(typeName);
        e.nameName = Utf16To1252(nameName);
        e.offset = headerEnd;
        e.size = dataSize;
        // Skipped wherever it occurs, not just at the start of the stream.
        bool emptyRecord = dataSize == 0 && e.type == 0 && e.name == 0;
        if (!emptyRecord) {
            if (module->m_entries.size() >= kMaxResources) {
                error = "too many resources";
                return nullptr;
            }
            module->m_entries.push_back(std::move(e));
        }
        size_t next = headerEnd + dataSize;
        // The data size does not include the padding: data from 64 with 10 bytes ends at 74, and
        // the next record starts at 76.
        next += (4 - (next & 3)) & 3;
        pos = next;
    }
    if (!module->Validate(error))
        return nullptr;
    return module;
}

namespace {

// The sections of a PE image, for turning relative virtual addresses into file offsets.
struct PeSection {
    // Either size can be the larger one: the file may hold less than the section takes in memory,
    // or more through rounding up.
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawSize;
    uint32_t rawOffset;
};

// File offset and the number of bytes the file holds from `rva` to the end of its section.
bool MapRva(const std::vector<PeSection>& sections, size_t fileSize, uint32_t rva, size_t& offset, size_t& avail)
{
    // With a section at 0x1000, virtual size 0x500, raw size 0x400 and raw offset 0x600, the
    // address 0x1200 maps to offset 0x800 with 0x200 bytes available, while 0x1450 lies in the
    // tail and fails. An address in no section fails as well.
    for (const PeSection& s : sections) {
        uint64_t extent = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
        if (rva < s.virtualAddress || rva - static_cast<uint64_t>(s.virtualAddress) >= extent)
            continue;
        uint64_t delta = rva - s.virtualAddress;
        if (delta >= s.rawSize)
            return false;  // in the zero-filled tail the file does not carry
        // Summed in 64 bits, since two 32-bit fields from the file could wrap and look like a low
        // offset.
        uint64_t start = static_cast<uint64_t>(s.rawOffset) + delta;
        uint64_t end = static_cast<uint64_t>(s.rawOffset) + s.rawSize;
        if (end > fileSize)
            end = fileSize;
        if (start >= end)
            return false;
        offset = static_cast<size_t>(start);
        avail = static_cast<size_t>(end - start);
        return true;
    }
    return false;
}

}  // namespace

// Reads the module as plain bytes, without the system's loader: from the MZ header to the PE
// header, the section table and the resource tree with its three levels of type, name and
// language. Each leaf becomes one entry, so a resource in two languages gives two. Copying, errors
// and the final Validate work as in OpenRes.
std::unique_ptr<CResourceModule> CResourceModule::OpenPe(const uint8_t* data, size_t size, std::string& error)
{
    if (!data || size < 64 || data[0] != 'M' || data[1] != 'Z') {
        error = "not a PE module: no MZ header";
        return nullptr;
    }
    auto module = std::unique_ptr<CResourceModule>(new CResourceModule);
    module->m_data.assign(data, data + size);
    const uint8_t* bytes = module->m_data.data();

    // The field at 0x3C holds the PE header's offset; it ends at byte 64, the smallest size
    // accepted above.
    ByteReader r(bytes, size, 0x3C);
    uint32_t peOffset = r.U32();
    r.Seek(peOffset);
    uint32_t signature = r.U32();
    if (!r.ok() || signature != 0x00004550) {
        error = "not a PE module: no PE signature";
        return nullptr;
    }
    r.U16();  // Machine
    uint16_t sectionCount = r.U16();
    r.Skip(12);  // TimeDateStamp, PointerToSymbolTable, NumberOfSymbols
    uint16_t optionalSize = r.U16();
    r.U16();  // Characteristics
    size_t optionalStart = r.pos();
    uint16_t magic = r.U16();
    if (!r.ok() || (magic != 0x10B && magic != 0x20B)) {
        error = "not a PE module: unknown optional header";
        return nullptr;
    }
    // The data directories: PE32 has them at 96, PE32+ at 112 into the optional header.
    size_t countAt = magic == 0x10B ? 92 : 108;
    if (optionalSize < countAt + 4) {
        error = "PE optional header truncated";
        return nullptr;
    }
    r.Seek(optionalStart + countAt);
    uint32_t directoryCount = r.U32();
    uint32_t rsrcRva = 0, rsrcSize = 0;
    // Resources are the third directory, so the header must hold three entries of 8 bytes after
    // the count: at least 120 bytes for PE32 and 136 for PE32+. Otherwise the address stays zero
    // and the module is refused below as having no resources.
    if (directoryCount > 2 && optionalSize >= countAt + 4 + 3 * 8) {
        r.Skip(2 * 8);
        rsrcRva = r.U32();
        rsrcSize = r.U32();
    }
    // The section table follows the optional header by its stated size, however many directories
    // that holds.
    r.Seek(optionalStart + optionalSize);
    std::vector<PeSection> sections;
    for (uint16_t i = 0; i < sectionCount; ++i) {
        // A section header has 40 bytes. Past the end the reader yields zeros, and the single
        // check after the loop refuses the table.
        r.Skip(8);  // Name
        PeSection s;
        s.virtualSize = r.U32();
        s.virtualAddress = r.U32();
        s.rawSize = r.U32();
        s.rawOffset = r.U32();
        r.Skip(16);
        sections.push_back(s);
    }
    if (!r.ok()) {
        error = "PE section table truncated";
        return nullptr;
    }
    if (rsrcRva == 0 || rsrcSize == 0) {
        error = "PE module has no resources";
        return nullptr;
    }
    size_t rsrcOffset = 0, rsrcAvail = 0;
    if (!MapRva(sections, size, rsrcRva, rsrcOffset, rsrcAvail)) {
        error = "resource section outside the file";
        return nullptr;
    }
    // Offsets inside the directory tree are relative to the start of the resource section.
    const uint8_t* rsrc = bytes + rsrcOffset;
    // The tree may use all the bytes the file holds from here to the section's end; the
    // directory's own size is only tested for zero.
    size_t rsrcLen = rsrcAvail;

    auto readName = [&](uint32_t field, int& ordinal, std::string& name) -> bool {
        // A clear top bit means an ordinal in the low 16 bits. A set one means an offset:
        // 0x80000120 points to 0x120 in the resource section, where a 16-bit length and that many
        // UTF-16 units stand, with no terminator.
        if ((field & 0x80000000u) == 0) {
            ordinal = static_cast<int>(field & 0xFFFF);
            return true;
        }
        ordinal = -1;
        ByteReader n(rsrc, rsrcLen, field & 0x7FFFFFFFu);
        uint16_t length = n.U16();
        std::u16string text;
        for (uint16_t i = 0; i < length && n.ok(); ++i)
            text.push_back(static_cast<char16_t>(n.U16()));
        name = Utf16To1252(text);
        return n.ok();
    };
    // One directory: its entries as (name field, offset field) pairs.
    auto readDirectory = [&](uint32_t offset, std::vector<std::pair<uint32_t, uint32_t>>& entries) -> bool {
        ByteReader d(rsrc, rsrcLen, offset);
        d.Skip(12);
        // Named entries and numbered ones are counted separately but stand in one run. The order
        // in which the two reads happen does not matter to the sum.
        uint32_t count = static_cast<uint32_t>(d.U16()) + d.U16();
        // Checked before the loop, so a false count cannot make the list grow beyond what the
        // bytes can hold.
        if (!d.ok() || count > d.remaining() / 8)
            return false;
        entries.clear();
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t name = d.U32();
            uint32_t target = d.U32();
            entries.emplace_back(name, target);
        }
        return d.ok();
    };

    // Directories may share subdirectories, so the entries visited are counted
    // against a limit as well as the resources found.
    size_t visited = 0;
    auto tooMany = [&](size_t more) {
        visited += more;
        return visited > kMaxDirectoryEntries;
    };
    // Each level needs its own list: a deeper one is refilled while the loop still runs over the
    // one above it.
    std::vector<std::pair<uint32_t, uint32_t>> types, names, languages;
    if (!readDirectory(0, types) || tooMany(types.size())) {
        error = "resource directory truncated";
        return nullptr;
    }
    for (const auto& [typeField, typeTarget] : types) {
        Entry base;
        // The top bit of the target marks a subdirectory. Type and name entries must have it and
        // language entries must not, which fixes the depth at three and rules out endless descent.
        if ((typeTarget & 0x80000000u) == 0 || !readName(typeField, base.type, base.typeName) ||
            !readDirectory(typeTarget & 0x7FFFFFFFu, names) || tooMany(names.size())) {
            error = "resource type directory damaged";
            return nullptr;
        }
        for (const auto& [nameField, nameTarget] : names) {
            // A fresh copy for each name, so a text name or ordinal from the previous resource
            // does not carry over.
            Entry named = base;
            if ((nameTarget & 0x80000000u) == 0 || !readName(nameField, named.name, named.nameName) ||
                !readDirectory(nameTarget & 0x7FFFFFFFu, languages) || tooMany(languages.size())) {
                error = "resource name directory damaged";
                return nullptr;
            }
            for (const auto& [langField, langTarget] : languages) {
                if ((langTarget & 0x80000000u) != 0) {
                    error = "resource language entry is a directory";
                    return nullptr;
                }
                ByteReader de(rsrc, rsrcLen, langTarget);
                // Unlike the offsets in the tree, this is an address in the whole image, so it
                // goes through MapRva and may lie in another section.
                uint32_t dataRva = de.U32();
                uint32_t dataSize = de.U32();
                size_t dataOffset = 0, dataAvail = 0;
                // Empty data is not mapped, because its address need not lie in any section; the
                // entry then has offset 0 and size 0.
                if (!de.ok() || (dataSize > 0 && (!MapRva(sections, size, dataRva, dataOffset, dataAvail) ||
                                                   dataSize > dataAvail))) {
                    error = "resource data outside the file";
                    return nullptr;
                }
                if (module->m_entries.size() >= kMaxResources) {
                    error = "too many resources";
                    return nullptr;
                }
                Entry e = named;
                e.language = static_cast<WORD>(langField & 0xFFFF);
                e.offset = dataOffset;
                e.size = dataSize;
                module->m_entries.push_back(std::move(e));
            }
        }
    }
    if (!module->Validate(error))
        return nullptr;
    return module;
}

// The pointer given out leads into the module's own copy and lasts only as long as the module.
// Entries named by a text carry -1 and are not found by an ordinary id. On failure `data` and
// `size` are left as they were.
bool CResourceModule::FindRaw(int type, int id, const uint8_t*& data, size_t& size) const
{
    // Of a resource held in several languages, the loader gives the user's default language,
    // else the neutral one, else the first in the module.
    const Entry* first = nullptr;
    const Entry* neutral = nullptr;
    bool several = false;
    LANGID user = 0;
    // Example with copies in 0x0407, neutral and 0x0409: a user of 0x0409 gets the third, a user
    // of 0x040C the neutral one, and without a neutral copy that user would get 0x0407.
    for (const Entry& e : m_entries) {
        if (e.type != type || e.name != id)
            continue;
        if (first == nullptr) {
            first = &e;
            continue;
        }
        // The user's language is asked for only once a second copy turns up; the first copy,
        // passed over until then, is judged here. The match is on the full identifier, so 0x0807
        // does not match 0x0407.
        if (!several) {
            several = true;
            user = GetUserDefaultLangID();
            if (first->language == user)
                break;
            if (PRIMARYLANGID(first->language) == 0)
                neutral = first;
        }
        if (e.language == user) {
            first = &e;
            // A neutral copy seen earlier must be dropped, since the choice after the loop prefers
            // it to `first`.
            neutral = nullptr;
            break;
        }
        if (neutral == nullptr && PRIMARYLANGID(e.language) == 0)
            neutral = &e;
    }
    const Entry* chosen = neutral != nullptr ? neutral : first;
    if (chosen == nullptr)
        return false;
    data = m_data.data() + chosen->offset;
    size = chosen->size;
    return true;
}

// Run once when a module is opened, so a damaged dialog or string block refuses the whole module
// instead of failing at first use. Bitmaps and icon groups are checked when they are fetched. For
// an entry with a text name the message shows -1.
bool CResourceModule::Validate(std::string& error) const
{
    for (const Entry& e : m_entries) {
        const uint8_t* data = m_data.data() + e.offset;
        if (e.type == RT_DIALOG_) {
            DialogTemplate dialog;
            if (!ParseDialog(data, e.size, dialog)) {
                error = "dialog template " + std::to_string(e.name) + " damaged";
                return false;
            }
        } else if (e.type == RT_STRING_) {
            ByteReader r(data, e.size);
            // A block holds 16 texts, each a length in UTF-16 units followed by the units; an
            // unused slot is just a zero length.
            for (int i = 0; i < 16 && r.ok(); ++i)
                r.Skip(static_cast<size_t>(r.U16()) * 2);
            if (!r.ok()) {
                error = "string block " + std::to_string(e.name) + " damaged";
                return false;
            }
        }
    }
    return true;
}

bool CResourceModule::ParseDialog(const uint8_t* data, size_t size, DialogTemplate& out)
{
    constexpr DWORD DS_SETFONT = 0x40;
    // Clears what an earlier call left in `out`. After a failure it may be partly filled and must
    // not be used.
    out = DialogTemplate{};
    ByteReader r(data, size);
    // The extended form starts with version 1 and the mark 0xFFFF; the older form has its style
    // there. The two differ in the order of style and exStyle, in the help ids, in the font fields
    // and in the width of the item ids.
    bool extended = size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF;
    size_t itemCount = 0;
    if (extended) {
        r.Skip(4);  // dlgVer, signature
        r.U32();    // helpID
        out.exStyle = r.U32();
        out.style = r.U32();
    } else {
        out.style = r.U32();
        out.exStyle = r.U32();
    }
    itemCount = r.U16();
    out.x = r.S16();
    out.y = r.S16();
    out.cx = r.S16();
    out.cy = r.S16();
    int ordinal = -1;
    std::u16string text;
    r.SzOrOrd(ordinal, text);  // menu: the program's dialogs have none; skipped
    // Overwrites what the menu field left in the two variables. A class given by ordinal is
    // written with a number sign: 0x8002 becomes "#32770".
    r.SzOrOrd(ordinal, text);
    out.windowClass = ordinal >= 0 ? "#" + std::to_string(ordinal) : Utf16To1252(text);
    out.title = Utf16To1252(r.Sz());
    // The font fields are there only with this style bit; reading them without it would shift
    // every item after them.
    if (out.style & DS_SETFONT) {
        out.pointSize = r.U16();
        if (extended) {
            out.weight = r.U16();
            out.italic = r.U8() != 0;
            r.U8();  // charset
        }
        out.faceName = Utf16To1252(r.Sz());
    }
    if (!r.ok() || itemCount > kMaxDialogItems)
        return false;

    static const char* const kAtoms[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
    out.items.reserve(itemCount);
    for (size_t i = 0; i < itemCount; ++i) {
        // Items start at multiples of four counted from the template's first byte, so `data` must
        // point to the start of the resource.
        r.AlignDword();
        DialogItemTemplate item;
        if (extended) {
            r.U32();  // helpID
            item.exStyle = r.U32();
            item.style = r.U32();
        } else {
            item.style = r.U32();
            item.exStyle = r.U32();
        }
        item.x = r.S16();
        item.y = r.S16();
        item.cx = r.S16();
        item.cy = r.S16();
        item.id = extended ? r.U32() : r.U16();
        r.SzOrOrd(ordinal, text);
        if (ordinal >= 0) {
            // The predefined classes run from 0x80 to 0x85 in the order of kAtoms: 0x82 becomes
            // "STATIC". The range check also keeps the index inside the table.
            if (ordinal < 0x80 || ordinal > 0x85)
                return false;  // no other class has a predefined atom
            item.windowClass = kAtoms[ordinal - 0x80];
        } else {
            item.windowClass = Utf16To1252(text);
        }
        r.SzOrOrd(ordinal, text);
        // For an item whose text is an ordinal, such as the icon of a static control, the number
        // is kept here and the text stays empty; otherwise this is -1.
        item.textOrdinal = ordinal;
        item.text = ordinal >= 0 ? std::string() : Utf16To1252(text);
        uint16_t extra = r.U16();  // creation data, skipped
        r.Skip(extra);
        // One check covers all reads of the item, since a failure at any field lasts.
        if (!r.ok())
            return false;
        out.items.push_back(std::move(item));
    }
    return true;
}

bool CResourceModule::FindDialog(int id, DialogTemplate& out) const
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!FindRaw(RT_DIALOG_, id, data, size))
        return false;
    // Parsed again on each call, so the caller owns the result and may change it.
    return ParseDialog(data, size, out);
}

bool CResourceModule::LoadString(UINT id, std::string& out) const
{
    // Emptied first, so a failed call leaves no earlier text behind.
    out.clear();
    if (id > 0xFFFF)
        return false;
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Texts are stored in blocks of 16, numbered from 1: id 100 is in block 7 at slot 4. The loop
    // below steps over the slots before it.
    if (!FindRaw(RT_STRING_, static_cast<int>(id / 16 + 1), data, size))
        return false;
    ByteReader r(data, size);
    for (UINT i = 0; i < id % 16; ++i)
        r.Skip(static_cast<size_t>(r.U16()) * 2);
    uint16_t length = r.U16();
    // A zero length marks an unused slot, so an empty text counts as not found.
    if (!r.ok() || length == 0 || r.remaining() < static_cast<size_t>(length) * 2)
        return false;
    std::u16string text;
    text.reserve(length);
    for (uint16_t i = 0; i < length; ++i)
        text.push_back(static_cast<char16_t>(r.U16()));
    out = Utf16To1252(text);
    return true;
}

bool CResourceModule::FindBitmap(int id, std::vector<uint8_t>& dib) const
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!FindRaw(RT_BITMAP_, id, data, size))
        return false;
    // A DIB starts with its header, whose first field is its own size.
    ByteReader r(data, size);
    uint32_t headerSize = r.U32();
    // 12 bytes is the smallest header a DIB can have. The result starts with that header, without
    // the file header a .bmp file puts before it.
    if (!r.ok() || headerSize < 12 || headerSize > size)
        return false;
    dib.assign(data, data + size);
    return true;
}

bool CResourceModule::FindIconGroup(int id, std::vector<uint8_t>& group) const
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!FindRaw(RT_GROUP_ICON_, id, data, size))
        return false;
    // ICONDIR: reserved, type 1, count; then 14 bytes per image.
    ByteReader r(data, size);
    r.U16();
    uint16_t type = r.U16();
    uint16_t count = r.U16();
    // Two images need 6 + 28 = 34 bytes. The last two bytes of each record are the id to pass to
    // FindIconImage, where an .ico file has an offset instead.
    r.Skip(static_cast<size_t>(count) * 14);
    if (!r.ok() || type != 1)
        return false;
    group.assign(data, data + size);
    return true;
}

bool CResourceModule::FindIconImage(int id, std::vector<uint8_t>& image) const
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!FindRaw(RT_ICON_, id, data, size))
        return false;
    // The image is handed out as stored; its contents are not checked here or in Validate.
    image.assign(data, data + size);
    return true;
}
