/*
 * Checks a burned download by reading the replaced chunks back from the receiver and comparing
 * them with the bytes that were sent, then words the result for the user. SentChunks turns the
 * plan into chunks with flash addresses. CheckBurn converts these to 32-bit ranges, reads them
 * with ReadFlashRanges and records the first differing offset of each chunk through
 * FirstDifference. VerifyFailureMessage turns a failed BurnCheck into text, pointing each affected
 * database at its backup file.
 */
#include "BurnVerify.h"

#include <algorithm>
#include <cstdio>

#include "ReceiverBackup.h"
#include "TransferUi.h"
#include "UploadWorkflow.h"

namespace cf {

namespace {

// 2^32, one past the highest 32-bit address, held in 64 bits so range ends can be compared without
// wrapping.
constexpr uint64_t kAddressSpace = uint64_t(0xFFFFFFFFu) + 1;

template <typename... Args>
std::string Format(const char* format, Args... args) {
    // The first call only measures; the buffer gets one extra byte for the terminator snprintf
    // writes, which is trimmed afterwards.
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) return {};
    std::string text(size_t(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(size_t(length));
    return text;
}

// The flash ranges of the chunks; false with the first one outside the
// receiver's 32-bit address space.
bool RangesOf(const std::vector<SentChunk>& sent, std::vector<FlashRange>& ranges,
              size_t& outside) {
    for (size_t i = 0; i < sent.size(); ++i) {
        const uint64_t size = sent[i].bytes.size();
        // Written as address > space - size so the sum cannot overflow: a 0x100-byte chunk at
        // 0xFFFFFF80 would end past 2^32 and is rejected, as is an empty chunk.
        if (size == 0 || size > kAddressSpace || sent[i].address > kAddressSpace - size) {
            outside = i;
            return false;
        }
        ranges.push_back({uint32_t(sent[i].address), uint32_t(size)});
    }
    return true;
}

BurnCheck NotRead(const SentChunk& chunk, std::string reason) {
    BurnCheck check;
    check.result = BurnCheck::Result::NotRead;
    check.unread = chunk.area;
    check.reason = std::move(reason);
    return check;
}

std::string BackupLine(DatabaseArea area, const std::vector<std::string>& backups,
                       const TransferUi& ui) {
    const std::string backup = BackupOfArea(backups, area);
    // An empty name from BackupOfArea means no backup of that area is among `backups`.
    if (backup.empty()) return Format(kMsgVerifyNoBackup, DatabaseAreaName(area));
    return Format(kMsgVerifyBackup, backup.c_str(), ui.RestoreHint(backup).c_str());
}

}  // namespace

std::vector<SentChunk> SentChunks(const DownloadPlan& plan) {
    std::vector<SentChunk> sent;
    // The running address counts every chunk, replaced or not: chunks with next 0x10000 and
    // 0x20000 put the third one at 0x30000.
    uint64_t address = 0;
    for (size_t i = 0; i < plan.chunks.size(); ++i) {
        const DownloadChunk& chunk = plan.chunks[i];
        if (chunk.replaced) {
            const DatabaseArea area =
                int(i) == plan.userIndex ? DatabaseArea::User : DatabaseArea::Default;
            sent.push_back({area, address, chunk.data});
        }
        address += chunk.info.next;
    }
    return sent;
}

std::optional<uint64_t> FirstDifference(std::span<const uint8_t> sent,
                                        std::span<const uint8_t> read) {
    const size_t common = std::min(sent.size(), read.size());
    // Only the common prefix is compared here; a difference in length is reported after it.
    const auto differ =
        std::mismatch(sent.begin(), sent.begin() + std::ptrdiff_t(common), read.begin());
    if (differ.first != sent.begin() + std::ptrdiff_t(common))
        return uint64_t(differ.first - sent.begin());
    // For example, 4 bytes sent and 3 equal bytes read give a difference at offset 3.
    if (sent.size() != read.size()) return common;
    return std::nullopt;
}

BurnCheck CheckBurn(StbCommand& command, uint32_t protocolVersion,
                    const std::vector<SentChunk>& sent, const ProgressCallback& progress,
                    const CancelCallback& cancel) {
    std::vector<FlashRange> ranges;
    size_t outside = 0;
    if (!RangesOf(sent, ranges, outside))
        return NotRead(sent[outside], "it lies beyond the receiver's address space");
    std::vector<std::vector<uint8_t>> copies;
    FlashReadFailure failure;
    // Receivers below protocol 2.0 can dump only their whole flash, so ReadFlashRanges is asked
    // for one whole dump instead of one dump per range.
    const bool whole = protocolVersion < kProtocolFormat2;
    if (!ReadFlashRanges(command, whole, ranges, progress, cancel, copies, failure)) {
        if (failure.error == kLinkUserCanceled) {
            BurnCheck canceled;
            canceled.result = BurnCheck::Result::Canceled;
            return canceled;
        }
        // failure.index is held to the last chunk so it always names one of `sent`.
        const SentChunk& chunk = sent[std::min(failure.index, sent.size() - 1)];
        // A failure without a link error means the flash ended before the range that was asked
        // for.
        if (failure.error == kLinkOk) return NotRead(chunk, "the receiver's flash ends before it");
        return NotRead(chunk, LinkErrorMessage(failure.error));
    }
    BurnCheck check;
    // Every chunk is compared, so the message can list each database that differs.
    for (size_t i = 0; i < sent.size(); ++i) {
        check.bytes += sent[i].bytes.size();
        if (const auto offset = FirstDifference(sent[i].bytes, copies[i]))
            check.differences.push_back({sent[i].area, *offset, sent[i].address + *offset});
    }
    if (!check.differences.empty()) check.result = BurnCheck::Result::Differs;
    return check;
}

std::string VerifyFailureMessage(const BurnCheck& check, const std::vector<std::string>& backups,
                                 const TransferUi& ui) {
    std::string text;
    // Only a NotRead check names its unread database here; a Differs check opens with the general
    // line and lists each difference below it.
    if (check.result == BurnCheck::Result::NotRead)
        text = Format(kMsgVerifyNotRead, DatabaseAreaName(check.unread), check.reason.c_str()) +
               "\n" + BackupLine(check.unread, backups, ui);
    else
        text = kMsgVerifyFailed;
    for (const BurnCheck::Difference& d : check.differences) {
        text += "\n" + Format(kMsgVerifyDiffers, DatabaseAreaName(d.area),
                              static_cast<unsigned long long>(d.offset),
                              static_cast<unsigned long long>(d.address));
        text += "\n" + BackupLine(d.area, backups, ui);
    }
    return text + "\n" + kMsgVerifyNoReboot;
}

}  // namespace cf
