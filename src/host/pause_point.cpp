#include "host/pause_point.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace host {

namespace {

struct Setting {
  std::string where;
  std::string dir;
};

Setting read_setting() {
  const char* value = std::getenv("SEQAUDIT_PAUSE");
  if (value == nullptr) return {};
  const char* colon = std::strchr(value, ':');
  if (colon == nullptr) return {};
  return {std::string(value, colon), std::string(colon + 1)};
}

}  // namespace

void pause_point(const char* where) {
  // Looked up at every pause point, not once: a test that forks a writer
  // sets the variable in the child only.
  const Setting setting = read_setting();
  if (setting.where.empty() || setting.where != where) return;
  const std::string reached = setting.dir + "/" + where + ".reached";
  const std::string go = setting.dir + "/" + where + ".go";
  int fd = ::open(reached.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
  const struct timespec tick = {0, 1000000};
  while (::access(go.c_str(), F_OK) != 0) ::nanosleep(&tick, nullptr);
  ::unlink(go.c_str());
  ::unlink(reached.c_str());
}

}  // namespace host
