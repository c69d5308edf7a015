// Compiled schema bytes ("script.ini"). Whatever loads must store and load again
// to the same bytes.
#include <vector>

#include "FuzzSupport.h"
#include "NodeSchema.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cf::NodeSchema schema;
    if (!schema.LoadSchemaBytes(data, size)) return 0;

    std::vector<uint8_t> stored;
    if (!schema.SaveSchemaBytes(stored)) return 0;
    cf::NodeSchema loaded;
    FUZZ_CHECK(loaded.LoadSchemaBytes(stored.data(), stored.size()));
    std::vector<uint8_t> again;
    FUZZ_CHECK(loaded.SaveSchemaBytes(again));
    FUZZ_CHECK(again == stored);
    return 0;
}
