// Bouquet files: the bytes read as an index ("bouquets.tv") and as a
// userbouquet, then the import of a settings folder with a fixed lamedb in
// which they are both (bit 0 of the first byte chooses which file they are).
#include <string>
#include <vector>

#include "Bouquets.h"
#include "FuzzEnigma2.h"

namespace {

constexpr const char* kLamedb =
    "eDVB services /4/\ntransponders\n00820000:0001:013e\n\ts 11000000:27500000:0:3:130:2:0\n/\n"
    "end\nservices\n0101:00820000:0001:013e:1:0:0\nOne\np:P,c:000100\n"
    "0102:00820000:0001:013e:2:0:0\nTwo\np:P,c:010200\nend\n";
constexpr const char* kIndex =
    "#NAME Bouquets (TV)\n#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.f.tv\" ORDER BY bouquet\n";
constexpr const char* kBouquet = "#NAME F\n#SERVICE 1:0:1:101:1:13E:820000:0:0:0:\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    cf::e2::ReadError error;
    std::vector<std::string> names;
    const bool indexRead = cf::e2::ReadBouquetIndex(text, "bouquets.tv", names, error);
    cf::fuzz::CheckRefusal(indexRead, names, {}, error, "bouquets.tv");
    cf::e2::Bouquet bouquet;
    const bool read = cf::e2::ReadBouquet(text, "userbouquet.f.tv", bouquet, error);
    cf::fuzz::CheckRefusal(read, bouquet.services, {}, error, "userbouquet.f.tv");
    FUZZ_CHECK(read || bouquet.name.empty());
    for (const std::string& name : names)
        if (cf::e2::IsPlainFileName(name)) FUZZ_CHECK(name.find('/') == std::string::npos);

    const std::string& folder = cf::fuzz::Enigma2Folder();
    static bool written = false;
    if (!written) cf::fuzz::WriteText(folder + "/lamedb", kLamedb);
    written = true;
    const bool asIndex = data[0] & 1;
    cf::fuzz::WriteText(folder + "/bouquets.tv", asIndex ? text : kIndex);
    cf::fuzz::WriteText(folder + "/userbouquet.f.tv", asIndex ? kBouquet : text);
    cf::fuzz::ImportAndCheck(folder, true);
    return 0;
}
