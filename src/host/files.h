// Files and directories as the programs need them, one header a concern:
// the names of a directory (directory_listing.h), a file read whole
// (file_reading.h), a file replaced without ever being left half-written
// (file_replacement.h), and logs (log_files.h).
#pragma once

#include "host/directory_listing.h"
#include "host/file_reading.h"
#include "host/file_replacement.h"
#include "host/log_files.h"
