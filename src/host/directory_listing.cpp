/*
 * Scans directories for regular files and takes path strings apart, keeping no state between
 * calls. Both scans check entries through the descriptor of the stream they read, so names resolve
 * in the directory being listed. regular_files judges an entry itself, while find_ignoring_case
 * follows links. The path-only forms hand Directory::working() to the forms that do the work.
 */
#include "host/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "host/descriptor.h"

namespace host {

namespace {

unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

}  // namespace

bool regular_files(const Directory& dir, std::vector<std::string>& names) {
  DirectoryStream d(dir, ".");
  if (d.get() == nullptr) return false;
  names.clear();
  int dfd = ::dirfd(d.get());
  // readdir returns null at the end and on an error alike; only errno tells them apart, so it is
  // cleared before each call, whatever fstatat left in it.
  errno = 0;
  while (struct dirent* e = ::readdir(d.get())) {
    bool regular = e->d_type == DT_REG;
    // Some file systems do not report a type here; an entry that fstatat then cannot find is left
    // out.
    if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      regular = ::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) names.emplace_back(e->d_name);
    errno = 0;
  }
  return errno == 0;
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
         });
}

std::optional<std::string> find_ignoring_case(const std::string& dir, const std::string& name) {
  return find_ignoring_case(Directory::working(), dir, name);
}

std::optional<std::string> find_ignoring_case(const Directory& dir, const std::string& prefix,
                                              const std::string& name) {
  DirectoryStream d(dir, prefix);
  if (d.get() == nullptr) return std::nullopt;
  int dfd = ::dirfd(d.get());
  std::optional<std::string> best;
  while (struct dirent* e = ::readdir(d.get())) {
    std::string entry = e->d_name;
    if (!same_ignoring_case(entry, name)) continue;
    struct stat st;
    if (::fstatat(dfd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    // Keeping the smallest name makes the result independent of readdir's order: "README" wins
    // over "readme".
    if (!best || entry < *best) best = entry;
  }
  if (!best) return std::nullopt;
  return prefix + *best;
}

std::string program_directory() {
  char target[PATH_MAX];
  // readlink adds no terminating null, so the string is built from the returned length.
  ssize_t k = ::readlink("/proc/self/exe", target, sizeof target - 1);
  if (k <= 0) return "";
  std::string path(target, static_cast<std::size_t>(k));
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the cut below would give an empty string; "a/b" gives "a".
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool path_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool directory_writable(const std::string& dir) { return directory_writable(Directory::working(), dir); }

// As access() asks: for the real user, links followed.
bool directory_writable(const Directory& dir, const std::string& path) {
  return ::faccessat(dir.fd(), path.c_str(), W_OK | X_OK, 0) == 0;
}

}  // namespace host
