// How much memory the machine and the process's limits allow.
#pragma once

#include <cstddef>
#include <optional>

namespace host {

// The machine's physical memory in bytes; none when the host cannot tell.
std::optional<std::size_t> physical_memory();

// The process's limit on its address space (RLIMIT_AS) in bytes; none when
// there is none or the host cannot tell.
std::optional<std::size_t> address_space_limit();

}  // namespace host
