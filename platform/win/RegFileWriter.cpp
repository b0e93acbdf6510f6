// Registry files written as the registry editor writes them: values as quoted texts, dwords and wrapped hex.
#include "platform/win/RegFileWriter.h"

#include <cstdio>
#include <vector>

#include "platform/win/CodePage.h"
#include "platform/win/RegFile.h"
#include "platform/win/RegistryPath.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/StatusText.h"

namespace win {

namespace {

// The editor wraps hex data once a line is longer than this many characters.
constexpr size_t WrapWidth = 76;

// Puts a backslash before each backslash and quote, so a\b becomes "a\\b" with its quotes. The
// loop works on code page bytes, one per character, and the conversion to UTF-8 comes last, over
// the finished text.
std::string EscapeQuoted(const std::string& ansi)
{
    std::string out = "\"";
    for (char c : ansi) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return Utf8FromAnsi(out);
}

// Continuation bytes of UTF-8 have the top bits 10 and are skipped, so an accented letter of two
// bytes counts as one character. AppendHex needs this because a value name before the hex data may
// hold such letters.
size_t CharacterCount(const std::string& utf8)
{
    size_t n = 0;
    for (char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A string value the editor writes in quotes: one zero at its end, no other, no line break.
bool IsPlainString(const std::vector<BYTE>& data)
{
    // The test for empty data must come first, since back() on an empty vector is undefined. Empty
    // data is therefore not plain and ends up in hex form.
    if (data.empty() || data.back() != 0)
        return false;
    // The last byte is left out of the loop: it is the terminator, already checked above.
    for (size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] == 0 || data[i] == '\r' || data[i] == '\n')
            return false;
    }
    return true;
}

// Writes `bytes` after the prefix in `line`. The width is tested only after a comma, so a line
// ends in "\" only when another byte follows. A continuation line starts at width 2 and grows by 3
// for each byte: after 25 bytes it is 77, more than 76, and wraps. With no bytes the prefix alone
// is written.
void AppendHex(std::string& text, std::string line, const std::vector<BYTE>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    size_t width = CharacterCount(line);
    for (size_t i = 0; i < bytes.size(); ++i) {
        line += digits[bytes[i] >> 4];
        line += digits[bytes[i] & 0xF];
        width += 2;
        if (i + 1 < bytes.size()) {
            line += ',';
            ++width;
            if (width > WrapWidth) {
                text += line + "\\\n";
                line = "  ";
                width = 2;
            }
        }
    }
    text += line + "\n";
}

// Picks the form of one value: quoted text for a plain REG_SZ, dword for a REG_DWORD of exactly 4
// bytes, and hex for the rest. A REG_DWORD of another size thus becomes hex(4): and keeps its
// bytes, and so does a REG_SZ with inner zeros or line breaks, as hex(1):.
std::string ValueLine(const std::string& name, DWORD type, const std::vector<BYTE>& data)
{
    const std::string prefix = (name.empty() ? std::string("@") : EscapeQuoted(name)) + "=";
    if (type == REG_SZ && IsPlainString(data))
        return prefix + EscapeQuoted(std::string(data.begin(), data.end() - 1)) + "\n";
    if (type == REG_DWORD && data.size() == 4) {
        char number[16];
        // The data are little-endian: the bytes 10 00 00 00 give dword:00000010. The top byte is
        // made unsigned before the shift, so that it cannot run into the sign bit of an int.
        std::snprintf(number, sizeof number, "dword:%08x",
                      static_cast<unsigned>(data[0] | (data[1] << 8) | (data[2] << 16) |
                                            (static_cast<unsigned>(data[3]) << 24)));
        return prefix + number + "\n";
    }
    std::string head = prefix;
    std::vector<BYTE> bytes = data;
    if (type == REG_BINARY) {
        head += "hex:";
    } else {
        char kind[24];
        std::snprintf(kind, sizeof kind, "hex(%x):", static_cast<unsigned>(type));
        head += kind;
        // Version 5 files hold text data in UTF-16LE, so the stored code page bytes are widened
        // first: 41 00 is written as 41,00,00,00. Other types are written byte for byte.
        if (IsRegStringType(type)) {
            const std::string wide =
                Utf16LeFromAnsi(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
            bytes.assign(wide.begin(), wide.end());
        }
    }
    std::string text;
    AppendHex(text, head, bytes);
    return text;
}

// Walks a subtree depth first: Key opens a key and hands it to Contents, which writes the values
// and calls Key for each subkey. The text is appended to the caller's string, which must outlive
// the exporter.
class RegExporter {
public:
    explicit RegExporter(std::string& text) : m_text(text) {}

    // The handle is closed on success and failure alike. It stays open while the subtree below is
    // written, because the subkeys are opened relative to it, so one handle is held per level.
    LONG Key(HKEY parent, const std::string& subkey, const std::string& display)
    {
        HKEY key = nullptr;
        if (LONG s = RegOpenKeyEx(parent, subkey.c_str(), 0, KEY_READ, &key))
            return s;
        const LONG status = Contents(key, display);
        RegCloseKey(key);
        return status;
    }

private:
    // The first failing registry call ends the whole walk with its status; what was appended up to
    // then stays in the text.
    LONG Contents(HKEY key, const std::string& display)
    {
        m_text += "[" + Utf8FromAnsi(display) + "]\n";
        DWORD maxName = 0;
        DWORD maxData = 0;
        if (LONG s = RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                                     &maxData, nullptr, nullptr))
            return s;
        // The reported name length does not count the terminating zero, hence one more. The extra
        // data byte also keeps the buffer from being empty when no value has data.
        std::vector<char> name(static_cast<size_t>(maxName) + 1);
        std::vector<BYTE> data(static_cast<size_t>(maxData) + 1);
        for (DWORD i = 0;; ++i) {
            // Both lengths are input and output: the call replaces the capacity with the actual
            // length, so they are set again in each round.
            DWORD nameLength = static_cast<DWORD>(name.size());
            DWORD size = static_cast<DWORD>(data.size());
            DWORD type = 0;
            const LONG s = RegEnumValue(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &size);
            if (s == static_cast<LONG>(ERROR_NO_MORE_ITEMS))
                break;
            if (s != 0)
                return s;
            m_text += ValueLine(std::string(name.data(), nameLength), type,
                                std::vector<BYTE>(data.begin(), data.begin() + size));
        }
        m_text += "\n";
        // The names are all collected before the first subkey is entered, so this key's
        // enumeration is finished when the recursion starts.
        std::vector<std::string> subkeys;
        char subkey[REG_MAX_KEY_NAME + 1];
        for (DWORD i = 0;; ++i) {
            const LONG s = RegEnumKey(key, i, subkey, sizeof subkey);
            if (s == static_cast<LONG>(ERROR_NO_MORE_ITEMS))
                break;
            if (s != 0)
                return s;
            subkeys.push_back(subkey);
        }
        for (const std::string& child : subkeys) {
            if (LONG s = Key(key, child, display + "\\" + child))
                return s;
        }
        return 0;
    }

    std::string& m_text;
};

// The subkey path with every name as the registry keeps it.
LONG CanonicalPath(HKEY root, const std::string& subkey, std::string& canonical)
{
    canonical.clear();
    HKEY current = root;
    size_t start = 0;
    LONG status = 0;
    // Goes down one path part at a time: the subkeys of `current` are enumerated until one folds
    // to the same name, and the spelling found there is appended. So "software\classes" becomes
    // "SOFTWARE\Classes" if the keys were created that way.
    while (status == 0 && start < subkey.size()) {
        size_t end = subkey.find('\\', start);
        if (end == std::string::npos)
            end = subkey.size();
        const std::string part = subkey.substr(start, end - start);
        start = end + 1;
        // Empty parts, from a doubled or trailing backslash, are skipped.
        if (part.empty())
            continue;
        const std::string folded = RegFoldName(part);
        char name[REG_MAX_KEY_NAME + 1];
        std::string found;
        for (DWORD i = 0;; ++i) {
            status = RegEnumKey(current, i, name, sizeof name);
            // Running out of subkeys means that this part does not exist, and the caller should
            // see that as a missing key.
            if (status == static_cast<LONG>(ERROR_NO_MORE_ITEMS))
                status = static_cast<LONG>(ERROR_FILE_NOT_FOUND);
            if (status != 0)
                break;
            if (RegFoldName(name) == folded) {
                found = name;
                break;
            }
        }
        if (status != 0)
            break;
        HKEY next = nullptr;
        status = RegOpenKeyEx(current, found.c_str(), 0, KEY_READ, &next);
        // The key just left is closed, but never the root, which belongs to the caller. If the
        // open failed, `next` is null and the loop ends on the status.
        if (current != root)
            RegCloseKey(current);
        current = next;
        canonical += (canonical.empty() ? "" : "\\") + found;
    }
    if (current != root && current)
        RegCloseKey(current);
    return status;
}

}  // namespace

// Exports inside a transaction that is always ended without commit, as nothing is written. When it
// returns false, `text` may hold a partial export and `error` the reason.
bool ExportRegText(const std::string& keyPath, std::string& text, std::string& error)
{
    text = std::string(kRegEdit5Header) + "\n\n";
    // One transaction gives a consistent picture while other processes write.
    LONG status = RegBeginTransaction();
    if (status != 0) {
        error = "cannot use the registry: " + RegistryStatusText(status);
        return false;
    }
    RegExporter exporter(text);
    if (keyPath.empty()) {
        // The other predefined keys are left out: HKEY_CLASSES_ROOT would repeat a part of
        // HKEY_LOCAL_MACHINE.
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_USERS, HKEY_CURRENT_CONFIG}) {
            status = exporter.Key(root, "", RegistryRootName(root));
            if (status != 0)
                break;
        }
    } else {
        HKEY root = nullptr;
        std::string subkey;
        std::string canonical;
        if (!SplitRegistryKeyPath(keyPath, root, subkey)) {
            RegEndTransaction(FALSE);
            error = "unknown root key in \"" + Utf8FromAnsi(keyPath) + "\"";
            return false;
        }
        status = CanonicalPath(root, subkey, canonical);
        if (status == 0) {
            status = exporter.Key(root, canonical,
                                  std::string(RegistryRootName(root)) + (canonical.empty() ? "" : "\\") + canonical);
        }
    }
    // The reason is fetched before the transaction ends, since ending it can leave a message of
    // its own in the store.
    const std::string failure = status != 0 ? RegistryStatusText(status) : std::string();
    RegEndTransaction(FALSE);
    if (status != 0) {
        error = (keyPath.empty() ? std::string("registry") : Utf8FromAnsi(keyPath)) + ": " + failure;
        return false;
    }
    return true;
}

// Expects lines ending in a bare "\n" and puts the carriage return in itself: "a\n" becomes FF FE
// 61 00 0D 00 0A 00.
std::string EncodeRegFile(std::string_view utf8Text)
{
    std::u32string text;
    size_t failed = 0;
    // Text that is not valid UTF-8 is not refused: each byte is taken as the character of the same
    // number.
    if (!DecodeUtf8(utf8Text, text, failed)) {
        text.clear();
        for (char c : utf8Text)
            text += static_cast<unsigned char>(c);
    }
    std::string out = "\xFF\xFE";
    for (char32_t u : text) {
        if (u == '\n')
            AppendUtf16Le(out, '\r');
        AppendUtf16Le(out, u);
    }
    return out;
}

}  // namespace win
