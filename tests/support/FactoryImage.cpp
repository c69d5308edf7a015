/*
 * Builds a full factory flash image: the bundled sample list is imported into a database with the
 * bundled schema and packed into a default database area, then FlashImageBuilder lays out boot,
 * code, default and user chunks in that order. The code chunk takes whatever the fixed boot,
 * default and user spans leave of the requested size.
 */
#include "FactoryImage.h"

#include "ChannelDatabase.h"
#include "DefaultDatabaseFile.h"
#include "FlashImageBuilder.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "Prompter.h"
#include "TestSchemas.h"
#include "TextFileImport.h"

#include <algorithm>

namespace cf {

namespace {

constexpr size_t kHeaderArea = 128;
constexpr size_t kUserAreaOffset = 0x20080;
constexpr uint32_t kBootSpan = 0x8000;
constexpr uint32_t kDefaultSpan = 0x10000;
constexpr size_t kMinFactoryImage = 0x100000;

// The sample's channels as a compressed default database area (a ".ddf").
bool SampleDefaultArea(std::vector<uint8_t>& area, std::string& error)
{
    RecordingPrompter prompter;
    MemoryProfile profile;
    ChannelDatabase db(test::BundledSchema(), prompter);
    NavigatorModel navigator(db);
    DefaultAreaLayout layout;
    if (ImportTextFile(db, navigator, profile, FactorySamplePath()) &&
        BuildDefaultDatabase(db, profile, false, nullptr, area, layout))
        return true;
    // The reason carries each message the prompter showed, each after ": ".
    error = "cannot build the default database from " + FactorySamplePath();
    for (const std::string& text : prompter.shown()) error += ": " + text;
    return false;
}

}  // namespace

std::string FactorySamplePath()
{
#ifdef CHANFORGE_SOURCE_DIR
    return std::string(CHANFORGE_SOURCE_DIR) + "/samples/europe.txt";
#else
    // Without CHANFORGE_SOURCE_DIR the path is relative to the working directory.
    return "samples/europe.txt";
#endif
}

std::vector<uint8_t> FactoryImage(std::string& error, size_t totalSize)
{
    std::vector<uint8_t> defaultArea;
    if (!SampleDefaultArea(defaultArea, error)) return {};
    totalSize = std::max(totalSize, kMinFactoryImage);
    // The receiver's own data before the user area and the user area itself are
    // erased flash; the chunk carries no CRC, as a receiver's user chunk does not.
    const size_t userBody = kUserAreaOffset - kHeaderArea + kFactoryUserSectors * kFactorySectorSize;
    const size_t userSpan = kHeaderArea + userBody;
    const uint32_t codeSpan = static_cast<uint32_t>(totalSize - kBootSpan - kDefaultSpan - userSpan);
    using Chunk = FlashImageBuilder::Chunk;
    Chunk boot{kBootChunkId, FlashImageBuilder::FirmwareLike(kBootSpan - kHeaderArea, 1), kBootSpan, false,
               "boot", "1.0", ""};
    Chunk code{kCodeChunkId, FlashImageBuilder::FirmwareLike(codeSpan - kHeaderArea, 2), codeSpan, false,
               "main", "1.0", "code"};
    // A default area longer than its span less 128 makes the chunk grow, and the image then
    // exceeds totalSize.
    Chunk def{kDefaultDbChunkId, std::move(defaultArea), kDefaultSpan, false, "default", "db", ""};
    Chunk user{kUserDbChunkId, std::vector<uint8_t>(userBody, 0xFF), 0, true, "user", "db", ""};
    return FlashImageBuilder().Add(boot).Add(code).Add(def).Add(user).Build();
}

}  // namespace cf
