/*
 * Reads satellites.xml with a small forward-only scanner rather than a full XML parser. XmlScanner
 * walks the text once, skipping comments, CDATA and declarations and handing back each element tag
 * with its attributes decoded, while counting lines for error messages. ReadSatellitesXml keeps
 * only <sat> tags and the <transponder> tags met while a <sat> is open, turning their attributes
 * into numbers through Number. Any failure goes through XmlScanner::Fail, which fills the caller's
 * ReadError, and the read then ends with an empty result.
 */
#include "SatellitesXml.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace cf::e2 {

namespace {

// The name points into the scanned text, so a Tag is only good while that text lives.
struct Attribute {
    std::string_view name;
    std::string value;  // entities decoded
};

struct Tag {
    std::string_view name;
    bool closing = false;      // "</sat>"
    bool selfClosing = false;  // "<transponder .../>"
    std::vector<Attribute> attributes;
};

// Only these four characters count as whitespace; IsNameChar stops a name at whitespace or at any
// of the tag's punctuation.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsNameChar(char c) { return !IsSpace(c) && c != '=' && c != '>' && c != '/' && c != '<'; }

// Writes cp as one to four UTF-8 bytes chosen by its range; for example 0xE9 is below 0x800 and
// becomes 0xC3 0xA9. The caller passes only values up to 0x10FFFF outside the surrogates.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The five named entities and numeric references; anything else stays as written.
std::string DecodeEntities(std::string_view text) {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A '&' starts an entity only when a ';' follows within ten characters; otherwise, and for
        // every other character, the byte is copied as it is.
        const size_t semicolon = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        if (semicolon == std::string_view::npos || semicolon - i > 10) {
            out += text[i];
            continue;
        }
        const std::string_view entity = text.substr(i + 1, semicolon - i - 1);
        const auto named = std::find_if(std::begin(kNamed), std::end(kNamed),
                                        [&](const auto& e) { return e.first == entity; });
        std::optional<uint32_t> cp;
        if (named != std::end(kNamed)) {
            // Named entities map to single ASCII characters.
            cp = uint32_t(uint8_t(named->second));
        } else if (entity.size() > 2 && entity[0] == '#' &&
                   (entity[1] == 'x' || entity[1] == 'X')) {
            cp = ParseHex(entity.substr(2));
        } else if (entity.size() > 1 && entity[0] == '#') {
            const std::optional<int64_t> d = ParseDecimal(entity.substr(1));
            // Large decimals are clamped to 0x110000, so the range check below rejects them rather
            // than the cast wrapping them into range.
            if (d && *d >= 0) cp = uint32_t(std::min<int64_t>(*d, 0x110000));
        }
        // Zero, values past 0x10FFFF and UTF-16 surrogates are not characters, so the '&' is kept
        // and the rest of the entity is copied byte by byte on later passes.
        if (!cp || *cp == 0 || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp < 0xE000)) {
            out += text[i];
            continue;
        }
        AppendUtf8(out, *cp);
        // Jumps to the ';' so the loop's ++i lands just past the entity; for "&lt;" the output
        // gets '<' and i skips four bytes.
        i = semicolon;
    }
    return out;
}

// Holds the read position and the current line over one text; m_file and m_error are references,
// so the file name and the error must outlive the scanner.
class XmlScanner {
public:
    XmlScanner(std::string_view text, const std::string& fileName, ReadError& error)
        : m_text(text), m_file(fileName), m_error(error) {}

    // The next element tag; false at the end of the text or after an error
    // (then Failed()).
    bool NextTag(Tag& tag);
    bool Failed() const { return m_failed; }
    // Records the file, the current line and the message in the caller's error and makes Failed()
    // true; returns false so callers can write return Fail(...).
    bool Fail(std::string what) {
        m_error = {m_file, m_line, std::move(what)};
        m_failed = true;
        return false;
    }
    int Line() const { return m_line; }

private:
    // Moves to at, counting the lines passed.
    void Advance(size_t at) {
        // at must not lie before m_pos, since newlines are counted over [m_pos, at). Name scanning
        // bumps m_pos directly, which is fine because names hold no newline.
        m_line += int(std::count(m_text.begin() + long(m_pos), m_text.begin() + long(at), '\n'));
        m_pos = at;
    }
    bool SkipPast(std::string_view end, const char* what);
    bool ReadAttributes(Tag& tag);

    std::string_view m_text;
    const std::string& m_file;
    ReadError& m_error;
    size_t m_pos = 0;
    int m_line = 1;
    bool m_failed = false;
};

bool XmlScanner::SkipPast(std::string_view end, const char* what) {
    const size_t at = m_text.find(end, m_pos);
    // m_pos is still at the '<', so the error names the line where the unclosed construct began.
    if (at == std::string_view::npos) return Fail(std::string(what) + " is not closed");
    Advance(at + end.size());
    return true;
}

