#include "host/threads.h"

#include <pthread.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace host {

void keep_threads_small() {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) == 0) {
    if (pthread_attr_setstacksize(&attr, kThreadStackBytes) == 0) pthread_setattr_default_np(&attr);
    pthread_attr_destroy(&attr);
  }
#if defined(__GLIBC__)
  // The threads mostly compute; what they allocate (a file's bytes, its
  // image, its findings) is taken in few large pieces, so sharing one heap
  // costs them little.
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace host
