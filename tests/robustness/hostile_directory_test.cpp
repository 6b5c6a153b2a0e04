// A working directory holding whatever users and other programs leave in
// one: names with blanks, bytes that are no ASCII, very long names, names
// that differ only in case, a link to a file elsewhere, a directory, a FIFO
// and a file the program may not read. Each gets its treatment in one run,
// and nothing outside the working directory is read or written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "robust_support.h"

namespace {

using robust::Outcome;
using robust::Workspace;

// Every event on the watched paths since the watch began.
class Watch {
 public:
  Watch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~Watch() { ::close(fd_); }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  bool add(const std::string& path, std::uint32_t mask) { return ::inotify_add_watch(fd_, path.c_str(), mask) >= 0; }
  std::vector<std::string> events() {
    std::vector<std::string> seen;
    alignas(struct inotify_event) char buf[4096];
    ssize_t k;
    while ((k = ::read(fd_, buf, sizeof buf)) > 0) {
      for (char* at = buf; at < buf + k;) {
        auto* e = reinterpret_cast<struct inotify_event*>(at);
        seen.push_back(std::string(e->len ? e->name : "(the watched path)") + " event " + std::to_string(e->mask));
        at += sizeof(struct inotify_event) + e->len;
      }
    }
    return seen;
  }

 private:
  int fd_;
};

constexpr std::uint32_t kWrites = IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE;

TEST(HostileDirectory, EveryEntryGetsItsTreatmentAndNothingOutsideIsTouched) {
  Workspace ws;
  const std::string repaired_265367("\x01\x00\x07\x01\x01\x00\xF1\x03", 8);
  const std::string wrong_276 = std::string("\x01\x00\xF1\xFF", 4);  // 65521 does not divide 276
  const std::string untouched("\x01\x00\x03\x00", 4);
  const std::string long_name = "265367." + std::string(239, 'x') + ".alq";
  ASSERT_EQ(long_name.size(), 250u);

  ws.put("%n%s.alq", untouched);                  // printed as it stands, never as a format
  ws.put("12 34.alq", untouched);                 // blank in the base name: no start number
  ws.put("12\xC3\xA9.alq", untouched);            // bytes beyond ASCII in it
  ws.put("265367.ALQ", "");                       // these four differ only after the base name,
  ws.put("265367.alq", "");                       // two only in case; each is audited as 265367
  ws.put("265367.backup copy.alq", "");
  ws.put(long_name, "");
  ws.put("276.\xFF\xFE.alq", wrong_276);          // audited as 276, written back under its own name
  std::filesystem::create_directory(ws / "5.alq");
  testsupport::write_file(ws / "5.alq/7.alq", untouched);
  ASSERT_EQ(::mkfifo((ws / "6.alq").c_str(), 0666), 0);
  const std::string elsewhere = ws.outside() + "/265367.alq";
  testsupport::write_file(elsewhere, "");
  std::filesystem::create_symlink(elsewhere, ws / "8.alq");
  ws.put("9999.alq", untouched);                  // last in byte order; unreadable
  ASSERT_EQ(::chmod((ws / "9999.alq").c_str(), 0), 0);

  robust::Launch launch{ws.work()};
  launch.as_nobody = true;  // root may read any file
  launch.program = testsupport::program_copy(ws.root(), "seqaudit");

  Watch watch;
  ASSERT_TRUE(watch.add(ws.outside(), IN_ALL_EVENTS));
  ASSERT_TRUE(watch.add(elsewhere, IN_ALL_EVENTS));
  ASSERT_TRUE(watch.add(ws.root(), kWrites));
  ASSERT_TRUE(watch.add(ws.root() + "/a", kWrites));
  ASSERT_TRUE(watch.add(ws.parent(), kWrites));

  Outcome o = robust::run(launch, std::chrono::seconds(30));
  ASSERT_FALSE(o.timed_out) << "the run did not end: " << o.out;
  EXPECT_EQ(watch.events(), std::vector<std::string>{}) << "outside the working directory";

  const std::string repairs = "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n265367:0\n";
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "%n%s.alq: not a start number, file skipped\n"
                   "12 34.alq: not a start number, file skipped\n"
                   "12\xC3\xA9.alq: not a start number, file skipped\n" +
                       repairs + repairs + repairs + repairs +
                       "276:0 Factor which doesn't divide removed\n276:0\n"
                       "\nCouldn't open 9999.alq\n");
  EXPECT_EQ(ws.get("deb.txt"), "%n%s.alq\n12 34.alq\n12\xC3\xA9.alq\n265367.ALQ\n265367.alq\n265367.backup copy.alq\n" +
                                   long_name + "\n276.\xFF\xFE.alq\n9999.alq\n");
  const std::string inserted = "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n";
  EXPECT_EQ(ws.get("checklog.txt"), "%n%s:0 Not a start number, file skipped\n"
                                    "12 34:0 Not a start number, file skipped\n"
                                    "12\xC3\xA9:0 Not a start number, file skipped\n" +
                                        inserted + inserted + inserted + inserted +
                                        "276:0 Factor which doesn't divide removed\n");

