#pragma once
// Scheduling priority of the calling thread: a thread whose work may wait behind a queue (an
// encoder) gives way to one that must keep time (the grab), so that the grab is not late while
// the processor has time for both. Threads started afterwards by the thread inherit its priority.
// Thread contract: each call affects the calling thread only.
namespace platform {

// The calling thread's nice value (0 normally, 19 the lowest priority).
int ThisThreadNice();

// Sets the calling thread's nice value to at least `nice` (at most 19); a thread never raises its
// own priority. False when the system refused.
bool LowerThisThreadTo(int nice);

}  // namespace platform
