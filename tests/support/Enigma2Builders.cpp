/*
 * Turns an E2Settings description into Enigma2 text files: Lamedb writes transponders and then
 * services, in the version 4 block form or the one-line "t:"/"s:" form, BouquetIndex and
 * BouquetText write the index and bouquet files, and WriteFolder puts all of them on disk.
 * Services name their transponder by index and bouquet entries their service by index, and neither
 * index is range-checked, so both must be valid. GeneratedE2Settings fills a description with a
 * regular pattern of any size.
 */
#include "Enigma2Builders.h"

#include <cstdio>
#include <fstream>

namespace cf::test {

namespace {

// Every format gets all five values; snprintf ignores those it has no conversion for, and text
// past 95 characters is cut.
std::string Format(const char* format, uint32_t a, uint32_t b, uint32_t c, uint32_t d, int e = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, unsigned(a), unsigned(b), unsigned(c), unsigned(d), e);
    return text;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

std::string E2Settings::Lamedb(int version) const {
    std::string text = "eDVB services /" + std::to_string(version) + "/\n";
    if (version == 4) text += "transponders\n";
    for (const E2Transponder& t : transponders) {
        const std::string key = Format("%08x:%04x:%04x", t.ns, t.tsId, t.networkId, 0);
        // Any version other than 4 gets the one-line form.
        if (version == 4)
            text += key + "\n\t" + t.system + " " + t.parameters + "\n/\n";
        else
            text += "t:" + key + "," + t.system + ":" + t.parameters + "\n";
    }
    if (version == 4) text += "end\nservices\n";
    for (const E2Service& s : services) {
        const E2Transponder& t = transponders[s.transponder];
        const std::string key =
            Format("%04x:%08x:%04x:%04x:%d:0:0", s.serviceId, t.ns, t.tsId, t.networkId, s.type);
        // In the one-line form the name is quoted, and the comma before the entries appears only
        // when there are entries.
        if (version == 4)
            text += key + "\n" + s.name + "\n" + s.entries + "\n";
        else
            text += "s:" + key + ",\"" + s.name + "\"" + (s.entries.empty() ? "" : ",") +
                    s.entries + "\n";
    }
    if (version == 4) text += "end\nHave a lot of bugs!\n";
    return text;
}

std::string E2Settings::ServiceRef(const E2Service& s) const {
    const E2Transponder& t = transponders[s.transponder];
    char text[96];
    // Hex without padding: type 1, service id 100 on TS 1000 start "1:0:1:64:3E8:".
    std::snprintf(text, sizeof text, "1:0:%X:%X:%X:%X:%X:0:0:0:", unsigned(s.type),
                  unsigned(s.serviceId), unsigned(t.tsId), unsigned(t.networkId), unsigned(t.ns));
    return text;
}

std::string E2Settings::BouquetIndex(bool radio) const {
    std::string text = radio ? "#NAME Bouquets (Radio)\n" : "#NAME Bouquets (TV)\n";
    // Only bouquets of the asked kind are listed; the 1 or 2 after "1:7:" marks TV or radio.
    for (const E2Bouquet& b : bouquets)
        if (b.radio == radio)
            text += std::string("#SERVICE 1:7:") + (radio ? "2" : "1") +
                    ":0:0:0:0:0:0:0:FROM BOUQUET \"" + b.file + "\" ORDER BY bouquet\n";
    return text;
}

std::string E2Settings::BouquetText(const E2Bouquet& b) const {
    std::string text = "#NAME " + b.name + "\n";
    // An entry with a negative service writes its line unchanged.
    for (const E2BouquetEntry& e : b.entries)
        text += e.service >= 0 ? "#SERVICE " + ServiceRef(services[size_t(e.service)]) + "\n"
                               : e.line + "\n";
    return text;
}

void E2Settings::WriteFolder(const std::string& folder, int version) const {
    WriteText(folder + (version == 4 ? "/lamedb" : "/lamedb5"), Lamedb(version));
    WriteText(folder + "/bouquets.tv", BouquetIndex(false));
    WriteText(folder + "/bouquets.radio", BouquetIndex(true));
    // Names holding "/" or ".." stay in the index but are never written, so no file lands outside
    // folder.
    for (const E2Bouquet& b : bouquets)
        if (b.written && b.file.find('/') == std::string::npos &&
            b.file.find("..") == std::string::npos)
            WriteText(folder + "/" + b.file, BouquetText(b));
}

E2Settings GeneratedE2Settings(int services, int bouquets) {
    constexpr int kPerTp = 12;
    constexpr int kPositions[] = {130, 192, 235, -70};
    E2Settings s;
    // Transponders of 12 services, rounded up: 25 services give 3.
    const int tps = (services + kPerTp - 1) / kPerTp;
    for (int i = 0; i < tps; ++i) {
        const int position = kPositions[i % 4];
        // A negative position counts back from 3600, so -70 becomes 3530 in the namespace's upper
        // 16 bits.
        const uint32_t ns = uint32_t(position < 0 ? 3600 + position : position) << 16;
        // The frequency rises by 4000 every fourth transponder, and the field after the symbol
        // rate alternates 0 and 1.
        const int frequency = 10700000 + (i / 4) * 4000;
        s.transponders.push_back({ns, uint32_t(1000 + i), 1, 's',
                                  std::to_string(frequency) + ":27500000:" + std::to_string(i % 2) +
                                      ":3:" + std::to_string(position) + ":2:0"});
    }
    for (int i = 0; i < services; ++i) {
        const bool radio = i % 10 == 9;
        std::string entries = "p:Provider " + std::to_string(i % 7);
        if (i % 2 == 0) entries += radio ? ",c:010100" : ",c:000200,c:010201,c:030200";
        s.services.push_back({uint32_t(100 + i), size_t(i / kPerTp), radio ? 2 : 1,
                              "Service " + std::to_string(i), entries + ",f:40"});
    }
    for (int b = 0; b < bouquets; ++b) {
        E2Bouquet bouquet{
            "userbouquet.b" + std::to_string(b) + ".tv", "Bouquet " + std::to_string(b), false, {}};
        for (int k = 0; k < 100; ++k)
            bouquet.entries.push_back({(b * 100 + k * 37) % services, {}});
        s.bouquets.push_back(std::move(bouquet));
    }
    return s;
}

}  // namespace cf::test
