// Registry files: the text formats of the registry editor, read into a document or straight into the registry.
#include "platform/win/RegFile.h"

#include <cstdio>
#include <cstring>

#include "platform/win/CodePage.h"
#include "platform/win/RegistryPath.h"
#include "platform/win/StatusText.h"

namespace win {

namespace {

// Only space and tab count. A line end or a no-break space is left in place and makes the text
// around it fail to match.
bool IsBlank(char32_t c)
{
    return c == ' ' || c == '\t';
}

// The result is a view into the caller's text, so it is valid only while that text exists
// unchanged.
std::u32string_view TrimBlanks(std::u32string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Gives -1 for a character that is no hex digit. Callers test for that before they use the value
// in arithmetic.
int HexDigit(char32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Only `text` is folded to lower case, so `prefix` must be given in lower case: "DWORD:1" matches
// "dword:", but a prefix "DWORD:" would match nothing.
bool StartsWithNoCase(std::u32string_view text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char32_t c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = c - 'A' + 'a';
        if (c != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

std::string LineError(int line, const std::string& reason)
{
    return "line " + std::to_string(line) + ": " + reason;
}

// The lines of a file, decoded one at a time, so that a large file is never held whole as code
// points. Empty lines at the end of the file are not lines of it.
class RegLineSource {
public:
    enum class Encoding { Utf16, Utf8, Ansi };

    RegLineSource(std::string_view body, Encoding encoding) : m_body(body), m_encoding(encoding)
    {
        const size_t unit = encoding == Encoding::Utf16 ? 2 : 1;
        // A UTF-16 body is cut to whole two-byte units, so that UnitAt can read the byte after
        // `at` for each position below m_end.
        m_end = body.size() - body.size() % unit;
        // Drops every CR and LF unit at the end. The ANSI body "a\r\n\r\n" of 5 bytes gets m_end =
        // 1 and yields the single line "a"; a body of nothing but line ends yields no line at all.
        while (m_end >= unit && IsLineEnd(m_end - unit))
            m_end -= unit;
        m_more = m_end > 0;
    }

    // The next line without its line end (and one CR before it); false at the end of the file
    // or when a line's bytes are not of the file's encoding (Failed() is then true).
    bool Next(std::u32string& line)
    {
        line.clear();
        if (!m_more)
            return false;
        const size_t unit = m_encoding == Encoding::Utf16 ? 2 : 1;
        size_t stop = m_pos;
        // Steps by whole units, so a byte 0A that is half of another UTF-16 character is not taken
        // for a line end: the bytes 41 0A are the unit 0x0A41, not a newline.
        while (stop < m_end && !IsNewline(stop))
            stop += unit;
        const std::string_view bytes = m_body.substr(m_pos, stop - m_pos);
        // A newline found here means that more text follows, because the constructor has cut off
        // the line ends at the end of the body.
        m_more = stop < m_end;
        // After the last line this may lie beyond m_end. That does no harm, since m_more is then
        // false and Next returns before it uses m_pos.
        m_pos = stop + unit;
        // Counted before decoding, so that Failure names the line whose bytes are wrong.
        ++m_line;
        size_t failed = 0;
        switch (m_encoding) {
        case Encoding::Utf16:
            if (!DecodeUtf16Le(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), line, failed))
                return Failure("not valid UTF-16");
            break;
        case Encoding::Utf8:
            if (!DecodeUtf8(bytes, line, failed))
                return Failure("not valid UTF-8");
            break;
        // One byte gives one code point, and this case has no failure path.
        case Encoding::Ansi:
            line.reserve(bytes.size());
            for (char c : bytes)
                line += CodePointOfAnsi(static_cast<unsigned char>(c));
            break;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }

    // Number of the line Next gave last (1 for the first).
    int Line() const { return m_line; }
    bool Failed() const { return !m_failure.empty(); }
    const std::string& Failure() const { return m_failure; }

private:
    char32_t UnitAt(size_t at) const
    {
        // Little-endian: the low byte comes first. The shift binds tighter than the "or", so the
        // bytes 0A 00 give 0x000A.
        const unsigned char low = static_cast<unsigned char>(m_body[at]);
        return m_encoding == Encoding::Utf16 ? low | static_cast<char32_t>(static_cast<unsigned char>(m_body[at + 1])) << 8
                                             : low;
    }
    bool IsNewline(size_t at) const { return UnitAt(at) == '\n'; }
    bool IsLineEnd(size_t at) const { return UnitAt(at) == '\n' || UnitAt(at) == '\r'; }
    // Ends the source as well: with m_more false, later calls of Next return false and Failed()
    // stays true.
    bool Failure(const std::string& reason)
    {
        m_failure = LineError(m_line, reason);
        m_more = false;
        return false;
    }

    // A view, not a copy: the bytes of the file must outlive the source.
    std::string_view m_body;
    Encoding m_encoding;
    size_t m_end = 0;
    size_t m_pos = 0;
    bool m_more = false;
    int m_line = 0;
    std::string m_failure;
};

// What the parser gives for each key line and each value line, in file order; false (with the
// error set) stops the parse.
class RegFileSink {
public:
    virtual ~RegFileSink() = default;
    // The parser calls Value only after a successful Key, and with that same key; a key marked
    // `remove` gets no Value calls.
    virtual bool Key(const RegFileKey& key, std::string& error) = 0;
    virtual bool Value(const RegFileKey& key, const RegFileValue& value, std::string& error) = 0;
};

// Parses the lines of one file, handing each key and value to a sink as soon as it is read.
class RegFileParser {
public:
    RegFileParser(RegLineSource& source, RegFileSink& sink, std::string& error)
        : m_source(source), m_sink(sink), m_error(error)
    {
    }

    // Reads the header, then one line after another until the end or the first error. The sink has
    // by then received everything before the bad line, so a caller that needs all or nothing must
    // undo it itself, as InTransaction does.
    bool Parse()
    {
        std::u32string text;
        // Next returns false both for a file without lines and for bytes it cannot decode;
        // Failed() tells the two apart.
        if (!m_source.Next(text)) {
            if (m_source.Failed())
                return SourceFailure();
            return Fail(1, "empty file (expected \"REGEDIT4\" or \"" + std::string(kRegEdit5Header) + "\")");
        }
        const std::u32string_view header = TrimBlanks(text);
        // Blanks around the header are ignored, but its letters must match exactly, case included.
        if (header == U"REGEDIT4") {
            m_format = RegFileFormat::Regedit4;
        } else if (header == U"Windows Registry Editor Version 5.00") {
            m_format = RegFileFormat::Version5;
        } else {
            return Fail(1, "not a registry file (expected \"REGEDIT4\" or \"" + std::string(kRegEdit5Header) + "\")");
        }
        while (m_source.Next(text)) {
            // A view into `text`, which must stay unchanged while the line is parsed.
            // JoinContinuations therefore reads further lines into a string of its own.
            const std::u32string_view line = TrimBlanks(text);
            // A semicolon starts a comment only as the first character after blanks; behind a key
            // or a value it is an error.
            if (line.empty() || line.front() == ';')
                continue;
            const bool ok = line.front() == '[' ? ParseKey(line) : ParseValue(line);
            if (!ok)
                return false;
        }
        return m_source.Failed() ? SourceFailure() : true;
    }

    RegFileFormat Format() const { return m_format; }

private:
    int LineNumber() const { return m_source.Line(); }

    bool SourceFailure()
    {
        m_error = m_source.Failure();
        return false;
    }

    bool Fail(int line, const std::string& reason)
    {
        m_error = LineError(line, reason);
        return false;
    }

    // Converts to the registry's code page and stops at the first character that has no place
    // there, naming it in the message: a Cyrillic Zhe is reported as U+0416. Nothing is replaced
    // by a question mark, so an import does not change text silently.
    bool ToAnsi(std::u32string_view text, std::string& out, int line)
    {
        out.clear();
        for (char32_t u : text) {
            char c = 0;
            if (!AnsiOfCodePoint(u, c)) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u));
                return Fail(line, std::string("character ") + code +
                                      " cannot be kept in the registry's code page (Windows-1252)");
            }
            out += c;
        }
        return true;
    }

    bool ParseKey(std::u32string_view line)
    {
        // The last bracket closes the key, so a name may itself contain one:
        // "[HKEY_CURRENT_USER\a]b]" gives the path "HKEY_CURRENT_USER\a]b".
        const size_t close = line.rfind(']');
        if (close == std::u32string_view::npos)
            return Fail(LineNumber(), "key line without \"]\"");
        if (!TrimBlanks(line.substr(close + 1)).empty())
            return Fail(LineNumber(), "text after the key's \"]\"");
        // The line starts with "[", so `close` is at least 1 and the length cannot wrap below
        // zero.
        std::u32string_view path = line.substr(1, close - 1);
        RegFileKey key;
        key.line = LineNumber();
        // "[-PATH]" asks for the key to be deleted; the minus must follow the bracket directly.
        if (!path.empty() && path.front() == '-') {
            key.remove = true;
            path.remove_prefix(1);
        }
        if (!ToAnsi(path, key.path, key.line))
            return false;
        // The registry's functions take names as C strings: a NUL would cut the name silently.
        if (key.path.find('\0') != std::string::npos)
            return Fail(LineNumber(), "key name with a NUL character");
        // Split here only to check the path, so that a bad root is reported with its line whatever
        // the sink does. The root handle is not kept, and RegistrySink splits the path again.
        HKEY root = nullptr;
        std::string subkey;
        if (!SplitRegistryKeyPath(key.path, root, subkey))
            return Fail(LineNumber(), "unknown root key in \"" + Utf8FromAnsi(key.path) + "\"");
        size_t start = 0;
        // Checks each component by itself. For "a\bc" the ranges are 0 to 1 and 2 to 4, then
        // `start` is 5 and the loop ends; an empty subkey passes once with length 0.
        while (start <= subkey.size()) {
            size_t end = subkey.find('\\', start);
            if (end == std::string::npos)
                end = subkey.size();
            if (end - start > REG_MAX_KEY_NAME)
                return Fail(LineNumber(), "key name longer than 255 characters");
            start = end + 1;
        }
        m_haveKey = true;
        // Stored before the sink sees it, because the value lines that follow are checked against
        // m_key and handed on with it.
        m_key = std::move(key);
        return m_sink.Key(m_key, m_error);
    }

    // A quoted text with the escapes \\ and \"; `at` moves behind the closing quote.
    bool ParseQuoted(std::u32string_view line, size_t& at, std::u32string& text)
    {
        // Precondition: `at` stands on the opening quote and `text` is empty, since characters are
        // appended to it. For the six characters "a\"b" with their quotes, `text` becomes a"b and
        // `at` ends at 6.
        ++at;  // the opening quote
        for (; at < line.size(); ++at) {
            const char32_t c = line[at];
            if (c == '"') {
                ++at;
                return true;
            }
            if (c == '\\') {
                // Other escapes such as \n are refused rather than kept literally, and so is a
                // backslash that ends the line.
                if (at + 1 >= line.size() || (line[at + 1] != '\\' && line[at + 1] != '"'))
                    return Fail(LineNumber(), "unknown escape in a quoted text (only \\\\ and \\\" are known)");
                ++at;
            }
            text += line[at];
        }
        // The loop sees one line only, so a quoted text cannot run over a line end.
        return Fail(LineNumber(), "quoted text without its closing quote");
    }

    bool ParseHexBytes(std::u32string_view list, std::vector<BYTE>& bytes, int line)
    {
        list = TrimBlanks(list);
        // "hex:" with nothing behind it is valid and gives a value of zero bytes.
        if (list.empty())
            return true;
        size_t at = 0;
        for (;;) {
            while (at < list.size() && IsBlank(list[at]))
                ++at;
            int value = 0;
            int digits = 0;
            // Up to three digits are read although two are allowed: the third shows that the byte
            // is too long, as in "1ff", and the limit keeps `value` small. One digit is enough, so
            // "a" gives 0A.
            while (at < list.size() && HexDigit(list[at]) >= 0 && digits < 3) {
                value = value * 16 + HexDigit(list[at]);
                ++digits;
                ++at;
            }
            // Having no digit is an error too, which catches two commas in a row and a comma at
            // the end of the list.
            if (digits == 0 || digits > 2)
                return Fail(line, "hex data must be bytes of two hex digits separated by commas");
            bytes.push_back(static_cast<BYTE>(value));
            while (at < list.size() && IsBlank(list[at]))
                ++at;
            if (at == list.size())
                return true;
            if (list[at] != ',')
                return Fail(line, "hex data must be bytes of two hex digits separated by commas");
            ++at;
        }
    }

    // Joins the continuation lines of hex data that end in a backslash.
    bool JoinContinuations(std::u32string& data)
    {
        // Goes on until a piece does not end in a backslash. "hex:01,02,\" followed by "  03"
        // becomes "hex:01,02,03". The lines taken here do not pass through Parse, so comments
        // among them are not skipped.
        for (;;) {
            std::u32string_view trimmed = TrimBlanks(data);
            if (trimmed.empty() || trimmed.back() != '\\')
                return true;
            trimmed.remove_suffix(1);
            // Has to be a copy, because `trimmed` points into `data`, which is replaced below.
            std::u32string joined(trimmed);
            std::u32string next;
            if (!m_source.Next(next))
                return m_source.Failed() ? SourceFailure() : Fail(LineNumber(), "continuation backslash on the last line");
            joined += TrimBlanks(next);
            data = std::move(joined);
        }
    }

    bool ParseValue(std::u32string_view line)
    {
        if (!m_haveKey)
            return Fail(LineNumber(), "value line before the first key");
        // RegistrySink has no open key after a deletion, so a value here would have nothing to be
        // written to.
        if (m_key.remove)
            return Fail(LineNumber(), "value line below a key that is deleted");
        RegFileValue value;
        // Kept now because JoinContinuations moves the source on: hex errors found after it use
        // this number and so point to the line where the value starts.
        value.line = LineNumber();
        size_t at = 0;
        // For "@" the name stays empty, which is how the registry functions address a key's
        // default value.
        if (line.front() == '@') {
            at = 1;
        } else if (line.front() == '"') {
            std::u32string name;
            if (!ParseQuoted(line, at, name) || !ToAnsi(name, value.name, value.line))
                return false;
            if (value.name.find('\0') != std::string::npos)
                return Fail(LineNumber(), "value name with a NUL character");
            if (value.name.empty())
                return Fail(LineNumber(), "empty value name (the default value is written @)");
            if (value.name.size() > REG_MAX_VALUE_NAME)
                return Fail(LineNumber(), "value name longer than 16383 characters");
        } else {
            return Fail(LineNumber(), "neither a key, a value nor a comment");
        }
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        if (at >= line.size() || line[at] != '=')
            return Fail(LineNumber(), "\"=\" expected after the value name");
        // A string of its own, since JoinContinuations rewrites it when hex data goes on over
        // several lines.
        std::u32string data(TrimBlanks(line.substr(at + 1)));
        if (data == U"-") {
            value.remove = true;
        } else if (!data.empty() && data.front() == '"') {
            // ParseQuoted starts at index 0, the opening quote of `data`, and leaves `end` behind
            // the closing one for the check that follows.
            size_t end = 0;
            std::u32string text;
            if (!ParseQuoted(data, end, text))
                return false;
            if (!TrimBlanks(std::u32string_view(data).substr(end)).empty())
                return Fail(LineNumber(), "text after the closing quote");
            std::string ansi;
            if (!ToAnsi(text, ansi, value.line))
                return false;
            value.type = REG_SZ;
            value.data.assign(ansi.begin(), ansi.end());
            // The terminating NUL belongs to the stored data: "ab" is kept as the three bytes 61
            // 62 00.
            value.data.push_back(0);
        } else if (StartsWithNoCase(data, "dword:")) {
            const std::u32string_view digits = TrimBlanks(std::u32string_view(data).substr(6));
            // Eight hex digits are 32 bits, so `number` below cannot overflow.
            if (digits.empty() || digits.size() > 8)
                return Fail(LineNumber(), "dword: needs one to eight hex digits");
            DWORD number = 0;
            for (char32_t c : digits) {
                if (HexDigit(c) < 0)
                    return Fail(LineNumber(), "dword: needs one to eight hex digits");
                number = number * 16 + static_cast<DWORD>(HexDigit(c));
            }
            value.type = REG_DWORD;
            // Stored with the lowest byte first: dword:1a becomes 1A 00 00 00.
            for (int i = 0; i < 4; ++i)
                value.data.push_back(static_cast<BYTE>(number >> (8 * i)));
        } else if (StartsWithNoCase(data, "hex")) {
            // The lines must be joined before the type and the colon are looked at, since
            // everything below works on the complete data.
            if (!JoinContinuations(data))
                return false;
            size_t pos = 3;
            value.type = REG_BINARY;
            if (pos < data.size() && data[pos] == '(') {
                const size_t close = data.find(')', pos);
                // The type between the brackets has close - pos - 1 digits. In "hex(2):" `pos` is
                // 3 and `close` is 5, so there is one digit; none or more than eight are refused.
                if (close == std::u32string::npos || close == pos + 1 || close - pos - 1 > 8)
                    return Fail(value.line, "hex(N): needs a type of one to eight hex digits");
                DWORD type = 0;
                for (size_t i = pos + 1; i < close; ++i) {
                    if (HexDigit(data[i]) < 0)
                        return Fail(value.line, "hex(N): needs a type of one to eight hex digits");
                    type = type * 16 + static_cast<DWORD>(HexDigit(data[i]));
                }
                value.type = type;
                pos = close + 1;
            }
            if (pos >= data.size() || data[pos] != ':')
                return Fail(value.line, "\":\" expected after hex");
            if (!ParseHexBytes(std::u32string_view(data).substr(pos + 1), value.data, value.line))
                return false;
            // A REGEDIT4 file gives these strings in single bytes already, so its data stay as
            // they are. Types other than strings are raw bytes in both formats.
            if (m_format == RegFileFormat::Version5 && IsRegStringType(value.type) &&
                !StringFromUtf16(value, value.line))
                return false;
        } else {
            return Fail(LineNumber(), "unknown value data (expected \"text\", dword:, hex: or hex(N):)");
        }
        return m_sink.Value(m_key, value, m_error);
    }

    // Version 5 files give the string types as UTF-16LE; the registry keeps them in its code page.
    bool StringFromUtf16(RegFileValue& value, int line)
    {
        // Replaces the data in place, terminators included: 61 00 00 00 becomes 61 00. Half a code
        // unit at the end is refused before decoding.
        if (value.data.size() % 2 != 0)
            return Fail(line, "string data in hex must be UTF-16 (an even number of bytes)");
        std::u32string text;
        size_t failed = 0;
        if (!DecodeUtf16Le(value.data.data(), value.data.size(), text, failed))
            return Fail(line, "string data in hex are not valid UTF-16");
        std::string ansi;
        if (!ToAnsi(text, ansi, line))
            return false;
        value.data.assign(ansi.begin(), ansi.end());
        return true;
    }

    RegLineSource& m_source;
    RegFileSink& m_sink;
    std::string& m_error;
    // Also the value that Format() gives when parsing fails before the header is recognised.
    RegFileFormat m_format = RegFileFormat::Version5;
    bool m_haveKey = false;
    RegFileKey m_key;  // the key of the section being read, without its values
};

// Collects the file into a document.
class DocumentSink : public RegFileSink {
public:
    explicit DocumentSink(RegFileDocument& document) : m_document(document) {}
    bool Key(const RegFileKey& key, std::string&) override
    {
        m_document.keys.push_back(key);
        return true;
    }
    bool Value(const RegFileKey&, const RegFileValue& value, std::string&) override
    {
        // Relies on an earlier Key call, for back() of an empty list is undefined. The parser
        // ensures this by refusing values before the first key.
        m_document.keys.back().values.push_back(value);
        return true;
    }

private:
    RegFileDocument& m_document;
};

// Writes keys and values into the registry as they come, within the caller's transaction.
class RegistrySink : public RegFileSink {
public:
    ~RegistrySink() override { CloseKey(); }
    bool Key(const RegFileKey& key, std::string& error) override;
    bool Value(const RegFileKey& key, const RegFileValue& value, std::string& error) override;

private:
    // Resets the handle, so that it can be called repeatedly: before each key and once more from
    // the destructor.
    void CloseKey()
    {
        if (m_handle != nullptr)
            RegCloseKey(m_handle);
        m_handle = nullptr;
    }
    // The open key of the current section, owned by the sink. It is null before the first key and
    // after a deletion, when Value must not be called.
    HKEY m_handle = nullptr;
};

// The file's encoding by its byte-order mark; false with `error` for one that is not read.
bool OpenLines(std::string_view bytes, std::string_view& body, RegLineSource::Encoding& encoding, std::string& error)
{
    const auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // The body starts behind the mark, and an odd byte count is refused here, before the line
    // source would cut off the last byte.
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        body = bytes.substr(2);
        encoding = RegLineSource::Encoding::Utf16;
        if (body.size() % 2 != 0) {
            int line = 1;
            // Counts the complete newline units 0A 00, so that the error names the line in which
            // the single byte is left over.
            for (size_t i = 0; i + 1 < body.size(); i += 2)
                line += body[i] == '\n' && body[i + 1] == '\0';
            error = LineError(line, "odd number of bytes in a UTF-16 file");
            return false;
        }
        return true;
    }
    if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        error = LineError(1, "UTF-16 big-endian files are not read (save it as UTF-16LE)");
        return false;
    }
    // UTF-8 is recognised by its mark alone; a file without a mark falls through to the ANSI
    // reading below.
    if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        body = bytes.substr(3);
        encoding = RegLineSource::Encoding::Utf8;
        return true;
    }
    body = bytes;
    encoding = RegLineSource::Encoding::Ansi;
    return true;
}

