// Stored name fields of every length: any bytes decode to valid text, and that
// text, once encoded into the field, decodes and encodes again to the same bytes.
// (Decoding arbitrary bytes and encoding them again need not give the bytes back:
// several stored forms read as the same text.)
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "NameCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text;
    const bool decoded = cf::DecodeName(text, data, size);
    FUZZ_CHECK(decoded == (size >= 2 && size < cf::kNameDecodeLimit));
    if (!decoded) return 0;

    std::vector<uint8_t> first(size), second(size);
    if (!cf::EncodeName(first.data(), text, size)) return 0;
    std::string back;
    FUZZ_CHECK(cf::DecodeName(back, first.data(), size));
    FUZZ_CHECK(cf::EncodeName(second.data(), back, size));
    FUZZ_CHECK(second == first);
    return 0;
}
