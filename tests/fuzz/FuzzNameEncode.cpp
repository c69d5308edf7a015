// Arbitrary text encoded into a name field (the first byte picks the field's
// size): what encodes decodes and encodes again to the same bytes.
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

    std::vector<uint8_t> first(fieldSize + 1, 0xAA), second(fieldSize + 1, 0xAA);
    if (!cf::EncodeName(first.data(), text, fieldSize)) return 0;
    FUZZ_CHECK(first[fieldSize] == 0xAA);  // nothing written behind the field
    std::string back;
    FUZZ_CHECK(cf::DecodeName(back, first.data(), fieldSize));
    FUZZ_CHECK(cf::EncodeName(second.data(), back, fieldSize));
    FUZZ_CHECK(second == first);
    return 0;
}
