/*
 * Reads and lowers the calling thread's nice value, using the thread's own kernel id from gettid.
 */
#include "platform/core/thread_priority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {
id_t ThisThread() { return static_cast<id_t>(syscall(SYS_gettid)); }
}  // namespace

int ThisThreadNice() {
    // getpriority can return -1 legitimately, so errno is cleared first; on failure the value is
    // taken as 0.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, ThisThread());
    return errno == 0 ? nice : 0;
}

bool LowerThisThreadTo(int nice) {
    const int now = ThisThreadNice();
    // Clamped from below by the current value and above by 19: nice 10 from 0 gives 10, nice 5
    // from 10 stays 10, nice 25 gives 19.
    const int wanted = std::min(std::max(nice, now), 19);
    if (wanted == now) return true;
    return setpriority(PRIO_PROCESS, ThisThread(), wanted) == 0;
}

}  // namespace platform
