#pragma once
// Qt's event queue hands an event from one thread to another under a lock the race detectors
// cannot see (Debian's Qt is not built with them). The poster calls Published() once the event is
// built and before it is posted; the thread that takes it calls Received() before reading it. The
// release and the acquire tell the detectors what the lock already guarantees: what was written
// before posting is seen as written before it is read.
namespace platform {

void Published();
void Received();

}  // namespace platform
