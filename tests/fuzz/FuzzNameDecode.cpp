// Stored name fields of every length: any bytes decode, and the text, once encoded
// into the field, decodes and encodes again to the same bytes (see CheckEncodedName
// for the letters whose forms are shared). Decoding arbitrary bytes and encoding
// them again need not give the bytes back: several stored forms read as one text.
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

    std::vector<uint8_t> field(size);
    if (!cf::EncodeName(field.data(), text, size)) return 0;
    cf::fuzz::CheckEncodedName(field, text);
    return 0;
}
