// The answer file of the scripted backend: a small line-oriented format (docs/answer-file.md).
#include "platform/ui/script/AnswerFile.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

#include "platform/ui/seam/UiHost.h"
#include "platform/win/CodePage.h"
#include "platform/win/Machine.h"
#include "platform/win/WinUserTypes.h"

namespace {

// The words of one line: bare words and "quoted texts" (with \" \\ \n \r \t \xHH escapes).
struct Token {
    // In a quoted token each \xHH byte is preceded by the mark '\x01', so the text must pass
    // through AnsiText before use. A bare word is kept as read.
    std::string text;
    // Keeps texts apart from keywords: "box" in quotes is a text and never starts a box answer.
    bool quoted = false;
};

// Appends to `tokens`, which must come in empty, because the comment test takes an empty list for
// the start of the line. On failure `error` holds the reason without a line number;
// ParseAnswerFile adds that.
bool Tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error)
{
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A CR counts as a blank, so files with CR LF line ends parse like those with LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A comment: "#" first on the line, or "#" standing alone as a word ("#2" is an index).
        if (c == '#' && (tokens.empty() || i + 1 >= line.size() || line[i + 1] == ' ' || line[i + 1] == '\t' ||
                         line[i + 1] == '\r'))
            break;
        Token token;
        if (c == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    if (i >= line.size()) {
                        error = "a backslash ends the line";
                        return false;
                    }
                    const char e = line[i++];
                    switch (e) {
                    case 'n': d = '\n'; break;
                    case 'r': d = '\r'; break;
                    case 't': d = '\t'; break;
                    case '\\': d = '\\'; break;
                    case '"': d = '"'; break;
                    case 'x': {
                        // Both digits must lie within the line; the length is tested first so that
                        // neither index runs past the end.
                        if (i + 2 > line.size() || !std::isxdigit(static_cast<unsigned char>(line[i])) ||
                            !std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
                            error = "\\x needs two hexadecimal digits";
                            return false;
                        }
                        d = static_cast<char>(std::strtol(line.substr(i, 2).c_str(), nullptr, 16));
                        i += 2;
                        // The mark goes in here and the byte itself after the switch: \xE4 is
                        // stored as the two bytes 01 E4.
                        token.text += '\x01';  // a raw byte: marked, converted below
                        break;
                    }
                    default:
                        error = std::string("unknown escape \\") + e;
                        return false;
                    }
                }
                token.text += d;
            }
            // An empty quoted text does reach the list, as a token with no characters, so a
            // control can be set to nothing.
            if (!closed) {
                error = "a quoted text is not closed";
                return false;
            }
        } else {
            // A quote also ends a bare word: ab"cd" gives the word ab and then the text cd, with
            // no blank needed between them.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"')
                token.text += line[i++];
        }
        tokens.push_back(token);
    }
    return true;
}

// A quoted text of the file: UTF-8 to Windows-1252, except the \xHH bytes, which are taken as they are.
std::string AnsiText(const std::string& text)
{
    std::string out;
    // UTF-8 gathered since the last raw byte. It is converted as a run, since one character may
    // take several bytes.
    std::string run;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x01' && i + 1 < text.size()) {
            out += win::AnsiFromUtf8(run);
            run.clear();
            // Steps over the mark and takes the next byte unconverted. For a, 01, E4, b the result
            // is a, the byte E4, then b.
            out += text[++i];
        } else {
            run += text[i];
        }
    }
    return out + win::AnsiFromUtf8(run);
}

// Accepts plain digits only, so a result is never negative. On failure `value` is left as it was,
// which lets callers keep a default.
bool ParseNumber(const std::string& text, int& value)
{
    // Nine digits at most: 999999999 still fits in a 32-bit int, so atoi cannot overflow.
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    value = std::atoi(text.c_str());
    return true;
}