bool ParseInto(std::string_view bytes, RegFileSink& sink, RegFileFormat* format, std::string& error)
{
    std::string_view body;
    RegLineSource::Encoding encoding = RegLineSource::Encoding::Ansi;
    if (!OpenLines(bytes, body, encoding, error))
        return false;
    RegLineSource source(body, encoding);
    RegFileParser parser(source, sink, error);
    const bool ok = parser.Parse();
    // Written even when parsing failed, but left untouched when OpenLines refuses the file.
    // ImportRegFile passes null because it has no use for the format.
    if (format != nullptr)
        *format = parser.Format();
    return ok;
}

bool RegistrySink::Key(const RegFileKey& key, std::string& error)
{
    // One handle serves one section at a time; without this the previous key would stay open when
    // m_handle is overwritten.
    CloseKey();
    HKEY root = nullptr;
    std::string subkey;
    if (!SplitRegistryKeyPath(key.path, root, subkey)) {
        error = LineError(key.line, "unknown root key");
        return false;
    }
    if (key.remove) {
        // A subkey that is empty or made of backslashes alone means the root itself, and deleting
        // its tree would empty the whole branch.
        if (subkey.find_first_not_of('\\') == std::string::npos) {
            error = LineError(key.line, "a root key cannot be deleted");
            return false;
        }
        const LONG status = RegDeleteTree(root, subkey.c_str());
        // A key that does not exist is already in the wanted state, so deleting it counts as
        // success and the same file can be imported twice.
        if (status != 0 && status != static_cast<LONG>(ERROR_FILE_NOT_FOUND)) {
            error = LineError(key.line, "cannot delete " + Utf8FromAnsi(key.path) + ": " + RegistryStatusText(status));
            return false;
        }
        return true;
    }
    const LONG status = RegCreateKeyEx(root, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_handle, nullptr);
    if (status != 0) {
        // Makes sure that CloseKey does not close a handle the failed call may have left behind.
        m_handle = nullptr;
        error = LineError(key.line, "cannot create " + Utf8FromAnsi(key.path) + ": " + RegistryStatusText(status));
        return false;
    }
    return true;
}

