/*
 * Implements the upload from receiver to PC, plus flash-reading helpers other workflows share. Run
 * pauses, opens a TransferSession, and RunSteps then tests the port and collects the chunk table
 * and version. It then asks for the output file, picks a flash range from the file's ending, dumps
 * that range, reboots the receiver and writes the file. Database ranges come from
 * LocateDatabaseChunks, which walks the chunk table summing each record's next distance.
 * ReadFlashRanges reads several ranges either with one dump each or cut from one whole-flash dump,
 * splitting progress by bytes.
 */
#include "UploadWorkflow.h"

#include "AllCodeImage.h"
#include "FileUtil.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace cf {

namespace {

// The top of the 32-bit address space, held in 64 bits so that start plus length can be checked
// without wrapping.
constexpr uint64_t kLastAddress = 0xFFFFFFFFu;

bool EndsWith(const std::string& text, const char* tail) {
    const std::string_view t(tail);
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

// Characters (code points) of a UTF-8 text.
size_t CharacterCount(const std::string& text) {
    size_t n = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). For example, "é.a" is 4
    // bytes but 3 characters.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// A range of `length` bytes at `start`, both inside the 32-bit address space.
bool MakeRange(uint64_t start, uint64_t length, FlashRange& range) {
    // Refuses length 0, since that means the whole flash, and refuses any range whose last byte
    // passes 0xFFFFFFFF. Start 0xFFFFFFF0 with length 0x10 is accepted; with length 0x11 it is
    // refused.
    if (length == 0 || length > kLastAddress || start > kLastAddress - length + 1) return false;
    range = {uint32_t(start), uint32_t(length)};
    return true;
}

bool UserRange(const DatabaseChunks& chunks, FlashRange& range, std::string& message) {
    if (!chunks.hasUser) {
        message = kMsgNoUserChunk;
        return false;
    }
    // A chunk no larger than the part before its database gives no range
    // (taken as is, it would read a negative length, or the whole flash).
    if (chunks.userSize <= kUserAreaSkip ||
        !MakeRange(chunks.userStart + kUserAreaSkip, chunks.userSize - kUserAreaSkip,
                   range)) {
        // Covers both a chunk too small to hold a database and a range that would leave the
        // address space.
        message = kMsgUserChunkEmpty;
        return false;
    }
    return true;
}

bool DefaultRange(const DatabaseChunks& chunks, FlashRange& range, std::string& message) {
    if (!chunks.hasDefault) {
        message = kMsgNoDefaultChunk;
        return false;
    }
    // The default range skips kChunkHeaderArea bytes at the chunk's start and ends where the next
    // chunk begins.
    if (chunks.defaultNext <= kChunkHeaderArea ||
        !MakeRange(chunks.defaultStart + kChunkHeaderArea, chunks.defaultNext - kChunkHeaderArea,
                   range)) {
        message = kMsgDefaultChunkEmpty;
        return false;
    }
    return true;
}

}  // namespace

DatabaseChunks LocateDatabaseChunks(const ChunkTable& table) {
    DatabaseChunks found;
    // Each record starts at the sum of the next distances before it. With nexts 0x1000 and 0x2000,
    // the third record starts at 0x3000.
    uint64_t start = 0;
    // Clamped to the table's capacity, so an oversized count reads no record past the array.
    const size_t count = std::min<size_t>(table.count, ChunkTable::kMaxChunks);
    for (size_t i = 0; i < count; ++i) {
        const ChunkInfo& record = table.records[i];
        // A later record with the same id overwrites an earlier one, so the last match wins.
        if (record.id == kDefaultDatabaseChunkId) {
            found.hasDefault = true;
            found.defaultStart = start;
            found.defaultNext = record.next;
        } else if (record.id == kUserDatabaseChunkId) {
            found.hasUser = true;
            found.userStart = start;
            // Widened to 64 bits before 16 is added, so a length near 0xFFFFFFFF does not wrap.
            found.userSize = uint64_t(record.length) + 16;
        }
        start += record.next;
    }
    return found;
}

const char* UploadFileTypes(uint32_t protocolVersion) {
    return protocolVersion >= kProtocolDatabaseUploads ? kUploadTypesDatabases
                                                       : kUploadTypesAllCode;
}

bool UploadRangeFor(const std::string& path, const ChunkTable& table, uint32_t protocolVersion,
                    FlashRange& range, std::string& message) {
    if (EndsWith(path, ".abs")) {
        // Length 0 asks for the whole flash, whatever the protocol version.
        range = {0, 0};
        return true;
    }
    const bool user = EndsWith(path, ".udf");
    if (!user && !EndsWith(path, ".ddf")) {
        message = kMsgIncorrectFileName;
        return false;
    }
    // Below this version the dialog offers only "All Code", and a version-1.0
    // receiver would send its whole flash whatever range was asked.
    if (protocolVersion < kProtocolDatabaseUploads) {
        message = kMsgAllCodeOnly;
        return false;
    }
    return DatabaseAreaRange(user ? DatabaseArea::User : DatabaseArea::Default, table, range,
                             message);
}

bool DatabaseAreaRange(DatabaseArea area, const ChunkTable& table, FlashRange& range,
                       std::string& message) {
    const DatabaseChunks chunks = LocateDatabaseChunks(table);
    return area == DatabaseArea::User ? UserRange(chunks, range, message)
                                      : DefaultRange(chunks, range, message);
}

LinkError DumpFlashRange(StbCommand& command, const FlashRange& range, uint32_t capacity,
                         std::vector<uint8_t>& bytes, const ProgressCallback& progress,
                         const CancelCallback& cancel) {
    // The buffer is zero-filled to capacity. size goes in as that capacity, and a returned size
    // beyond the buffer becomes kLinkGenericError.
    bytes.assign(capacity, 0);
    uint32_t size = capacity;
    LinkError result =
        command.DumpFlash(bytes, size, progress, cancel, range.address, range.length);
    if (result == kLinkOk && size > bytes.size()) result = kLinkGenericError;
    if (result == kLinkOk)
        bytes.resize(size);
    else
        std::vector<uint8_t>().swap(bytes);
    return result;
}

bool ReadFlashRanges(StbCommand& command, bool whole, const std::vector<FlashRange>& ranges,
                     const ProgressCallback& progress, const CancelCallback& cancel,
                     std::vector<std::vector<uint8_t>>& copies, FlashReadFailure& failure) {
    // Every copy starts empty. On failure, the copies before the failing index keep their bytes
    // and the rest stay empty.
    copies.assign(ranges.size(), {});
    if (whole) {
        std::vector<uint8_t> flash;
        const LinkError result =
            DumpFlashRange(command, FlashRange{}, kDumpBufferSize, flash, progress, cancel);
        if (result != kLinkOk) {
            // A failed whole dump reports the index ranges.size(), naming no single range.
            failure = {ranges.size(), result};
            return false;
        }
        for (size_t i = 0; i < ranges.size(); ++i) {
            const FlashRange& range = ranges[i];
            // The sum is taken in 64 bits so it cannot wrap. A range reaching past the dump's end
            // fails with kLinkOk as its code.
            if (uint64_t(range.address) + range.length > flash.size()) {
                failure = {i, kLinkOk};
                return false;
            }
            const auto begin = flash.begin() + std::ptrdiff_t(range.address);
            copies[i].assign(begin, begin + std::ptrdiff_t(range.length));
        }
        return true;
    }
    uint64_t total = 0;
    for (const FlashRange& range : ranges) total += range.length;
    uint64_t done = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const uint64_t length = ranges[i].length;
        // Each range fills the share of the bar its bytes have.
        const ProgressCallback part = [&progress, done, length, total](int percent) {
            // When every range is empty, total is 0 and nothing is reported, so there is no
            // division by zero.
            if (total == 0) return;
            const uint64_t step = uint64_t(std::clamp(percent, 0, 100));
            ReportProgress(progress, int((done * 100 + length * step) / total));
        };
        const LinkError result =
            DumpFlashRange(command, ranges[i], ranges[i].length, copies[i], part, cancel);
        if (result != kLinkOk) {
            failure = {i, result};
            return false;
        }
        done += length;
    }
    return true;
}

