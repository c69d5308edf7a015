// Arbitrary text encoded into a name field (the first byte picks the field's
// size): what encodes decodes and encodes again to the same bytes (see
// CheckEncodedName for the letters whose forms are shared).
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "NameCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const size_t fieldSize = data[0] % cf::kNameDecodeLimit;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<uint8_t> field(fieldSize + 1, 0xAA);
    if (!cf::EncodeName(field.data(), text, fieldSize)) return 0;
    FUZZ_CHECK(field[fieldSize] == 0xAA);  // nothing written behind the field
    field.pop_back();
    cf::fuzz::CheckEncodedName(field, std::string(text.substr(0, text.find('\0'))));
    return 0;
}
