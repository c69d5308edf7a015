#include "DatabaseFiles.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "AllCodeImage.h"
#include "ByteIo.h"
#include "ChannelDatabase.h"
#include "DefaultDatabaseFile.h"
#include "FileUtil.h"
#include "FlashDbImage.h"
#include "Prompter.h"

namespace cf {

namespace {

bool FailLoad(ChannelDatabase& db) {
    // Nothing of a failed load stays visible.
    db.Reset();
    return false;
}

bool ReadFile(ChannelDatabase& db, const std::string& path, std::vector<uint8_t>& bytes) {
    if (ReadWholeFile(path, bytes)) return true;
    db.prompter().message(std::string(kMsgCannotRead) + "\"" + path + "\"");
    return false;
}

bool WriteFile(ChannelDatabase& db, const std::string& path, const std::vector<uint8_t>& bytes) {
    if (WriteFileAtomically(path, bytes)) return true;
    db.prompter().message(std::string(kMsgCannotWrite) + "\"" + path + "\"");
    return false;
}

// size bytes at offset, cut at the image's end.
std::span<const uint8_t> AreaOf(std::span<const uint8_t> image, uint32_t offset, uint32_t size) {
    if (offset >= image.size()) return {};
    return image.subspan(offset, std::min<size_t>(size, image.size() - offset));
}

// Mounts a sector image into the database and converts its nodes.
bool MountUserArea(ChannelDatabase& db, std::span<const uint8_t> area) {
    if (!db.LoadStoredBytes(area) || !MountFlashImage(db, area.size())) {
        db.prompter().message(kMsgBadUserDatabase);
        return false;
    }
    db.BuildViews();
    return db.ConvertToTemplateLayout();
}

// Reads an image and walks its chunks; shows "Unrecognized bin file" when the
// file is unreadable, the walk fails or the chunk of kind is absent.
const ImageChunk* ReadImage(ChannelDatabase& db, const std::string& path,
                            std::vector<uint8_t>& image, ImageChunks& walk, int kind) {
    const ImageChunk* chunk = nullptr;
    if (ReadWholeFile(path, image) && ParseImageChunks(image, walk) > 0)
        chunk = FindChunk(walk, kind);
    // A chunk at the image's very start is not a database chunk.
    if (chunk && chunk->offset != 0) return chunk;
    db.prompter().message(kMsgUnrecognizedBin);
    return nullptr;
}

// Reads the favourite groups and further user-data items of the image's default area.
bool ReadImageUserData(ChannelDatabase& db, std::span<const uint8_t> image) {
    const ImageBookkeeping& book = db.Image();
    SubChunk1Header header;
    // Without a default chunk there is no header to read: reported as a bad header.
    if (book.defaultOffset == 0) {
        db.prompter().message(kMsgSubChunk1);
        return false;
    }
    const uint32_t size = book.defaultSize ? book.defaultSize : kDefaultAreaFallbackSize;
    const std::span<const uint8_t> area = AreaOf(image, book.defaultOffset, size);
    if (!SubChunk1Header::Parse(area, header)) {
        db.prompter().message(kMsgSubChunk1);
        return false;
    }
    return header.userDataOffset == 0 || ReadUserDataChain(db, area, header.userDataOffset);
}

// The further user-data items of an image's current default area, when it has any.
bool ImageFurtherItems(std::span<const uint8_t> area, UserDataBlob& further) {
    SubChunk1Header header;
    return SubChunk1Header::Parse(area, header) && header.userDataOffset != 0 &&
           ReadFurtherUserDataItems(area, header.userDataOffset, further) && further.present;
}

}  // namespace

bool LoadUserFile(ChannelDatabase& db, const Profile& profile, const std::string& path) {
    db.Reset();
    std::vector<uint8_t> bytes;
    if (!ReadFile(db, path, bytes) || !MountUserArea(db, bytes)) return FailLoad(db);
    // The sector image carries no group names: they come from the profile.
    db.CreateDefaultFavoriteGroups(profile);
    return true;
}

bool LoadDefaultFile(ChannelDatabase& db, const std::string& path, bool raw) {
    db.Reset();
    std::vector<uint8_t> bytes;
    if (!ReadFile(db, path, bytes) || !ReadDefaultArea(db, bytes, raw)) return FailLoad(db);
    return true;
}

bool LoadUserFromImage(ChannelDatabase& db, const std::string& path) {
    db.Reset();
    std::vector<uint8_t> image;
    if (!ReadWholeFile(path, image) || !ParseImage(db, image) || db.Image().userOffset == 0) {
        db.prompter().message(kMsgUnrecognizedBin);
        return FailLoad(db);
    }
    const ImageBookkeeping book = db.Image();
    const uint32_t size = book.userSize ? book.userSize : kUserAreaFallbackSize;
    if (!MountUserArea(db, AreaOf(image, book.userOffset, size))) return FailLoad(db);
    if (!ReadImageUserData(db, image)) return FailLoad(db);
    return true;
}

bool LoadDefaultFromImage(ChannelDatabase& db, const std::string& path) {
    db.Reset();
    std::vector<uint8_t> image;
    if (!ReadWholeFile(path, image) || !ParseImage(db, image) || db.Image().defaultOffset == 0) {
        db.prompter().message(kMsgUnrecognizedBin);
        return FailLoad(db);
    }
    const ImageBookkeeping& book = db.Image();
    const uint32_t size = book.defaultSize ? book.defaultSize : kDefaultAreaFallbackSize;
    if (!ReadDefaultArea(db, AreaOf(image, book.defaultOffset, size), false)) return FailLoad(db);
    return true;
}

bool SaveUserFile(ChannelDatabase& db, const std::string& path) {
    std::vector<uint8_t> bytes;
    return BuildUserImage(db, bytes, 0) && WriteFile(db, path, bytes);
}

bool SaveDefaultFile(ChannelDatabase& db, const Profile& profile, const std::string& path,
                     bool raw) {
    std::vector<uint8_t> bytes;
    DefaultAreaLayout layout;
    return BuildDefaultDatabase(db, profile, raw, nullptr, bytes, layout) &&
           WriteFile(db, path, bytes);
}

bool SaveUserIntoImage(ChannelDatabase& db, const std::string& path) {
    std::vector<uint8_t> image;
    ImageChunks walk;
    const ImageChunk* chunk = ReadImage(db, path, image, walk, kUserChunk);
    if (!chunk) return false;
    const ImageAreas areas = AreasOf(walk, image.size());
    // The area is rewritten whole, but never beyond the chunk or the image's end;
    // an image without room for a user area takes no database.
    const size_t room = AreaOf(image, areas.userOffset, areas.userSize).size();
    std::vector<uint8_t> user;
    if (room == 0) {
        db.prompter().message(kSaveUserOutOfRangeMessage);
        return false;
    }
    if (!BuildUserImage(db, user, int64_t(room))) return false;
    std::copy(user.begin(), user.end(), image.begin() + areas.userOffset);
    // A user chunk with a real CRC covers the area: without a fresh check the
    // saved image would no longer walk.
    RefreshChunkCrc(image, chunk->offset);
    return WriteFile(db, path, image);
}

bool SaveDefaultIntoImage(ChannelDatabase& db, const Profile& profile, const std::string& path) {
    std::vector<uint8_t> image;
    ImageChunks walk;
    const ImageChunk* chunk = ReadImage(db, path, image, walk, kDefaultChunk);
    if (!chunk) return false;
    const uint32_t chunkOffset = chunk->offset;
    const ImageAreas areas = AreasOf(walk, image.size());
    const std::span<const uint8_t> oldArea = AreaOf(image, areas.defaultOffset, areas.defaultSize);
    // Further items come from the image's own chain when it has any, else from the load.
    UserDataBlob further;
    const bool imageHasFurther = ImageFurtherItems(oldArea, further);
    std::vector<uint8_t> area;
    DefaultAreaLayout layout;
    if (!BuildDefaultDatabase(db, profile, false, imageHasFurther ? &further : nullptr, area, layout))
        return false;
    // Writing past the area would overwrite the next chunk.
    if (area.size() > oldArea.size()) {
        db.prompter().message(kMsgDefaultTooLong);
        return false;
    }
    std::copy(area.begin(), area.end(), image.begin() + areas.defaultOffset);
    const size_t length = kChunkHeaderArea + layout.compressed + layout.padding + layout.chain;
    StoreU32be(image.data() + chunkOffset + 4, uint32_t(length));
    StoreU32be(image.data() + chunkOffset + 12, kNoCrcMark);
    return WriteFile(db, path, image);
}

}  // namespace cf