UploadWorkflow::UploadWorkflow(LinkSettings settings, TransferUi& ui, TransferTiming timing)
    : m_settings(std::move(settings)), m_ui(ui), m_timing(timing) {}

bool UploadWorkflow::Run() {
    // Reset first, so a failed Run leaves OutputPath empty.
    m_path.clear();
    m_chunks = {};
    // Waits startPauseMs before the port is opened.
    std::this_thread::sleep_for(std::chrono::milliseconds(m_timing.startPauseMs));
    TransferSession session(m_settings, m_ui, m_cancel, m_timing, kUploadCaption);
    if (!session.OpenPort()) return false;
    const bool ok = RunSteps(session);
    session.ClosePort();
    return ok;
}

bool UploadWorkflow::RunSteps(TransferSession& session) {
    if (!session.TestPort(TransferStep::UploadTestPort, TransferStep::UploadPortTested))
        return false;
    const bool informed = session.CollectInfo();
    // Copied before the check, so Chunks() and ProtocolVersion() hold what CollectInfo read even
    // when it failed.
    m_chunks = session.Chunks();
    m_version = session.ProtocolVersion();
    // A cancellation during CollectInfo ends the upload silently, before the file dialog opens.
    if (!informed || session.Canceled()) return false;

    std::string path;
    if (!ChooseOutput(path)) return false;
    FlashRange range;
    std::string refusal;
    // The chosen file's ending decides what is read. A database type the receiver cannot give
    // shows the refusal text and stops here.
    if (!UploadRangeFor(path, m_chunks, m_version, range, refusal)) {
        m_ui.message(refusal);
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!Dump(session, range, bytes)) return false;
    session.Command().RebootStb();  // the file is written whatever the reboot did
    if (!WriteOutput(path, bytes)) return false;
    // Set only after the file is written, so OutputPath stays empty on every failure.
    m_path = path;
    m_ui.ShowStep(TransferStep::UploadFinished, LabelOf(TransferStep::UploadFinished).text);
    return true;
}

