/*
 * Produces inputs for the channel-list import tests: fixed-width SatCodex records, tab-separated
 * text-list lines, large generated lists of both kinds, and files in a temporary directory.
 * SdxRecordBuilder starts from a blank-filled string with the tag at the front and LF at the end,
 * and each setter forwards to Put with its column's offset and width, so a record is built by
 * chaining setters. GenerateSdx and GenerateTextList map each program index to a TP and a
 * satellite with the same arithmetic, so both describe the same layout. ScratchDir creates a
 * directory with mkdtemp and removes it with its contents when destroyed.
 */
#include "ImportBuilders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace cf::test {

namespace {

// Start of the name's second column, which runs up to the LF; a record therefore needs at least
// kNameRest + 1 bytes.
constexpr size_t kNameRest = 115;

std::string Format(const char* format, int value) {
    char buffer[32];
    // snprintf cuts the text to the 32-byte buffer and always terminates it.
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

SdxRecordBuilder::SdxRecordBuilder(std::string_view tag, size_t size)
    : m_bytes(std::max(size, kNameRest + 1), ' ') {
    // The tag is cut to 10 bytes; a shorter tag leaves blanks after it.
    m_bytes.replace(0, std::min<size_t>(10, tag.size()), tag.substr(0, 10));
    m_bytes.back() = '\n';
}

SdxRecordBuilder& SdxRecordBuilder::Put(size_t offset, size_t width, std::string_view text) {
    std::string column(width, ' ');
    // Text is cut to the width and padded with blanks; e.g. width 6 and "10714" give "10714 ".
    column.replace(0, std::min(width, text.size()), text.substr(0, width));
    // Swapping a column of equal length keeps the record's size as long as the column lies inside
    // the record.
    m_bytes.replace(offset, width, column);
    return *this;
}

SdxRecordBuilder& SdxRecordBuilder::Raw(size_t offset, std::string_view bytes) {
    // An offset at or past the end of the record leaves it unchanged.
    if (offset < m_bytes.size())
        m_bytes.replace(offset, std::min(bytes.size(), m_bytes.size() - offset), bytes);
    return *this;
}

SdxRecordBuilder& SdxRecordBuilder::Satellite(std::string_view name) { return Put(10, 18, name); }
SdxRecordBuilder& SdxRecordBuilder::Orbit(std::string_view text) { return Put(51, 4, text); }
SdxRecordBuilder& SdxRecordBuilder::Frequency(std::string_view text) { return Put(33, 6, text); }
SdxRecordBuilder& SdxRecordBuilder::Polarisation(std::string_view text) { return Put(42, 1, text); }
SdxRecordBuilder& SdxRecordBuilder::SymbolRate(std::string_view text) { return Put(69, 5, text); }
SdxRecordBuilder& SdxRecordBuilder::TransportStreamId(std::string_view text) { return Put(97, 5, text); }
SdxRecordBuilder& SdxRecordBuilder::NetworkId(std::string_view text) { return Put(92, 5, text); }
SdxRecordBuilder& SdxRecordBuilder::AudioPid(std::string_view text) { return Put(79, 4, text); }
SdxRecordBuilder& SdxRecordBuilder::PcrPid(std::string_view text) { return Put(83, 4, text); }
SdxRecordBuilder& SdxRecordBuilder::ServiceId(std::string_view text) { return Put(87, 5, text); }
SdxRecordBuilder& SdxRecordBuilder::VideoPid(std::string_view text) { return Put(75, 4, text); }
SdxRecordBuilder& SdxRecordBuilder::Tv(bool tv) { return Put(28, 1, tv ? "T" : "R"); }

SdxRecordBuilder& SdxRecordBuilder::Name(std::string_view text) {
    // The first 8 bytes fill the column at 43; the rest fills the column from kNameRest up to the
    // LF, 12 bytes in a 128-byte record and 17 in a 133-byte one. E.g. "Program 00042" puts
    // "Program " at 43 and "00042" at 115.
    Put(43, 8, text.substr(0, std::min<size_t>(8, text.size())));
    return Put(kNameRest, m_bytes.size() - 1 - kNameRest, text.size() > 8 ? text.substr(8) : std::string_view());
}

SdxRecordBuilder& SdxRecordBuilder::TvProgram(std::string_view name, std::string_view videoPid) {
    // Fixed PIDs and service id fill the program columns; TP columns keep whatever was set before.
    return Tv(true).Name(name).VideoPid(videoPid).AudioPid("0102").PcrPid("0101").ServiceId("28006");
}

std::string TextLine(std::initializer_list<std::string_view> fields) {
    std::string line;
    for (std::string_view field : fields) {
        line.append(field);
        line.push_back('\t');
    }
    // The last field is followed by a TAB too, then CR LF ends the line.
    return line + "\r\n";
}

std::string TextSatelliteLine(std::string_view name, std::string_view lnbLow) {
    const std::string first = "*" + std::string(name);
    return TextLine({first, "1", "0", "2", "", "", lnbLow, "1", "", "", "", "", ""});
}

std::string TextProgramLine(std::string_view name, std::string_view frq, std::string_view pol,
                            std::string_view sym, std::string_view videoPid,
                            std::string_view serviceType) {
    return TextLine({name, "0", videoPid, "102", "0", "0", "101", frq, sym, pol, "1", "0", serviceType});
}

std::string GenerateSdx(int records, int satellites, int tps) {
    // Both divisions are floored and kept at least 1; e.g. 1000 records, 4 satellites and 40 TPs
    // give 10 TPs per satellite and 25 programs per TP.
    const int tpsPerSat = std::max(1, tps / satellites);
    const int programsPerTp = std::max(1, records / tps);
    std::string file;
    file.reserve(size_t(records) * 128);
    for (int i = 0; i < records; ++i) {
        // Clamping puts the leftover records on the last TP and satellite; e.g. 1010 records over
        // 40 TPs put records 975 to 1009 on TP 39.
        const int tp = std::min(i / programsPerTp, tps - 1);
        const int sat = std::min(tp / tpsPerSat, satellites - 1);
        // k is the TP's index within its satellite, so frequency, polarisation and symbol rate
        // repeat per satellite; e.g. k = 2 gives 010790, polarisation "0" and 27500.
        const int k = tp - sat * tpsPerSat;
        SdxRecordBuilder record;
        // Each record whose index is divisible by 5 is a radio program; PIDs cycle every 8000
        // records and service ids every 60000.
        record.Satellite("Satellite " + Format("%03d", sat))
            .Orbit(Format("%04d", 10 + sat * 17))
            .Frequency(Format("%06d", 10714 + k * 38))
            .Polarisation(k % 2 ? "1" : "0")
            .SymbolRate(k % 3 ? "27500" : "22000")
            .TransportStreamId(Format("%d", 1000 + tp))
            .NetworkId("1")
            .Name("Program " + Format("%05d", i))
            .Tv(i % 5 != 0)
            .VideoPid(Format("%04d", 32 + i % 8000))
            .AudioPid(Format("%04d", 33 + i % 8000))
            .PcrPid(Format("%04d", 32 + i % 8000))
            .ServiceId(Format("%05d", 1 + i % 60000));
        file += record.bytes();
    }
    return file;
}

std::string GenerateTextList(int programs, int satellites, int tps) {
    const int tpsPerSat = std::max(1, tps / satellites);
    const int programsPerTp = std::max(1, programs / tps);
    // A comment line starting with ';' and padded to the same thirteen fields as the other lines.
    std::string file = TextLine({";generated list", "", "", "", "", "", "", "", "", "", "", "", ""});
    int lastSat = -1;
    for (int i = 0; i < programs; ++i) {
        const int tp = std::min(i / programsPerTp, tps - 1);
        const int sat = std::min(tp / tpsPerSat, satellites - 1);
        const int k = tp - sat * tpsPerSat;
        // A satellite line is written only when the satellite changes, which works because sat
        // never decreases as i rises.
        if (sat != lastSat) {
            file += TextSatelliteLine("Satellite " + Format("%03d", sat));
            lastSat = sat;
        }
        file += TextProgramLine("Program " + Format("%05d", i), Format("%d", 10714 + k * 38),
                                k % 2 ? "H" : "V", k % 3 ? "27500" : "22000",
                                Format("%d", 32 + i % 8000), i % 5 ? "1" : "0");
    }
    return file;
}

bool WriteScratchFile(const std::string& path, std::string_view bytes) {
    // trunc replaces any earlier content of the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Reports the stream's state after the write; the file is closed when out leaves scope.
    return static_cast<bool>(out);
}

ScratchDir::ScratchDir() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "chanforge-XXXXXX").string();
    // On failure m_path stays empty and the destructor removes nothing.
    if (char* made = mkdtemp(pattern.data())) m_path = made;
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

}  // namespace cf::test