// Names must match exactly, in capitals. 0 can stand for "unknown" because no button in the table
// has that id.
int ButtonId(const std::string& name)
{
    static const struct {
        const char* name;
        int id;
    } names[] = {{"OK", IDOK},       {"CANCEL", IDCANCEL}, {"ABORT", IDABORT}, {"RETRY", IDRETRY},
                 {"IGNORE", IDIGNORE}, {"YES", IDYES},       {"NO", IDNO}};
    for (const auto& n : names) {
        if (name == n.name)
            return n.id;
    }
    return 0;
}

// A control: a number, or a button name for the ids 1 to 7.
bool ParseControl(const std::string& text, int& id)
{
    // Digits win and are taken as they are, 0 included; only other words are looked up as names.
    // When both fail, `id` is left at 0.
    if (ParseNumber(text, id))
        return true;
    id = ButtonId(text);
    return id != 0;
}

}  // namespace

// The reverse of ButtonId, so a button added to one must be added to the other. An id outside the
// list gives "?" rather than null.
const char* ButtonName(int id)
{
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "CANCEL";
    case IDABORT: return "ABORT";
    case IDRETRY: return "RETRY";
    case IDIGNORE: return "IGNORE";
    case IDYES: return "YES";
    case IDNO: return "NO";
    default: return "?";
    }
}

