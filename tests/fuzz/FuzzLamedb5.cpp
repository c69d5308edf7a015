// lamedb of format 5, read alone and as the "lamedb5" of a settings folder.
#include "FuzzEnigma2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cf::fuzz::FuzzLamedb(data, size, 5, "lamedb5");
    return 0;
}