bool RegistrySink::Value(const RegFileKey&, const RegFileValue& value, std::string& error)
{
    LONG status = 0;
    if (value.remove) {
        status = RegDeleteValue(m_handle, value.name.c_str());
        // As with keys, deleting a value that is not there is no error.
        if (status == static_cast<LONG>(ERROR_FILE_NOT_FOUND))
            status = 0;
    } else {
        status = RegSetValueEx(m_handle, value.name.c_str(), 0, value.type, value.data.data(),
                               static_cast<DWORD>(value.data.size()));
    }
    if (status != 0) {
        error = LineError(value.line, "cannot write value \"" + Utf8FromAnsi(value.name) + "\": " + RegistryStatusText(status));
        return false;
    }
    return true;
}

// Runs `write` in one registry transaction, committed only when it succeeds.
template <typename Write>
bool InTransaction(std::string& error, Write write)
{
    LONG status = RegBeginTransaction();
    if (status != 0) {
        error = "cannot use the registry: " + RegistryStatusText(status);
        return false;
    }
    bool ok = write();
    // Called on both paths, because the transaction must end either way; FALSE discards what was
    // written.
    status = RegEndTransaction(ok ? TRUE : FALSE);
    // The end status counts only after a successful write. After a failed one, `error` already
    // tells the cause and must not be overwritten.
    if (ok && status != 0) {
        error = "cannot commit to the registry: " + RegistryStatusText(status);
        ok = false;
    }
    return ok;
}

}  // namespace

