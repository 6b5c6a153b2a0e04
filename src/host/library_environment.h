// The old name of binding/library_environment.h, kept only while seqgen
// still includes it; nothing else in the host layer includes the library.
#pragma once

#include "binding/library_environment.h"

namespace host {
using binding::library_environment;
}  // namespace host
