// satellites.xml: the reader on the bytes as they come, then the import of the
// file alone (satellites and TPs).
#include <string>
#include <vector>

#include "FuzzEnigma2.h"
#include "SatellitesXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<cf::e2::XmlSatellite> satellites;
    cf::e2::ReadError error;
    const bool read = cf::e2::ReadSatellitesXml(text, "satellites.xml", satellites, error);
    // A refused read leaves no satellites and names this file, a line of at least 1 and a message.
    FUZZ_CHECK(read || satellites.empty());
    FUZZ_CHECK(read || (error.file == "satellites.xml" && error.line >= 1 && !error.what.empty()));
    for (const cf::e2::XmlSatellite& sat : satellites) {
        // Whatever is read, positions stay within -3600..3600 and polarisation within 0..3.
        FUZZ_CHECK(sat.position >= -3600 && sat.position <= 3600);
        for (const cf::e2::XmlTransponder& tp : sat.transponders)
            FUZZ_CHECK(tp.polarisation >= 0 && tp.polarisation <= 3);
    }
    // Built once per process; every run overwrites this one file and imports it alone, which must
    // refuse cleanly or save and reload equal.
    static const std::string path = cf::fuzz::Enigma2Folder() + "/satellites.xml";
    cf::fuzz::WriteText(path, text);
    cf::fuzz::ImportAndCheck(path, false);
    return 0;
}
