// User-database sector images (".udf" and the user area of an image). The mount
// may repair the image in place, so it works on a copy. A mount that succeeds
// must give a database that saves and reloads equal.
#include <vector>

#include "FlashDbImage.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cf::fuzz::DbFixture& f = cf::fuzz::FreshDb(0);
    const std::vector<uint8_t> bytes(data, data + size);
    if (!f.db.LoadStoredBytes(bytes) || !cf::MountFlashImage(f.db, bytes.size())) return 0;
    f.db.BuildViews();
    if (!f.db.ConvertToTemplateLayout()) return 0;
    cf::fuzz::CheckSavesAndReloads(f.db, f.profile);
    return 0;
}
