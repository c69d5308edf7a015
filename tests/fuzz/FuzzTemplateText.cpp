// Template header text: comments stripped as the editor does, then parsed. A
// parse that succeeds must store and load back the same four layouts.
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "NodeSchema.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    cf::NodeSchema schema;
    if (!schema.ParseTemplateText(cf::StripBlockComments(text))) return 0;

    std::vector<uint8_t> stored;
    FUZZ_CHECK(schema.SaveSchemaBytes(stored));
    cf::NodeSchema loaded;
    FUZZ_CHECK(loaded.LoadSchemaBytes(stored.data(), stored.size()));
    for (int kind = 0; kind < cf::kNodeKindCount; ++kind) {
        FUZZ_CHECK(loaded.HasKind(kind) == schema.HasKind(kind));
        FUZZ_CHECK(loaded.Template(kind).fields == schema.Template(kind).fields);
        FUZZ_CHECK(loaded.RecordSize(kind) == schema.RecordSize(kind));
    }
    return 0;
}
