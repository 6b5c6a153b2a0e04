// Named moments at which a program can be held still from outside, so that
// a test can make another program act exactly then: the interleavings of
// two writers in one directory are otherwise left to chance. Without the
// environment variable SEQAUDIT_PAUSE nothing happens and nothing is
// slower than one look at the environment at each of the named moments.
//
//   SEQAUDIT_PAUSE=WHERE:DIR  at the moment named WHERE the program creates
//   DIR/WHERE.reached and waits until DIR/WHERE.go exists, which it then
//   removes; it pauses there once for each time it comes there.
#pragma once

namespace host {

// The moments of replace_if_unchanged: before the file is locked and
// compared, and with the lock held just before the rename.
inline constexpr char kPauseBeforeCompare[] = "before-compare";
inline constexpr char kPauseBeforeRename[] = "before-rename";

void pause_point(const char* where);

}  // namespace host
