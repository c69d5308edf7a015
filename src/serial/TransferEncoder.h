#pragma once

#include "LinkError.h"
#include "StbProtocol.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace cf {

// What one encoding cost, each share measured where it was spent.
struct EncodingFigures {
    double seconds = 0;      // wall time of the encoder's run
    double cpuSeconds = 0;   // CPU time of the thread that encoded
    double waitSeconds = 0;  // time the transfer waited for the result
};

// Encodes one block (see Compress) on a worker thread of its own, started at
// construction on a copy of the block. Stop() and the destructor stop the
// encoder at its next slice and join the thread. Owned by one thread.
class EncodeJob {
public:
    explicit EncodeJob(std::vector<uint8_t> input);
    ~EncodeJob();
    EncodeJob(const EncodeJob&) = delete;
    EncodeJob& operator=(const EncodeJob&) = delete;

    bool Holds(std::span<const uint8_t> bytes) const;
    // Waits for the result: Compress's code and stream. `cancel` is asked every few
    // milliseconds; when it asks, the encoder is stopped and kLinkUserCanceled returned.
    LinkError Wait(std::vector<uint8_t>& encoded, const CancelCallback& cancel);
    void Stop();
    // Complete once Wait has returned a result.
    EncodingFigures Figures() const;

private:
    void Run();

    const std::vector<uint8_t> m_input;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_finishedSignal;
    bool m_finished = false;  // the fields below are set once this is
    LinkError m_code = kLinkOk;
    std::vector<uint8_t> m_encoded;
    EncodingFigures m_figures;
    std::thread m_thread;
};

// Encoder of the blocks a packet transfer sends. Blocks known before their
// transfer begins are encoded ahead on worker threads, so that the encoding
// overlaps the conversation with the receiver; a transfer then waits only for
// what is not yet encoded. The stream is the same as an encoding on the spot.
// Owned and used by the thread that runs the transfer.
class TransferEncoder {
public:
    TransferEncoder() = default;
    ~TransferEncoder();
    TransferEncoder(const TransferEncoder&) = delete;
    TransferEncoder& operator=(const TransferEncoder&) = delete;

    // Starts encoding each of `blocks` (copied) that no running job holds yet, and
    // stops the jobs of blocks not among them.
    void Prepare(const std::vector<std::span<const uint8_t>>& blocks);
    // Compress's result for `bytes`, from the job that holds them or from a job
    // started now; kLinkUserCanceled when `cancel` asks while it waits.
    LinkError Encode(std::span<const uint8_t> bytes, std::vector<uint8_t>& encoded,
                     const CancelCallback& cancel);
    // Stops and joins every job (a receiver that takes no encoded transfers).
    void StopAll();

    size_t Pending() const { return m_jobs.size(); }
    // Figures of the last Encode that produced a result.
    const EncodingFigures& LastFigures() const { return m_last; }

private:
    std::vector<std::unique_ptr<EncodeJob>> m_jobs;
    EncodingFigures m_last;
};

}  // namespace cf