// Handles one line at a time: split into tokens, read from left to right into an Answer, appended
// in file order. The result is all or nothing, as the first bad line empties `answers` and ends
// the parse.
bool ParseAnswerFile(const std::string& content, std::vector<Answer>& answers, std::string& error)
{
    answers.clear();
    size_t start = 0;
    int lineNumber = 0;
    // "<=" lets a last line without LF through. After a final LF it yields one more, empty line,
    // which has no tokens and is skipped.
    while (start <= content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        const std::string line = content.substr(start, end - start);
        ++lineNumber;
        start = end + 1;

        std::vector<Token> t;
        std::string why;
        // Returns false so that an error exit can be a single `return fail(...)`; the line number
        // is added here for each message.
        auto fail = [&](const std::string& message) {
            error = "answer file line " + std::to_string(lineNumber) + ": " + message;
            answers.clear();
            return false;
        };
        if (!Tokenize(line, t, why))
            return fail(why);
        if (t.empty())
            continue;
        Answer a;
        a.line = lineNumber;
        a.source = line;
        while (!a.source.empty() && (a.source.back() == '\r' || a.source.back() == ' '))
            a.source.pop_back();
        // The next token not yet used; each optional part below moves it on only when that part is
        // present.
        size_t i = 1;
        auto word = [&](size_t at) -> const Token* { return at < t.size() ? &t[at] : nullptr; };
        // False past the end as well, so a true result also permits reading t[at].
        auto bare = [&](size_t at) { return at < t.size() && !t[at].quoted; };

        if (t[0].text == "box" && !t[0].quoted) {
            a.target = Answer::Target::Box;
            a.action = Answer::Action::Press;
            // Texts may come in any order before the button, and a repeated one replaces the
            // earlier. box "Save?" caption "Editor" YES sets boxText to Save?, boxCaption to
            // Editor, and stops at YES.
            while (i < t.size()) {
                if (t[i].quoted) {
                    a.boxText = AnsiText(t[i].text);
                    ++i;
                } else if ((t[i].text == "text" || t[i].text == "caption") && word(i + 1) && t[i + 1].quoted) {
                    (t[i].text == "text" ? a.boxText : a.boxCaption) = AnsiText(t[i + 1].text);
                    i += 2;
                } else {
                    break;
                }
            }
            if (!bare(i))
                return fail("a box answer ends with the button to press (OK, CANCEL, ABORT, RETRY, IGNORE, YES, NO)");
            a.button = ButtonId(t[i].text);
            if (a.button == 0)
                return fail("unknown button '" + t[i].text + "' (OK, CANCEL, ABORT, RETRY, IGNORE, YES, NO)");
            if (i + 1 != t.size())
                return fail("unexpected '" + t[i + 1].text + "' after the button");
            answers.push_back(a);
            continue;
        }
        if (t[0].text != "dialog" || t[0].quoted)
            return fail("a line starts with 'dialog' or 'box', not '" + t[0].text + "'");
        if (!bare(1) || !ParseNumber(t[1].text, a.dialogId))
            return fail("'dialog' is followed by the template id (a number)");
        i = 2;
        // dialog 101 after 3 1005 click OK waits for three updates with control 1005. The control
        // number is optional and cannot be confused with an action, since no action is a number.
        if (bare(i) && t[i].text == "after") {
            if (!bare(i + 1) || !ParseNumber(t[i + 1].text, a.afterUpdates) || a.afterUpdates < 1)
                return fail("'after' is followed by the number of status updates (1 or more)");
            i += 2;
            int control = 0;
            if (bare(i) && ParseNumber(t[i].text, control)) {
                a.afterControl = control;
                ++i;
            }
        }
        // Tested after "after", so the order is fixed: an "after" that follows "when" is read as
        // the action and refused.
        if (bare(i) && t[i].text == "when") {
            if (!bare(i + 1) || !ParseNumber(t[i + 1].text, a.whenDialog))
                return fail("'when' is followed by the template id of the dialog to wait for");
            i += 2;
        }
        if (!bare(i))
            return fail("an action is missing (set, select, dblclick, check, click, focus, key, alt, enter, escape, close)");
        const std::string action = t[i].text;
        ++i;
        // Where the line must end. It stays here for enter, escape and close, which take no
        // arguments; the other actions move it past theirs, and the check after the chain refuses
        // anything left over.
        size_t expectEnd = i;
        if (action == "set") {
            a.action = Answer::Action::Set;
            if (!bare(i) || !ParseNumber(t[i].text, a.control) || !word(i + 1) || !t[i + 1].quoted)
                return fail("set CONTROL \"TEXT\"");
            a.text = AnsiText(t[i + 1].text);
            expectEnd = i + 2;
        } else if (action == "select" || action == "dblclick") {
            a.action = action == "select" ? Answer::Action::Select : Answer::Action::DoubleClick;
            if (!bare(i) || !ParseNumber(t[i].text, a.control) || !word(i + 1))
                return fail(action + " CONTROL \"TEXT\" or " + action + " CONTROL #INDEX");
            // A quoted item is matched by text, a bare #2 sets the index to 2, and "#2" in quotes
            // is still a text. ParseNumber stores the index within the condition, so that branch
            // has nothing left to do.
            if (t[i + 1].quoted) {
                a.text = AnsiText(t[i + 1].text);
            } else if (t[i + 1].text.size() > 1 && t[i + 1].text[0] == '#' &&
                       ParseNumber(t[i + 1].text.substr(1), a.index)) {
            } else {
                return fail(action + " CONTROL \"TEXT\" or " + action + " CONTROL #INDEX");
            }
            expectEnd = i + 2;
        } else if (action == "check") {
            a.action = Answer::Action::Check;
            // The wanted state travels in `index`. Only the upper bound needs a test, as
            // ParseNumber yields no negative numbers.
            if (!bare(i) || !ParseNumber(t[i].text, a.control) || !bare(i + 1) || !ParseNumber(t[i + 1].text, a.index) ||
                a.index > 2)
                return fail("check CONTROL 0|1|2");
            expectEnd = i + 2;
        } else if (action == "click") {
            a.action = Answer::Action::Click;
            // Unlike set, select and check, this takes button names too: click OK stores the id
            // IDOK.
            if (!bare(i) || !ParseControl(t[i].text, a.control))
                return fail("click CONTROL (a number, or OK, CANCEL, ABORT, RETRY, IGNORE, YES, NO)");
            expectEnd = i + 1;
        } else if (action == "enter") {
            a.action = Answer::Action::Enter;
        } else if (action == "escape") {
            a.action = Answer::Action::Escape;
        } else if (action == "close") {
            a.action = Answer::Action::Close;
        } else if (action == "focus") {
            a.action = Answer::Action::Focus;
            if (!bare(i) || !ParseControl(t[i].text, a.control))
                return fail("focus CONTROL");
            expectEnd = i + 1;
        } else if (action == "key") {
            a.action = Answer::Action::Key;
            static const struct {
                const char* name;
                UiKey key;
                bool shift;
            } keys[] = {{"TAB", UiKey::Tab, false},     {"SHIFT+TAB", UiKey::Tab, true}, {"UP", UiKey::Up, false},
                        {"DOWN", UiKey::Down, false},   {"LEFT", UiKey::Left, false},    {"RIGHT", UiKey::Right, false},
                        {"SPACE", UiKey::Space, false}, {"ENTER", UiKey::Enter, false},  {"ESCAPE", UiKey::Escape, false}};
            bool known = false;
            for (const auto& k : keys) {
                // Names are compared whole and in capitals. SHIFT+TAB is an entry of its own, the
                // only one that sets `shift`.
                if (bare(i) && t[i].text == k.name) {
                    a.key = static_cast<int>(k.key);
                    a.shift = k.shift;
                    known = true;
                }
            }
            if (!known)
                return fail("key TAB|SHIFT+TAB|UP|DOWN|LEFT|RIGHT|SPACE|ENTER|ESCAPE");
            expectEnd = i + 1;
        } else if (action == "alt") {
            a.action = Answer::Action::Mnemonic;
            // The cast matters: isalnum is undefined for the negative values that bytes above 127
            // have where char is signed.
            if (!bare(i) || t[i].text.size() != 1 || !std::isalnum(static_cast<unsigned char>(t[i].text[0])))
                return fail("alt LETTER (one letter or digit)");
            // Stored in upper case, so alt s and alt S give the same answer.
            a.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i].text[0])));
            expectEnd = i + 1;
        } else {
            return fail("unknown action '" + action +
                        "' (set, select, dblclick, check, click, focus, key, alt, enter, escape, close)");
        }
        // Each action has checked that its arguments exist, so expectEnd is at most t.size(), and
        // a difference means that t[expectEnd] is there to be named.
        if (expectEnd != t.size())
            return fail("unexpected '" + t[expectEnd].text + "' at the end of the line");
        answers.push_back(a);
    }
    return true;
}