bool XmlScanner::ReadAttributes(Tag& tag) {
    for (;;) {
        while (m_pos < m_text.size() && IsSpace(m_text[m_pos])) Advance(m_pos + 1);
        if (m_pos >= m_text.size()) return Fail("a tag is not closed");
        if (m_text[m_pos] == '>') {
            Advance(m_pos + 1);
            return true;
        }
        if (m_text.substr(m_pos, 2) == "/>") {
            tag.selfClosing = true;
            Advance(m_pos + 2);
            return true;
        }
        const size_t nameStart = m_pos;
        while (m_pos < m_text.size() && IsNameChar(m_text[m_pos])) ++m_pos;
        const std::string_view name = m_text.substr(nameStart, m_pos - nameStart);
        // A name must be followed at once by '=' and a quote, so spaces around '=' and unquoted
        // values are refused.
        if (name.empty() || m_pos >= m_text.size() || m_text[m_pos] != '=' ||
            m_pos + 1 >= m_text.size() || (m_text[m_pos + 1] != '"' && m_text[m_pos + 1] != '\''))
            return Fail("an attribute has no quoted value");
        const char quote = m_text[m_pos + 1];
        const size_t valueStart = m_pos + 2;
        // The value ends at the next matching quote, so the other quote kind may appear inside it.
        const size_t valueEnd = m_text.find(quote, valueStart);
        if (valueEnd == std::string_view::npos) return Fail("an attribute value is not closed");
        tag.attributes.push_back(
            {name, DecodeEntities(m_text.substr(valueStart, valueEnd - valueStart))});
        Advance(valueEnd + 1);
    }
}

bool XmlScanner::NextTag(Tag& tag) {
    for (;;) {
        // Text between tags is passed over by jumping to the next '<'; no '<' left means a normal
        // end with Failed() still false.
        const size_t open = m_text.find('<', m_pos);
        if (open == std::string_view::npos) return false;
        Advance(open);
        const std::string_view rest = m_text.substr(m_pos);
        // The comment and CDATA checks must come before the general "<!" case, which stops at the
        // first '>' and would end inside a comment holding one.
        if (rest.substr(0, 4) == "<!--") {
            if (!SkipPast("-->", "a comment")) return false;
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            if (!SkipPast("]]>", "a CDATA section")) return false;
        } else if (rest.substr(0, 2) == "<?") {
            if (!SkipPast("?>", "a declaration")) return false;
        } else if (rest.substr(0, 2) == "<!") {
            if (!SkipPast(">", "a declaration")) return false;
        } else {
            // Resets the tag so attributes from the previous call do not carry over.
            tag = Tag{};
            tag.closing = rest.substr(0, 2) == "</";
            Advance(m_pos + (tag.closing ? 2 : 1));
            const size_t nameStart = m_pos;
            while (m_pos < m_text.size() && IsNameChar(m_text[m_pos])) ++m_pos;
            tag.name = m_text.substr(nameStart, m_pos - nameStart);
            if (tag.name.empty()) return Fail("a tag has no name");
            return ReadAttributes(tag);
        }
    }
}

const std::string* Find(const Tag& tag, std::string_view name) {
    for (const Attribute& a : tag.attributes)
        if (a.name == name) return &a.value;
    return nullptr;
}

// Out-of-range or unparsable values read the same as a missing attribute, so callers report all
// three with one message.
std::optional<int64_t> Number(const Tag& tag, std::string_view name, int64_t low, int64_t high) {
    const std::string* text = Find(tag, name);
    if (!text) return std::nullopt;
    const std::optional<int64_t> value = ParseDecimal(Trim(*text));
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

bool ReadSatellite(XmlScanner& scanner, const Tag& tag, XmlSatellite& sat) {
    // Plus or minus 3600 tenths allows a full turn either way.
    const std::optional<int64_t> position = Number(tag, "position", -3600, 3600);
    if (!position) return scanner.Fail("a <sat> has no position in tenths of a degree");
    const std::string* name = Find(tag, "name");
    sat.name = name ? *name : std::string();
    sat.position = int(*position);
    return true;
}

bool ReadTransponder(XmlScanner& scanner, const Tag& tag, XmlTransponder& tp) {
    const auto frequency = Number(tag, "frequency", 0, UINT32_MAX);
    const auto symbolRate = Number(tag, "symbol_rate", 0, UINT32_MAX);
    const auto polarisation = Number(tag, "polarization", 0, 3);
    if (!frequency || !symbolRate || !polarisation)
        return scanner.Fail("a <transponder> lacks a frequency, symbol_rate or polarization");
    tp = {uint32_t(*frequency), uint32_t(*symbolRate), int(*polarisation)};
    return true;
}

}  // namespace

bool ReadSatellitesXml(std::string_view text, const std::string& fileName,
                       std::vector<XmlSatellite>& out, ReadError& error) {
    out.clear();
    XmlScanner scanner(text, fileName, error);
    Tag tag;
    // True between a <sat> start tag and its end tag; transponders elsewhere are ignored, and
    // since it turns true only after an emplace_back, out.back() is then a satellite.
    bool inSat = false;
    while (scanner.NextTag(tag)) {
        if (tag.name == "sat") {
            if (tag.closing) {
                inSat = false;
                continue;
            }
            // The entry is added before its attributes are checked; on failure the loop breaks and
            // the Failed branch clears out.
            out.emplace_back();
            if (!ReadSatellite(scanner, tag, out.back())) break;
            // A self-closing <sat/> holds no transponders, so it opens no section. A second <sat>
            // before an end tag starts a new entry that collects the transponders after it.
            inSat = !tag.selfClosing;
        } else if (tag.name == "transponder" && !tag.closing && inSat) {
            XmlTransponder tp;
            if (!ReadTransponder(scanner, tag, tp)) break;
            out.back().transponders.push_back(tp);
        }
    }
    // NextTag returns false both at the end and on error; only Failed() tells them apart.
    if (scanner.Failed()) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace cf::e2
