// ".txt" channel list import, through a scratch file since the import reads a
// path. An import that succeeds must save and reload equal.
#include "FuzzSupport.h"
#include "NavigatorModel.h"
#include "TextFileImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = cf::fuzz::ScratchPath("import.txt");
    cf::fuzz::WriteScratch(path, data, size);
    cf::fuzz::DbFixture& f = cf::fuzz::FreshDb(0);
    cf::NavigatorModel navigator(f.db);
    if (!cf::ImportTextFile(f.db, navigator, f.profile, path)) return 0;
    if (f.db.DatabaseFull()) return 0;
    cf::fuzz::CheckSavesAndReloads(f.db, f.profile);
    return 0;
}