bool UploadWorkflow::ChooseOutput(std::string& path) {
    m_ui.ShowStep(TransferStep::UploadStart, LabelOf(TransferStep::UploadStart).text);
    m_ui.ShowBar(TransferBar::Upload);
    FileRequest request;
    request.save = true;
    request.filter = UploadFileTypes(m_version);
    if (!m_ui.ChooseFile(request, path)) return false;
    // A path under five characters gets ".abs" appended: "a.b" becomes "a.b.abs", while the
    // five-character "x.udf" is kept.
    if (CharacterCount(path) < 5) path += ".abs";
    return true;
}

bool UploadWorkflow::Dump(TransferSession& session, const FlashRange& range,
                          std::vector<uint8_t>& bytes) {
    const ProgressCallback progress = [this](int percent) {
        m_ui.SetProgress(TransferBar::Upload, percent);
    };
    // The dump buffer caps any upload; a dump that does not fit in kDumpBufferSize fails.
    if (DumpFlashRange(session.Command(), range, kDumpBufferSize, bytes, progress,
                       session.CancelCheck()) == kLinkOk)
        return true;
    // A cancelled dump ends silently; only a real link failure shows "Upload fail".
    if (!session.Canceled()) m_ui.message(kMsgUploadFail);
    return false;
}

bool UploadWorkflow::WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes) {
    // A failed write shows the "Can not open file!" warning and returns false, so Run reports no
    // output path.
    if (WriteFileAtomically(path, bytes)) return true;
    m_ui.warning(kMsgCannotOpenFile);
    return false;
}

}  // namespace cf
