// The terminal's bytes as keys: control characters, CSI and SS3 sequences, Alt as an Escape prefix, UTF-8 characters.
#include "platform/ui/console/ConsoleKeyReader.h"

#include <string>

namespace {

ConsoleKey Make(ConsoleKey::Kind kind, std::string text = {})
{
    // `text` matters for Char, Alt and Paste, which carry characters; a key made without it has an
    // empty text, and its kind says it all.
    ConsoleKey key;
    key.kind = kind;
    key.text = std::move(text);
    return key;
}

// The key of a CSI sequence ending in `final` with its first number `number` (0 when none).
ConsoleKey::Kind CsiKey(char final, int number)
{
    using K = ConsoleKey::Kind;
    switch (final) {
    case 'A': return K::Up;
    case 'B': return K::Down;
    case 'C': return K::Right;
    case 'D': return K::Left;
    case 'H': return K::Home;
    case 'F': return K::End;
    case 'Z': return K::BackTab;
    case '~':
        switch (number) {
        case 1: case 7: return K::Home;
        case 4: case 8: return K::End;
        case 3: return K::Delete;
        case 5: return K::PageUp;
        case 6: return K::PageDown;
        default: return K::Other;
        }
    default: return K::Other;
    }
}

}  // namespace

void ConsoleKeyReader::Feed(const char* bytes, size_t length)
{
    // Bytes may arrive in pieces, so they queue behind an unfinished sequence. A Flush asked for
    // before them no longer holds, because they may complete what is pending.
    m_bytes.insert(m_bytes.end(), bytes, bytes + length);
    m_flush = false;
}

size_t ConsoleKeyReader::CharLength(size_t at) const
{
    const auto lead = static_cast<unsigned char>(m_bytes[at]);
    if (!m_utf8 || lead < 0x80)
        return 1;
    // The lead byte tells the length: 0xE2 needs 3 bytes. If only 0xE2 0x94 came, the result is 0
    // until Flush and then 2. If 0xE2 is followed by 'A', it is 1, so 'A' is still read as its own
    // character. A stray continuation byte counts as one character.
    size_t need = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    for (size_t i = 1; i < need; ++i) {
        if (at + i >= m_bytes.size())
            return m_flush ? i : 0;  // cut short: what came is one broken character
        if ((static_cast<unsigned char>(m_bytes[at + i]) & 0xC0) != 0x80)
            return i;
    }
    return need;
}

size_t ConsoleKeyReader::DecodeEscape(ConsoleKey& key) const
{
    using K = ConsoleKey::Kind;
    if (m_bytes.size() < 2) {
        if (!m_flush)
            return 0;
        key = Make(K::Escape);
        return 1;
    }
    const char second = m_bytes[1];
    if (second == '[' || second == 'O') {
        // CSI: parameters and intermediates up to a final byte 0x40..0x7E; SS3: one final byte.
        size_t i = 2;
        int number = 0;
        bool firstNumber = true;
        for (; i < m_bytes.size(); ++i) {
            const char c = m_bytes[i];
            if (second == '[' && ((c >= '0' && c <= '9') || c == ';' || c == '?' || (c >= 0x20 && c <= 0x2F))) {
                // Only the number before the first semicolon counts, so modifiers are dropped: ESC
                // [ 1 ; 5 A (Ctrl+Up in xterm) gives number 1 and final 'A', the same as plain Up.
                if (c >= '0' && c <= '9' && firstNumber)
                    number = number * 10 + (c - '0');
                else if (c == ';')
                    firstNumber = false;
                if (i > 32)
                    break;  // no key is that long: drop the sequence
                continue;
            }
            break;
        }
        if (i >= m_bytes.size()) {
            if (!m_flush)
                return 0;
            key = Make(K::Other);
            return m_bytes.size();
        }
        const char final = m_bytes[i];
        // A byte that cannot end the sequence is not consumed. In ESC [ ESC [ A the first two
        // bytes become Other, and the next call reads Up from the rest.
        if (final < 0x40 || final > 0x7E) {
            key = Make(K::Other);
            return i;
        }
        if (second == '[' && final == '~' && number == 200) {
            // Pasted text up to the end mark; all of it at once.
            static const std::string kEnd = "\x1b[201~";
            const std::string rest(m_bytes.begin() + static_cast<long>(i) + 1, m_bytes.end());
            // Without its end mark a paste waits for more bytes. After Flush it is taken as far as
            // it came, and an end mark arriving later decodes as Other.
            const size_t end = rest.find(kEnd);
            if (end == std::string::npos) {
                if (!m_flush)
                    return 0;
                key = Make(K::Paste, rest);
                return m_bytes.size();
            }
            key = Make(K::Paste, rest.substr(0, end));
            return i + 1 + end + kEnd.size();
        }
        // ESC O M is the keypad's Enter. Other SS3 finals share the CSI table with number 0, so
        // ESC O A is Up like ESC [ A.
        key = Make(second == 'O' && final == 'M' ? K::Enter : CsiKey(final, number));
        return i + 1;
    }
    if (second == '\x1b') {
        // Escape pressed twice: the first one is the key.
        key = Make(K::Escape);
        return 1;
    }
    // A control byte is a key of its own: Escape and then Enter, arriving together as 0x1B 0x0D,
    // give Escape here and Enter from the next call.
    if (static_cast<unsigned char>(second) < 0x20 || second == 0x7F) {
        key = Make(K::Escape);
        return 1;
    }
    // Alt + a character.
    const size_t length = CharLength(1);
    if (length == 0)
        return 0;
    key = Make(K::Alt, std::string(m_bytes.begin() + 1, m_bytes.begin() + 1 + static_cast<long>(length)));
    return 1 + length;
}

size_t ConsoleKeyReader::Decode(ConsoleKey& key) const
{
    using K = ConsoleKey::Kind;
    // Needs at least one byte in the queue, which Next checks first.
    const auto c = static_cast<unsigned char>(m_bytes[0]);
    switch (c) {
    case 0x1B: return DecodeEscape(key);
    case '\t': key = Make(K::Tab); return 1;
    case '\r':
    case '\n': key = Make(K::Enter); return 1;
    case 0x7F:
    case 0x08: key = Make(K::Backspace); return 1;
    case 0x03: key = Make(K::Interrupt); return 1;
    case 0x0C: key = Make(K::Redraw); return 1;
    default: break;
    }
    if (c < 0x20) {
        key = Make(K::Other);
        return 1;
    }
    const size_t length = CharLength(0);
    if (length == 0)
        return 0;
    key = Make(K::Char, std::string(m_bytes.begin(), m_bytes.begin() + static_cast<long>(length)));
    return length;
}

ConsoleKey ConsoleKeyReader::Next()
{
    ConsoleKey key;
    if (m_bytes.empty())
        return key;
    const size_t used = Decode(key);
    // An incomplete sequence stays queued untouched and the caller sees None, so it can wait for
    // more bytes or call Flush.
    if (used == 0)
        return ConsoleKey{};
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<long>(used));
    // The flush lasts until the queue is empty, so several pending keys are all taken as they
    // stand, but the next lone Escape waits again.
    if (m_bytes.empty())
        m_flush = false;
    return key;
}
