/*
 * Parses an Enigma2 lamedb into its transponders and services. ReadLamedb runs one LamedbParser,
 * whose Read checks the header for format 4 or 5 and passes the rest to the matching reader.
 * Format 4 has "transponders" and "services" sections closed by "end", with several lines per
 * entry; format 5 has one "t:" or "s:" line per entry. Every failure goes through Fail or FailAt,
 * which fill the shared ReadError and return false, so steps chain with ||.
 */
#include "Lamedb.h"

#include <optional>

namespace cf::e2 {

namespace {

constexpr std::string_view kHeader = "eDVB services /";
// Fields a service key holds at least: sid, namespace, tsid, onid, type, number.
constexpr size_t kServiceKeyFields = 6;
// A satellite transponder names at least frequency, symbol rate,
// polarisation, FEC and orbital position.
constexpr size_t kSatelliteFields = 5;

// Where the quoted name that opens at open (its ',"') ends: at the quote before
// the next comma, or the line's last quote, so that a name may hold quotes.
// npos when it is not closed.
size_t NameEnd(std::string_view line, size_t open) {
    constexpr size_t npos = std::string_view::npos;
    if (open == npos) return npos;
    // The closing quote is the first quote followed by a comma after the name starts. For s:k,"A
    // "B" C",p:X the quotes around B are skipped, giving the name A "B" C.
    const size_t close = line.find("\",", open + 2);
    if (close != npos) return close;
    // Without a following comma, the line's last character must be a quote past the opening one,
    // as in s:k,"Name".
    return line.size() > open + 2 && line.back() == '"' ? line.size() - 1 : npos;
}

class LamedbParser {
public:
    LamedbParser(std::string_view text, const std::string& fileName, ReadError& error)
        : m_lines(text), m_file(fileName), m_error(error) {}

    bool Read(Lamedb& out);

private:
    // Fail blames the line read last.
    bool Fail(std::string what) { return FailAt(m_lines.Number(), std::move(what)); }
    bool FailAt(int line, std::string what) {
        m_error = {m_file, line, std::move(what)};
        return false;
    }
    // The next line, or a failure saying that section ends early.
    bool NextIn(const char* section, std::string_view& line) {
        if (m_lines.Next(line)) return true;
        // At the end of the text the error names the line after the last one.
        return FailAt(m_lines.Number() + 1,
                      std::string("the file ends inside the ") + section + " section (no \"end\")");
    }
    bool ReadVersion(Lamedb& out);
    bool ReadVersion4(Lamedb& out);
    bool ReadVersion5(Lamedb& out);
    bool ExpectLine(std::string_view expected);
    bool TransponderKey(std::string_view text, Transponder& tp);
    bool TransponderParameters(std::string_view text, char separator, Transponder& tp);
    bool ServiceKey(std::string_view text, Service& service);
    void ServiceEntries(std::string_view text, Service& service);