// Fills `content` with the raw bytes for ParseAnswerFile. Callers should use it only after true,
// since a failed or oversized read leaves data behind.
bool ReadAnswerFile(const std::string& path, std::string& content, std::string& error)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = "the answer file '" + path + "' cannot be read";
        return false;
    }
    // Tested before opening, because on Linux a directory can be opened for reading and fails only
    // at the first read.
    if (S_ISDIR(info.st_mode)) {
        error = "the answer file '" + path + "' is a directory";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "the answer file '" + path + "' cannot be read";
        return false;
    }
    // Read at most one byte more than allowed: a file that never ends (a
    // device, a pipe that keeps writing) is refused like a file too large.
    content.assign(kMaxAnswerFileSize + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    // A file shorter than the buffer sets the eof and fail bits, which is the normal case here;
    // only bad() reports a real read error.
    if (in.bad()) {
        error = "the answer file '" + path + "' cannot be read";
        return false;
    }
    // Cuts off the zero bytes the buffer was filled with beyond what was read; an empty file gives
    // an empty text.
    content.resize(got);
    // A file of exactly the limit passes; the one extra byte requested above is what reveals a
    // longer one.
    if (got > kMaxAnswerFileSize) {
        error = "the answer file '" + path + "' is larger than 1 MiB (or never ends)";
        return false;
    }
    return true;
}
