// lamedb of format 4, read alone and as the "lamedb" of a settings folder.
#include "FuzzEnigma2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cf::fuzz::FuzzLamedb(data, size, 4, "lamedb");
    return 0;
}
