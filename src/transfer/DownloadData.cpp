/*
 * Builds the bytes a download sends for the receiver's database chunks, from a whole flash image
 * (.abs) or a single database file (.ddf, .udf). A DownloadPlan is first made from the receiver's
 * chunk table by PlanFromChunkTable. PrepareDownloadData then picks the path by the last three
 * characters of the file name and checks that the chunks exist and fit. It attaches each chunk as
 * a buffer of the receiver's chunk size, padded with 0xFF, and marks it replaced. ForeseeDownload
 * runs the same preparation silently against a table built from the image itself, and
 * ReplacedBlocks lists the prepared buffers.
 */
#include "DownloadData.h"

#include "AllCodeImage.h"
#include "ByteIo.h"
#include "FileUtil.h"
#include "Prompter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

namespace cf {

namespace {

// No receiver's flash comes near this; a larger ".abs" is not read into memory.
constexpr uint64_t kMaxImageFile = 0x10000000;
// The ".ddf" header's length counts the file and the header area behind the
// 16-byte chunk header.
constexpr uint32_t kDdfLengthExtra = 112;

enum class Database { Default, User };

// Where a database chunk lies in an image file.
struct FileChunk {
    bool found = false;
    uint64_t position = 0;
    uint64_t size = 0;
};

// Compared case-sensitively and without the dot, so "x.ABS" is not recognised.
std::string LastThree(const std::string& path) {
    return path.size() < 3 ? std::string() : path.substr(path.size() - 3);
}

bool FileSize(const std::string& path, uint64_t& size) {
    std::error_code ec;
    // The error_code overload reports a missing or unreadable file instead of throwing.
    const auto n = std::filesystem::file_size(path, ec);
    if (ec) return false;
    size = n;
    return true;
}

int IndexOf(const DownloadPlan& plan, Database db) {
    return db == Database::User ? plan.userIndex : plan.defaultIndex;
}

uint64_t ReceiverSize(const DownloadPlan& plan, Database db) {
    // The user size is its header length plus the 16-byte chunk header, and the default size is
    // its next distance; both are 0 when the chunk is absent.
    return db == Database::User ? plan.ReceiverUserSize() : plan.ReceiverDefaultSize();
}

// The receiver must name the chunk, at a size a buffer can hold.
bool ReceiverHas(const DownloadPlan& plan, Database db, Prompter& prompter) {
    if (IndexOf(plan, db) < 0) {
        prompter.message(db == Database::User ? kMsgReceiverNoUser : kMsgReceiverNoDefault);
        return false;
    }
    if (ReceiverSize(plan, db) > kMaxDownloadChunk) {
        prompter.message(WithHexSize(kMsgReceiverChunkTooLarge, kMaxDownloadChunk));
        return false;
    }
    return true;
}

// A buffer of the receiver's chunk size, 0xFF, starting with `bytes`.
void Attach(DownloadPlan& plan, Database db, const uint8_t* bytes, size_t count) {
    DownloadChunk& chunk = plan.chunks[size_t(IndexOf(plan, db))];
    // Precondition: count is at most the receiver's chunk size, which each caller checks before
    // attaching.
    chunk.data.assign(size_t(ReceiverSize(plan, db)), 0xFF);
    std::copy(bytes, bytes + count, chunk.data.begin());
    chunk.replaced = true;
}

// ".ddf" and ".udf": the receiver's header area, then the whole file.
bool PrepareDatabaseFile(const std::string& path, Database db, DownloadPlan& plan,
                         Prompter& prompter) {
    if (!ReceiverHas(plan, db, prompter)) return false;
    uint64_t fileSize = 0;
    if (!FileSize(path, fileSize)) {
        prompter.message(kMsgCantReadFile);
        return false;
    }
    const uint64_t limit = ReceiverSize(plan, db);
    // For example, with a 0x10000-byte chunk a file of exactly 0x10000 bytes is refused, because
    // the header area goes in front of it.
    if (fileSize + kChunkHeaderAreaSize > limit) {
        prompter.message(WithHexSize(db == Database::User ? kMsgUdfTooLarge : kMsgDdfTooLarge,
                                     uint32_t(limit)));
        return false;
    }
    std::vector<uint8_t> bytes(kChunkHeaderAreaSize);
    std::vector<uint8_t> file;
    // The size is compared again in case the file changed between the size query and the read.
    if (!ReadWholeFile(path, file) || file.size() != fileSize) {
        prompter.message(kMsgCantReadFile);
        return false;
    }
    const ChunkHeaderArea& header = db == Database::User ? plan.userHeader : plan.defaultHeader;
    std::copy(header.begin(), header.end(), bytes.begin());
    bytes.insert(bytes.end(), file.begin(), file.end());
    // The receiver's user header keeps its length; a default database announces its own.
    if (db == Database::Default) StoreU32be(bytes.data() + 4, uint32_t(fileSize + kDdfLengthExtra));
    StoreU32be(bytes.data() + 12, kNoCrcCheck);
    Attach(plan, db, bytes.data(), bytes.size());
    return true;
}

// A default chunk that ends the chain reaches to the end of the file.
FileChunk FindFileChunk(const ImageChunks& walk, Database db, uint64_t fileSize) {
    FileChunk out;
    const ImageChunk* chunk = FindChunk(walk, db == Database::User ? kUserChunk : kDefaultChunk);
    if (!chunk) return out;
    out.found = true;
    out.position = chunk->offset;
    // A user chunk spans its length plus the 16-byte header, so length 0x7FF0 gives 0x8000; a
    // default chunk spans its next distance.
    if (db == Database::User)
        out.size = uint64_t(chunk->header.length) + 16;
    else
        out.size = chunk->header.next != 0 ? chunk->header.next : fileSize - chunk->offset;
    return out;
}

bool ReadImage(const std::string& path, std::vector<uint8_t>& image, ImageChunks& walk) {
    uint64_t size = 0;
    // The size is checked before reading, so an oversized file is never loaded; at least one chunk
    // must parse for the image to count.
    if (!FileSize(path, size) || size > kMaxImageFile || !ReadWholeFile(path, image)) return false;
    return ParseImageChunks(image, walk, std::numeric_limits<uint32_t>::max()) > 0;
}

// The chunks to send must exist on both sides.
bool ImageChunksPresent(const DownloadPlan& plan, const AbsChoice& choice, const FileChunk& def,
                        const FileChunk& user, Prompter& prompter) {
    // Receiver-side checks come first, so a receiver lacking a chunk is reported before a file
    // lacking it.
    if (choice.sendDefault && !ReceiverHas(plan, Database::Default, prompter)) return false;
    if (choice.sendUser && !ReceiverHas(plan, Database::User, prompter)) return false;
    if (choice.sendDefault && !def.found) {
        prompter.message(kMsgFileNoDefault);
        return false;
    }
    if (choice.sendUser && !user.found) {
        prompter.message(kMsgFileNoUser);
        return false;
    }
    return true;
}

// Every database chunk of the file must fit the receiver's, sent or not.
bool ImageChunksFit(const DownloadPlan& plan, const FileChunk& def, const FileChunk& user,
                    Prompter& prompter) {
    // A chunk the receiver lacks is skipped here; if that chunk was chosen, ImageChunksPresent has
    // already refused it.
    if (def.found && plan.defaultIndex >= 0 && def.size > plan.ReceiverDefaultSize()) {
        prompter.message(WithHexSize(kMsgAbsDefaultTooLarge, uint32_t(plan.ReceiverDefaultSize())));
        return false;
    }
    if (user.found && plan.userIndex >= 0 && user.size > plan.ReceiverUserSize()) {
        prompter.message(WithHexSize(kMsgAbsUserTooLarge, uint32_t(plan.ReceiverUserSize())));
        return false;
    }
    return true;
}

bool AttachImageChunk(const std::vector<uint8_t>& image, const FileChunk& chunk, Database db,
                      DownloadPlan& plan, Prompter& prompter) {
    // Catches a header that claims more bytes than were read, such as a default chunk at 0x1000
    // with next 0x9000 in a 0x8000-byte image.
    if (chunk.position + chunk.size > image.size()) {
        // The header announces more data than the file holds.
        prompter.message(kMsgCantReadFile);
        return false;
    }
    Attach(plan, db, image.data() + chunk.position, size_t(chunk.size));
    return true;
}

bool PrepareImage(const std::string& path, const AbsChoice& choice, DownloadPlan& plan,
                  Prompter& prompter) {
    std::vector<uint8_t> image;
    ImageChunks walk;
    if (!ReadImage(path, image, walk)) {
        prompter.message(kMsgGetFileBlocksError);
        return false;
    }
    const FileChunk def = FindFileChunk(walk, Database::Default, image.size());
    const FileChunk user = FindFileChunk(walk, Database::User, image.size());
    if (!ImageChunksPresent(plan, choice, def, user, prompter)) return false;
    if (!ImageChunksFit(plan, def, user, prompter)) return false;
    // If the user chunk fails after the default one was attached, PrepareDownloadData's Release
    // undoes the attachment.
    if (choice.sendDefault && !AttachImageChunk(image, def, Database::Default, plan, prompter))
        return false;
    if (choice.sendUser && !AttachImageChunk(image, user, Database::User, plan, prompter))
        return false;
    return true;
}

// The chunk table a receiver with the image's flash would report.
ChunkTable TableOfImage(const std::vector<uint8_t>& image, const ImageChunks& walk) {
    ChunkTable table;
    for (const ImageChunk& chunk : walk.chunks) {
        // Chunks beyond the table's capacity are dropped.
        if (table.count == ChunkTable::kMaxChunks) break;
        ChunkInfo& info = table.records[table.count++];
        info.id = chunk.header.id;
        info.length = chunk.header.length;
        info.next = chunk.header.next;
        info.check = chunk.header.check;
        const auto text = [&](size_t at, std::array<uint8_t, ChunkInfo::kTextSize>& field) {
            // A text field is copied only when the image holds it whole; otherwise it keeps the
            // value of a default-constructed record.
            if (chunk.offset + at + field.size() <= image.size())
                std::copy_n(image.begin() + chunk.offset + at, field.size(), field.begin());
        };
        text(16, info.text1);
        text(32, info.text2);
        text(48, info.text3);
    }
    return table;
}

}  // namespace

std::vector<std::span<const uint8_t>> ReplacedBlocks(const DownloadPlan& plan) {
    std::vector<std::span<const uint8_t>> blocks;
    for (const DownloadChunk& chunk : plan.chunks)
        if (chunk.replaced) blocks.emplace_back(chunk.data);
    return blocks;
}

DownloadPlan ForeseeDownload(const std::string& path, const AbsChoice& choice) {
    DownloadPlan plan;
    std::vector<uint8_t> image;
    ImageChunks walk;
    // Only .abs images can be foreseen, because only they carry a chunk table of their own.
    if (LastThree(path) != "abs" || !ReadImage(path, image, walk)) return plan;
    plan = PlanFromChunkTable(TableOfImage(image, walk));
    SilentPrompter silent;
    // A failed preparation resets the whole plan, table included, rather than leaving it half
    // filled.
    if (!PrepareDownloadData(path, choice, plan, silent)) plan = DownloadPlan{};
    return plan;
}

uint64_t DownloadPlan::ReceiverDefaultSize() const {
    return defaultIndex < 0 ? 0 : chunks[size_t(defaultIndex)].info.next;
}

uint64_t DownloadPlan::ReceiverUserSize() const {
    return userIndex < 0 ? 0 : uint64_t(chunks[size_t(userIndex)].info.length) + 16;
}

void DownloadPlan::Release() {
    for (DownloadChunk& chunk : chunks) {
        chunk.replaced = false;
        // Swapping with an empty vector frees the capacity, which clear() would keep.
        std::vector<uint8_t>().swap(chunk.data);
    }
}

ChunkHeaderArea RebuildChunkHeader(const ChunkInfo& info) {
    ChunkHeaderArea header;
    // Bytes the info does not supply stay 0xFF.
    header.fill(0xFF);
    StoreU32be(header.data(), info.id);
    StoreU32be(header.data() + 4, info.length);
    StoreU32be(header.data() + 8, info.next);
    StoreU32be(header.data() + 12, info.check);
    std::copy(info.text1.begin(), info.text1.end(), header.begin() + 16);
    std::copy(info.text2.begin(), info.text2.end(), header.begin() + 32);
    std::copy(info.text3.begin(), info.text3.end(), header.begin() + 48);
    return header;
}

DownloadPlan PlanFromChunkTable(const ChunkTable& table) {
    DownloadPlan plan;
    const size_t count = std::min<size_t>(table.count, ChunkTable::kMaxChunks);
    for (size_t i = 0; i < count; ++i) {
        DownloadChunk chunk;
        chunk.info = table.records[i];
        // The table's data pointer is not carried over; the plan keeps its own buffers.
        chunk.info.data = nullptr;
        // If an id appears more than once, the last chunk with it wins.
        if (chunk.info.id == kDefaultDatabaseChunkId) plan.defaultIndex = int(i);
        if (chunk.info.id == kUserDatabaseChunkId) plan.userIndex = int(i);
        plan.chunks.push_back(std::move(chunk));
    }
    if (plan.defaultIndex >= 0)
        plan.defaultHeader = RebuildChunkHeader(plan.chunks[size_t(plan.defaultIndex)].info);
    if (plan.userIndex >= 0)
        plan.userHeader = RebuildChunkHeader(plan.chunks[size_t(plan.userIndex)].info);
    return plan;
}

bool PrepareDownloadData(const std::string& path, const AbsChoice& choice, DownloadPlan& plan,
                         Prompter& prompter) {
    // Released first, so bytes prepared from an earlier file are never sent alongside this one's.
    plan.Release();
    const std::string ending = LastThree(path);
    bool ok = false;
    if (ending == "abs")
        ok = PrepareImage(path, choice, plan, prompter);
    else if (ending == "ddf")
        ok = PrepareDatabaseFile(path, Database::Default, plan, prompter);
    else if (ending == "udf")
        ok = PrepareDatabaseFile(path, Database::User, plan, prompter);
    else
        prompter.message(kMsgUnrecognizedFileType);
    if (!ok) plan.Release();
    return ok;
}

// Only the first "%08X" is replaced, so 0x10000 becomes "00010000"; a format without it is
// returned unchanged.
std::string WithHexSize(const char* format, uint32_t value) {
    std::string text(format);
    const size_t at = text.find("%08X");
    if (at == std::string::npos) return text;
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", value);
    return text.replace(at, 4, digits);
}

}  // namespace cf
