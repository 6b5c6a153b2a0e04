// The tests run the library as the programs do: with the host layer as its
// environment, so that the keys and random values the tests script reach it.
#include "binding/library_environment.h"

namespace {

[[maybe_unused]] const bool connected = (arith::set_environment(binding::library_environment()), true);

}  // namespace
