#pragma once
// libXext keeps one process-wide record of the Generic Event extension. It is made when a
// connection first uses an X extension and destroyed when the last such connection closes, and
// neither step is guarded against another thread: two threads that open (or close) connections
// using extensions at the same moment, as the screen copy and the screen saver suspension do at
// Start and Stop, may make two records and drop one with its entries, never freed, or use a record
// the other has destroyed. HoldExtensionRecord keeps one connection of its own with an entry in
// that record for the rest of the process, so the record is made once and never destroyed while
// the recorder runs; the connection is closed when the process ends.
// Thread contract: any thread. Call it before opening a connection that uses an X extension; the
// first call makes the connection (later ones, also concurrent ones, wait for it and do nothing).
namespace platform {

void HoldExtensionRecord();

}  // namespace platform
