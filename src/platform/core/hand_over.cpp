/*
 * Published and Received touch one shared counter with release and acquire, pairing them for race
 * detectors.
 */
#include "platform/core/hand_over.h"

#include <atomic>
#include <cstdint>

namespace platform {

namespace {
std::atomic<std::uint64_t> handedOver{0};
}  // namespace

void Published() { handedOver.fetch_add(1, std::memory_order_release); }

void Received() { (void)handedOver.load(std::memory_order_acquire); }

}  // namespace platform
