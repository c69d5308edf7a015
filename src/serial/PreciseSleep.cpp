/*
 * Makes waits on the monotonic clock precise. SleepUntil sleeps to an absolute point in time, and
 * UseFineTiming narrows the calling thread's timer slack and asks for short time slices, doing so
 * once per thread.
 */
#include "PreciseSleep.h"

#include <cerrno>
#include <cstdint>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace cf {

namespace {

// The kernel's scheduling attributes, first version of the structure.
struct SchedulingAttributes {
    // Set to the size of this structure, which tells the kernel which version of it is passed.
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime;  // for the normal policy: the time slice asked for
    uint64_t deadline;
    uint64_t period;
};

constexpr uint64_t kShortSliceNs = 100000;  // the shortest slice the scheduler grants

void AskForShortSlices()
{
    // Threads under any policy other than the normal one are left alone.
    if (::sched_getscheduler(0) != SCHED_OTHER) return;
    // getpriority can return -1 as a valid nice value, so only errno shows a failure.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    if (errno != 0) return;
    // The thread's own nice value is passed back unchanged, so only the slice length changes; the
    // syscall's result is ignored.
    SchedulingAttributes attributes{sizeof(SchedulingAttributes), SCHED_OTHER, 0, nice, 0, kShortSliceNs, 0, 0};
    (void)::syscall(SYS_sched_setattr, 0, &attributes, 0);
}

}  // namespace

void SleepUntil(std::chrono::steady_clock::time_point until)
{
    const long long since = std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count();
    // A time point at or before the clock's epoch returns at once, without sleeping.
    if (since <= 0) return;
    timespec at{};
    at.tv_sec = static_cast<time_t>(since / 1000000000LL);
    at.tv_nsec = static_cast<long>(since % 1000000000LL);
    // An interrupted sleep resumes toward the same absolute time, so interruptions add no delay.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

void UseFineTiming()
{
    // thread_local, because timer slack and scheduling attributes belong to each thread.
    static thread_local bool narrowed = false;
    if (narrowed) return;
    (void)::prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
    AskForShortSlices();
    narrowed = true;
}

}  // namespace cf