  EXPECT_EQ(ws.get("%n%s.alq"), untouched);
  EXPECT_EQ(ws.get("12 34.alq"), untouched);
  EXPECT_EQ(ws.get("12\xC3\xA9.alq"), untouched);
  for (const std::string& name : {std::string("265367.ALQ"), std::string("265367.alq"),
                                  std::string("265367.backup copy.alq"), long_name})
    EXPECT_EQ(ws.get(name), repaired_265367) << name;
  EXPECT_EQ(ws.get("276.\xFF\xFE.alq"), "");
  EXPECT_EQ(ws.get("5.alq/7.alq"), untouched);
  struct stat st;
  ASSERT_EQ(::lstat((ws / "6.alq").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat((ws / "8.alq").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(std::filesystem::read_symlink(ws / "8.alq").string(), elsewhere);
  EXPECT_EQ(testsupport::read_file(elsewhere), "");
  ASSERT_EQ(::chmod((ws / "9999.alq").c_str(), 0644), 0);
  EXPECT_EQ(ws.get("9999.alq"), untouched);

  // No temporary is left, and nothing new appeared beside the two logs.
  std::vector<std::string> expected = {"%n%s.alq", "12 34.alq", "12\xC3\xA9.alq", "265367.ALQ", "265367.alq",
                                       "265367.backup copy.alq", long_name, "276.\xFF\xFE.alq", "5.alq",
                                       "6.alq", "8.alq", "9999.alq", "checklog.txt", "deb.txt", "primetab.bin"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ws.names(), expected);
}

}  // namespace

namespace {

TEST(HostileDirectory, LogsThatAreLinksElsewhereAreNotWrittenThrough) {
  struct Linked {
    const char* log;
    std::string out;
  };
  for (const Linked& l : {Linked{"deb.txt", "\nCouldn't write deb.txt\n"},
                          Linked{"checklog.txt", "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n265367:0\n\nCouldn't write checklog.txt\n"}}) {
    SCOPED_TRACE(l.log);
    Workspace ws;
    ws.put("265367.alq", "");
    const std::string target = ws.outside() + "/log.txt";
    testsupport::write_file(target, "kept\n");
    std::filesystem::create_symlink(target, ws / l.log);
    Watch watch;
    ASSERT_TRUE(watch.add(ws.outside(), IN_ALL_EVENTS));

    Outcome o = robust::run({ws.work()}, std::chrono::seconds(30));
    EXPECT_EQ(watch.events(), std::vector<std::string>{}) << "outside the working directory";
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, l.out);
    EXPECT_EQ(testsupport::read_file(target), "kept\n");
    EXPECT_EQ(ws.get("265367.alq"), "");
  }
}

}  // namespace