std::string RegistryStatusText(LONG status)
{
    std::string text = StatusText(status);
    // Adds the registry store's own message in brackets when there is one, as further detail to
    // the general status text.
    const std::string store = RegStoreMessage();
    if (!store.empty())
        text += " (" + store + ")";
    return text;
}

bool ParseRegFile(std::string_view bytes, RegFileDocument& document, std::string& error)
{
    // Earlier contents are dropped first. After a failure the document holds what was read before
    // the bad line, so callers must heed the result.
    document = RegFileDocument();
    DocumentSink sink(document);
    return ParseInto(bytes, sink, &document.format, error);
}

bool ApplyRegFile(const RegFileDocument& document, std::string& error)
{
    return InTransaction(error, [&]() {
        // Local to the lambda, so its destructor closes the last key before InTransaction ends the
        // transaction.
        RegistrySink sink;
        // File order matters: a deletion of a key followed by a section of the same key leaves it
        // with the new values alone.
        for (const RegFileKey& key : document.keys) {
            if (!sink.Key(key, error))
                return false;
            for (const RegFileValue& value : key.values) {
                if (!sink.Value(key, value, error))
                    return false;
            }
        }
        return true;
    });
}

bool ImportRegFile(std::string_view bytes, std::string& error)
{
    // Parses and writes in one pass without building a document. An error on a late line makes the
    // lambda return false, and the keys and values already written are discarded with the
    // transaction.
    return InTransaction(error, [&]() {
        RegistrySink sink;
        return ParseInto(bytes, sink, nullptr, error);
    });
}

}  // namespace win
