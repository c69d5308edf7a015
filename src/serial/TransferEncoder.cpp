/*
 * Runs Compress for each block on an EncodeJob worker thread and hands the result to the transfer
 * thread. TransferEncoder::Prepare keeps the jobs whose input equals a wanted block, starts jobs
 * for the rest and stops the others. Encode then takes the matching job out of the list, or starts
 * one, and blocks in Wait. Run publishes the code, stream and timings under the job's mutex and
 * signals the condition variable. Wait polls that signal in short slices, so the cancel callback
 * can stop the encoder through the shared stop flag.
 */
#include "TransferEncoder.h"

#include "Lzma.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace cf {

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting transfer looks at its cancel callback.
constexpr std::chrono::milliseconds kCancelLookInterval{20};

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Measures only the calling thread's CPU time, so both readings in Run come from the worker and
// their difference is the encoder's own cost.
double ThreadCpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

EncodeJob::EncodeJob(std::vector<uint8_t> input) : m_input(std::move(input))
{
    // Started in the body, after every member is initialised, because Run reads m_input and uses
    // the mutex at once.
    m_thread = std::thread([this] { Run(); });
}

EncodeJob::~EncodeJob() { Stop(); }

bool EncodeJob::Holds(std::span<const uint8_t> bytes) const
{
    // Compares length and content, so an equal block at another address still matches.
    return std::equal(m_input.begin(), m_input.end(), bytes.begin(), bytes.end());
}

void EncodeJob::Run()
{
    const Clock::time_point start = Clock::now();
    const double cpu = ThreadCpuSeconds();
    std::vector<uint8_t> encoded;
    // m_stop is passed so that Stop can end the encoding early.
    const LinkError code = Compress(m_input, encoded, m_stop);
    // waitSeconds stays 0 here; Wait fills it in once the result is taken.
    const EncodingFigures figures{SecondsSince(start), ThreadCpuSeconds() - cpu, 0};
    // Locked only after the encoding, so Wait and Figures never block for the whole of Compress.
    std::lock_guard lock(m_mutex);
    m_code = code;
    m_encoded = std::move(encoded);
    m_figures = figures;
    m_finished = true;
    m_finishedSignal.notify_all();
}

LinkError EncodeJob::Wait(std::vector<uint8_t>& encoded, const CancelCallback& cancel)
{
    // Cleared first, so a cancelled wait leaves `encoded` empty.
    encoded.clear();
    const Clock::time_point start = Clock::now();
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // Waits at most 20 ms per slice; the predicate also covers a job that finished before
            // this call and spurious wake-ups.
            if (m_finishedSignal.wait_for(lock, kCancelLookInterval, [this] { return m_finished; })) {
                m_figures.waitSeconds = SecondsSince(start);
                encoded = std::move(m_encoded);
                return m_code;
            }
        }
        // Asked without the lock: the callback may take its time.
        if (IsCanceled(cancel)) {
            // Stop joins the worker, so this returns only after Run has finished.
            Stop();
            return kLinkUserCanceled;
        }
    }
}

void EncodeJob::Stop()
{
    m_stop.store(true);
    // joinable makes a second call harmless: the destructor calls Stop again after Wait or StopAll
    // have already joined.
    if (m_thread.joinable()) m_thread.join();
}

EncodingFigures EncodeJob::Figures() const
{
    std::lock_guard lock(m_mutex);
    return m_figures;
}

TransferEncoder::~TransferEncoder() { StopAll(); }

void TransferEncoder::Prepare(const std::vector<std::span<const uint8_t>>& blocks)
{
    std::vector<std::unique_ptr<EncodeJob>> kept;
    for (std::span<const uint8_t> block : blocks) {
        // Null slots are skipped: a job taken for one block leaves its slot empty, so a second
        // equal block in `blocks` gets a job of its own.
        const auto held = std::find_if(m_jobs.begin(), m_jobs.end(),
                                       [&](const auto& job) { return job && job->Holds(block); });
        if (held != m_jobs.end())
            kept.push_back(std::move(*held));
        else
            kept.push_back(std::make_unique<EncodeJob>(std::vector<uint8_t>(block.begin(), block.end())));
    }
    StopAll();  // the jobs left over encode blocks no transfer will send
    m_jobs = std::move(kept);
}

LinkError TransferEncoder::Encode(std::span<const uint8_t> bytes, std::vector<uint8_t>& encoded,
                                  const CancelCallback& cancel)
{
    std::unique_ptr<EncodeJob> job;
    // No null check here, because after Prepare every slot holds a job: the empty slots were
    // cleared along with the leftover jobs.
    const auto held = std::find_if(m_jobs.begin(), m_jobs.end(),
                                   [&](const auto& j) { return j->Holds(bytes); });
    if (held != m_jobs.end()) {
        job = std::move(*held);
        // Erased so the job is destroyed and its thread joined when this call returns, and it is
        // never matched again.
        m_jobs.erase(held);
    } else {
        job = std::make_unique<EncodeJob>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    const LinkError code = job->Wait(encoded, cancel);
    // After a cancel, LastFigures keeps describing the previous result.
    if (code != kLinkUserCanceled) m_last = job->Figures();
    return code;
}

void TransferEncoder::StopAll()
{
    for (auto& job : m_jobs)
        if (job) job->Stop();  // Prepare leaves the jobs it kept empty here
    m_jobs.clear();
}

}  // namespace cf
