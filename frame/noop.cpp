/*
 * Slot bodies that do no work; the reserved one returns 0.
 */
#include "frame/stubs.h"

namespace frame::stubs {

void iface_noop(Interface* self) { opener_data_scope data(data_base_of(self)); }

std::uint32_t reserved_slot() { return 0; }

}  // namespace frame::stubs
