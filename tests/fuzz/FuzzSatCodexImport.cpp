// ".sdx" SatCodex import, through a scratch file since the import reads a path.
// The first byte picks the audio channel. An import must save and reload equal.
#include "FuzzSupport.h"
#include "NavigatorModel.h"
#include "SatCodexImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static const std::string path = cf::fuzz::ScratchPath("import.sdx");
    cf::fuzz::WriteScratch(path, data + 1, size - 1);
    cf::fuzz::DbFixture& f = cf::fuzz::FreshDb(0);
    cf::NavigatorModel navigator(f.db);
    if (cf::SatCodexImport(f.db, navigator, f.profile, path, data[0] % 4) != 1) return 0;
    if (f.db.DatabaseFull()) return 0;
    cf::fuzz::CheckSavesAndReloads(f.db, f.profile);
    return 0;
}