    LineReader m_lines;
    // m_file and m_error refer to the caller's objects, so the parser must not outlive them.
    const std::string& m_file;
    ReadError& m_error;
};

bool LamedbParser::ReadVersion(Lamedb& out) {
    std::string_view line;
    // After the header, the version runs up to the next slash: "eDVB services /5/" gives "5".
    if (!m_lines.Next(line) || line.substr(0, kHeader.size()) != kHeader)
        return FailAt(1, "not an Enigma2 service list (lamedb)");
    const std::string_view rest = line.substr(kHeader.size());
    const size_t slash = rest.find('/');
    const std::optional<int64_t> version =
        slash == std::string_view::npos ? std::nullopt : ParseDecimal(rest.substr(0, slash));
    if (!version) return Fail("not an Enigma2 service list (lamedb)");
    if (*version != 4 && *version != 5)
        return Fail("lamedb version " + std::to_string(*version) + " is not known (4 and 5 are)");
    out.version = int(*version);
    return true;
}

bool LamedbParser::ExpectLine(std::string_view expected) {
    std::string_view line;
    if (!m_lines.Next(line))
        return FailAt(m_lines.Number() + 1,
                      "the file ends before \"" + std::string(expected) + "\"");
    // Lines are compared trimmed, so spaces or tabs around a keyword are accepted.
    if (Trim(line) != expected) return Fail("\"" + std::string(expected) + "\" expected");
    return true;
}

bool LamedbParser::TransponderKey(std::string_view text, Transponder& tp) {
    const std::vector<std::string_view> f = Split(text, ':');
    // Fields after the first three are ignored.
    if (f.size() < 3) return Fail("a transponder key needs namespace:tsid:onid");
    const auto ns = ParseHex(f[0]), ts = ParseHex(f[1]), on = ParseHex(f[2]);
    if (!ns || !ts || !on) return Fail("a transponder key is not hexadecimal");
    tp.dvbNamespace = *ns;
    tp.tsId = *ts;
    tp.networkId = *on;
    return true;
}

// "s 10728000:30000000:0:3:130:2:0" (format 4, separator ' ') or
// "s:10728000:..." (format 5, separator ':').
bool LamedbParser::TransponderParameters(std::string_view text, char separator, Transponder& tp) {
    text = Trim(text);
    // The second character must be the format's separator: "s 10728000" in format 4, "s:10728000"
    // in format 5.
    if (text.size() < 2 || text[1] != separator) return Fail("transponder parameters expected");
    // Only satellite parameters are read. Cable, terrestrial and ATSC entries return here with
    // just the system set.
    switch (text[0]) {
        case 's':
            tp.system = DeliverySystem::Satellite;
            break;
        case 'c':
            tp.system = DeliverySystem::Cable;
            return true;
        case 't':
            tp.system = DeliverySystem::Terrestrial;
            return true;
        case 'a':
            tp.system = DeliverySystem::Atsc;
            return true;
        default:
            return Fail(std::string("unknown delivery system '") + text[0] + "'");
    }
    const std::vector<std::string_view> f = Split(text.substr(2), ':');
    // f[3], the FEC, is not read.
    if (f.size() < kSatelliteFields) return Fail("a satellite transponder has too few fields");
    const auto frequency = ParseDecimal(f[0]), symbolRate = ParseDecimal(f[1]),
               polarisation = ParseDecimal(f[2]), orbital = ParseDecimal(f[4]);
    if (!frequency || !symbolRate || !polarisation || !orbital || *frequency < 0 ||
        *frequency > UINT32_MAX || *symbolRate < 0 || *symbolRate > UINT32_MAX ||
        *polarisation < 0 || *polarisation > 3 || *orbital < -3600 || *orbital > 3600)
        return Fail("a satellite transponder has a value that is not a number in range");
    tp.frequency = uint32_t(*frequency);
    tp.symbolRate = uint32_t(*symbolRate);
    tp.polarisation = int(*polarisation);
    tp.orbital = int(*orbital);
    return true;
}

bool LamedbParser::ServiceKey(std::string_view text, Service& service) {
    const std::vector<std::string_view> f = Split(text, ':');
    if (f.size() < kServiceKeyFields) return Fail("a service key has too few fields");
    // A service key lists the service id first and the namespace second, unlike a transponder key.
    // Fields after the type are not read.
    const auto sid = ParseHex(f[0]), ns = ParseHex(f[1]), ts = ParseHex(f[2]), on = ParseHex(f[3]);
    const auto type = ParseDecimal(f[4]);
    if (!sid || !ns || !ts || !on || !type || *type < 0 || *type > 0xFFFF)
        return Fail("a service key has a field that is not a number");
    service.serviceId = *sid;
    service.dvbNamespace = *ns;
    service.tsId = *ts;
    service.networkId = *on;
    service.type = int(*type);
    return true;
}

// "p:provider,c:00xxxx,...,f:flags": the provider and the cached PIDs; other
// entries and unreadable caches are of no use here and are passed over.
void LamedbParser::ServiceEntries(std::string_view text, Service& service) {
    for (std::string_view entry : Split(text, ',')) {
        // Entries must be a letter followed by ':'.
        if (entry.size() < 2 || entry[1] != ':') continue;
        const std::string_view value = entry.substr(2);
        if (entry[0] == 'p') {
            service.provider = value;
        } else if (entry[0] == 'c' && value.size() > 2) {
            const std::optional<int64_t> type = ParseDecimal(value.substr(0, 2));
            const std::optional<uint32_t> pid = ParseHex(value.substr(2));
            if (type && pid && *type >= 0 && size_t(*type) < kCacheTypes && *pid < 0x2000)
                service.pids[size_t(*type)] = *pid;
        }
    }
}

bool LamedbParser::ReadVersion4(Lamedb& out) {
    // Each transponder takes three lines (key, parameters, "/"), and each service takes three
    // (key, name, entries).
    if (!ExpectLine("transponders")) return false;
    std::string_view line;
    for (;;) {
        if (!NextIn("transponders", line)) return false;
        if (Trim(line) == "end") break;
        Transponder tp;
        if (!TransponderKey(line, tp) || !NextIn("transponders", line) ||
            !TransponderParameters(line, ' ', tp) || !NextIn("transponders", line))
            return false;
        if (Trim(line) != "/") return Fail("\"/\" expected after a transponder");
        out.transponders.push_back(tp);
    }
    if (!ExpectLine("services")) return false;
    for (;;) {
        if (!NextIn("services", line)) return false;
        if (Trim(line) == "end") return true;
        Service service;
        if (!ServiceKey(line, service) || !NextIn("services", line)) return false;
        // The name line is taken as it is, untrimmed.
        service.name = line;
        if (!NextIn("services", line)) return false;
        ServiceEntries(line, service);
        out.services.push_back(std::move(service));
    }
}

bool LamedbParser::ReadVersion5(Lamedb& out) {
    std::string_view line;
    // Lines of unknown kinds are skipped, and reaching the end of the text counts as success
    // without an "end" line.
    while (m_lines.Next(line)) {
        if (line.substr(0, 2) == "t:") {
            const size_t comma = line.find(',');
            if (comma == std::string_view::npos)
                return Fail("a transponder line has too few fields");
            Transponder tp;
            // The parameters run from the first comma to the next one, or to the line's end.
            const std::string_view parameters = line.substr(comma + 1);
            if (!TransponderKey(line.substr(2, comma - 2), tp) ||
                !TransponderParameters(parameters.substr(0, parameters.find(',')), ':', tp))
                return false;
            out.transponders.push_back(tp);
        } else if (line.substr(0, 2) == "s:") {
            // s:KEY,"name"[,entries]
            const size_t open = line.find(",\"");
            const size_t end = NameEnd(line, open);
            if (end == std::string_view::npos) return Fail("a service line has no quoted name");
            Service service;
            // open is valid here, since NameEnd returns npos for a missing ',"'. The key is the
            // text between "s:" and it.
            if (!ServiceKey(line.substr(2, open - 2), service)) return false;
            service.name = line.substr(open + 2, end - open - 2);
            // Entries start after the closing quote and its comma.
            if (end + 2 < line.size()) ServiceEntries(line.substr(end + 2), service);
            out.services.push_back(std::move(service));
        }
        // Comments ("#") and records of other kinds carry nothing for the list.
    }
    return true;
}

bool LamedbParser::Read(Lamedb& out) {
    if (!ReadVersion(out)) return false;
    // ReadVersion accepted only 4 or 5, so anything other than 4 is format 5.
    return out.version == 4 ? ReadVersion4(out) : ReadVersion5(out);
}

}  // namespace

bool ReadLamedb(std::string_view text, const std::string& fileName, Lamedb& out, ReadError& error) {
    out = Lamedb{};
    LamedbParser parser(text, fileName, error);
    if (parser.Read(out)) return true;
    // A failed parse may have filled out partly, so out is emptied again.
    out = Lamedb{};
    return false;
}

}  // namespace cf::e2
