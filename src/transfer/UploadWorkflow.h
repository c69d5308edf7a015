#pragma once

#include "ChunkTable.h"
#include "Document.h"
#include "LinkSettings.h"
#include "TransferSession.h"
#include "TransferUi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cf {

inline constexpr const char* kUploadCaption = "Upload (STB --> PC)";
// File types offered for the received file, by protocol version.
inline constexpr const char* kUploadTypesDatabases =
    "User Database(*.udf)|Default Database(*.ddf)|All Code(*.abs)|";
inline constexpr const char* kUploadTypesAllCode = "All Code(*.abs)|";
// From this protocol version on, the databases can be uploaded on their own.
inline constexpr uint32_t kProtocolDatabaseUploads = 0x21;

inline constexpr const char* kMsgIncorrectFileName = "Incorrect File Name.";
inline constexpr const char* kMsgUploadFail = "Upload fail";
inline constexpr const char* kMsgCannotOpenFile = "Can not open file!";
inline constexpr const char* kWarningCaption = "Warning";
// Ranges the receiver's chunk table cannot give.
inline constexpr const char* kMsgNoUserChunk = "The receiver has no user database chunk.";
inline constexpr const char* kMsgNoDefaultChunk = "The receiver has no default database chunk.";
inline constexpr const char* kMsgUserChunkEmpty =
    "The receiver's user database chunk holds no database.";
inline constexpr const char* kMsgDefaultChunkEmpty =
    "The receiver's default database chunk holds no database.";
// A database file asked of a receiver whose protocol only dumps its whole flash.
inline constexpr const char* kMsgAllCodeOnly = "This receiver can only upload All Code(*.abs).";

// The dump buffer: no upload may deliver more.
inline constexpr uint32_t kDumpBufferSize = 0x800000;

// The database chunks of a receiver's chunk table and where they start in its
// flash (the sum of the `next` distances before them).
struct DatabaseChunks {
    bool hasDefault = false;
    uint64_t defaultStart = 0;
    uint32_t defaultNext = 0;
    bool hasUser = false;
    uint64_t userStart = 0;
    uint64_t userSize = 0;  // length + 16
};
DatabaseChunks LocateDatabaseChunks(const ChunkTable& table);

// A flash region to dump; length 0 is the whole flash.
struct FlashRange {
    uint32_t address = 0;
    uint32_t length = 0;
};

// The flash range of one database area in the receiver's chunk table, whatever
// the protocol version: the range an upload into a ".udf" (user) or a ".ddf"
// (default) reads. False with the message to show when the table gives none.
bool DatabaseAreaRange(DatabaseArea area, const ChunkTable& table, FlashRange& range,
                       std::string& message);

// Dumps `range` of the receiver's flash into `bytes`, which holds `capacity`
// bytes while the dump runs and then the dumped bytes only. The dump is refused
// when it would not fit. The receiver is told of a cancellation.
LinkError DumpFlashRange(StbCommand& command, const FlashRange& range, uint32_t capacity,
                         std::vector<uint8_t>& bytes, const ProgressCallback& progress,
                         const CancelCallback& cancel);

// Why ReadFlashRanges stopped: the range it could not read (the number of
// ranges for the whole flash) and the link's code (kLinkOk: the whole flash
// ended before that range).
struct FlashReadFailure {
    size_t index = 0;
    LinkError error = kLinkOk;
};

// Reads each of `ranges` of the receiver's flash into `copies` with
// DumpFlashRange: one ranged dump each, or with `whole` one dump of the whole
// flash that every range is cut out of. `progress` follows all of the reading.
// False with `failure` set; a cancellation is the link's code 6.
bool ReadFlashRanges(StbCommand& command, bool whole, const std::vector<FlashRange>& ranges,
                     const ProgressCallback& progress, const CancelCallback& cancel,
                     std::vector<std::vector<uint8_t>>& copies, FlashReadFailure& failure);

// The file types the save dialog offers at a protocol version.
const char* UploadFileTypes(uint32_t protocolVersion);

// The region an upload into `path` reads, by the path's last four characters
// (case-sensitive): ".abs" the whole flash, ".udf" the user database area,
// ".ddf" the default database. False with the message to show for any other
// ending, a type the protocol version does not offer, or a database the chunk
// table does not give with a positive size.
bool UploadRangeFor(const std::string& path, const ChunkTable& table, uint32_t protocolVersion,
                    FlashRange& range, std::string& message);

// Upload (receiver to PC): reads the whole flash or one database of the
// receiver into a file the user names. Run() drives the steps on the calling
// thread; the front end may call Cancel() from any thread meanwhile. One
// workflow serves one dialog: its cancel flag starts clear and stays set.
class UploadWorkflow {
public:
    UploadWorkflow(LinkSettings settings, TransferUi& ui, TransferTiming timing = {});

    // Connects, asks for the file, dumps, reboots the receiver and writes the
    // file (through a temporary, so a failure leaves no partial file). True when
    // the file was written; every failure has shown its message, except a
    // cancellation, which ends silently. The port is closed in every case.
    bool Run();

    // Asks the running transfer to stop at its next check; the receiver is told.
    void Cancel() { m_cancel.Set(); }
    bool Canceled() const { return m_cancel.IsSet(); }

    // The file written by the last successful Run, else empty.
    const std::string& OutputPath() const { return m_path; }
    // The receiver's chunk table and the protocol version the last Run settled on.
    const ChunkTable& Chunks() const { return m_chunks; }
    uint32_t ProtocolVersion() const { return m_version; }

private:
    bool RunSteps(TransferSession& session);
    bool ChooseOutput(std::string& path);
    bool Dump(TransferSession& session, const FlashRange& range, std::vector<uint8_t>& bytes);
    bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes);

    LinkSettings m_settings;
    TransferUi& m_ui;
    TransferTiming m_timing;
    CancelFlag m_cancel;
    ChunkTable m_chunks;
    uint32_t m_version = 0;
    std::string m_path;
};

}  // namespace cf
