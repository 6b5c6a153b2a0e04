// Two programs writing one sequence file at once, each interleaving made
// certain by holding one writer still at a named moment (SEQAUDIT_PAUSE)
// while the other acts: a writer that says it wrote the file has it on disk
// afterwards, and one that finds the file changed since it read it says so,
// ends with status 1 and leaves the file as the other wrote it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "support/process.h"
#include "support/text_support.h"
#include "support/workdir.h"

namespace {

using testsupport::read_file;
using testsupport::RunResult;
using texttest::first_lines;
using texttest::joined;
using texttest::sample;
using testsupport::Workdir;

// One writer of 276.alq, as a user starts it.
struct Writer {
  const char* name;
  const char* tool;
  std::vector<std::string> args;
  std::string changed;  // what it says on standard error when the file changed under it
};

const Writer kExtend{"seqgen --extend", "seqgen", {"--extend", "276.alq", "40"},
                     "276.alq changed while it was extended; it is left as it is\n"};
const Writer kForce{"seqload --force", "seqload", {"--force", "in.elf"},
                    "276.alq changed while it was loaded; it is left as it is\n"};
const Writer kForceOther{"another seqload --force", "seqload", {"--force", "other.elf"},
                         "276.alq changed while it was loaded; it is left as it is\n"};
const Writer kCreate{"seqgen", "seqgen", {"276", "30"}, ""};

// The directory every scenario starts from: 276.alq of 30 terms (or no
// file), and two texts of 276 that give other files.
void prepare(const Workdir& dir, bool with_file) {
  dir.put("in.elf", joined(first_lines(sample("alq_276.elf"), 50)));
  dir.put("other.elf", joined(first_lines(sample("alq_276.elf"), 60)));
  if (with_file) {
    ASSERT_EQ(dir.run("seqgen", {"276", "30"}).status, 0);
  }
}

// The file a writer leaves when it runs alone.
std::string written_alone(const Writer& w) {
  Workdir dir;
  prepare(dir, &w != &kCreate);
  const RunResult r = dir.run(w.tool, w.args);
  EXPECT_EQ(r.status, 0) << w.name << r.out << r.err;
  return read_file(dir / "276.alq");
}

// A writer started in the background, with SEQAUDIT_PAUSE set to hold it
// at `where` (or at nothing).
class Background {
 public:
  Background(const Workdir& dir, const Writer& w, const std::string& where) : where_(where) {
    testsupport::RunOptions o;
    o.cwd = dir.path();
    o.args = {"SEQAUDIT_PAUSE=" + (where.empty() ? std::string("none") : where) + ":" + pauses_.path(),
              testsupport::built(w.tool)};
    o.args.insert(o.args.end(), w.args.begin(), w.args.end());
    thread_ = std::thread([this, o] { result_ = testsupport::run("/usr/bin/env", o); });
  }
  ~Background() {
    release();
    if (thread_.joinable()) thread_.join();
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // Whether the writer came to its pause (within a bound far above any run).
  bool reached() const {
    for (int i = 0; i < 120000; ++i) {
      if (testsupport::file_exists(pauses_ / (where_ + ".reached"))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  void release() {
    if (!where_.empty() && !released_) testsupport::write_file(pauses_ / (where_ + ".go"), "");
    released_ = true;
  }
  RunResult finish() {
    release();
    thread_.join();
    return result_;
  }

 private:
  testsupport::TempDir pauses_;
  std::string where_;
  bool released_ = false;
  RunResult result_;
  std::thread thread_;
};

// Whether some process waits for the lock on the file at `path`: the
// second writer is then past its reading and at the comparison that the
// lock holder's rename must not slip in front of.
bool someone_waits_for_lock(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  char id[64];
  std::snprintf(id, sizeof id, " %02x:%02x:%lu ", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  for (int i = 0; i < 120000; ++i) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line))
      if (line.find("-> FLOCK") != std::string::npos && line.find(id) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// What a writer told: written, or the file found changed.
void expect_told(const Writer& w, const RunResult& r, bool wrote) {
  SCOPED_TRACE(w.name);
  const std::string& said = r.err;
  if (wrote) {
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("Wrote 276.alq: ", 0), 0u) << r.out;
  } else {
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(said, w.changed);
    EXPECT_EQ(r.out.find("Wrote"), std::string::npos) << r.out;
  }
}

TEST(TwoWriters, NoWriterOverwritesWhatTheOtherWroteAfterItRead) {
  struct Scenario {
    const char* what;
    const Writer& paused;
    const char* where;
    const Writer* other;  // runs while the first is held; none: it is alone
    bool with_file;       // whether 276.alq exists at the start
    bool paused_wins;     // whose file is on disk at the end
  };
  const Scenario scenarios[] = {
      {"held before the comparison, alone", kExtend, "before-compare", nullptr, true, true},
      {"held before the comparison, alone", kForce, "before-compare", nullptr, true, true},
      {"held where a new file is made, alone", kForce, "before-compare", nullptr, false, true},
      {"an extension held before the comparison while a load replaces the file", kExtend, "before-compare", &kForce,
       true, false},
      {"a load held before the comparison while an extension replaces the file", kForce, "before-compare", &kExtend,
       true, false},
      {"a load held before the comparison while another load replaces the file", kForce, "before-compare",
       &kForceOther, true, false},
      {"a load of a new file held while seqgen makes that file", kForce, "before-compare", &kCreate, false, false},
      {"an extension holding the lock before its rename while a load tries", kExtend, "before-rename", &kForce, true,
       true},
      {"a load holding the lock before its rename while an extension tries", kForce, "before-rename", &kExtend, true,
       true},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.what);
    Workdir dir;
    prepare(dir, s.with_file);
    Background first(dir, s.paused, s.where);
    ASSERT_TRUE(first.reached());
    RunResult second;
    if (s.other != nullptr && std::string(s.where) == "before-rename") {
      // The other writer reads the file, then waits for the lock that the
      // first holds until it has renamed its own file into place.
      Background other(dir, *s.other, "");
      EXPECT_TRUE(someone_waits_for_lock(dir / "276.alq"));
      expect_told(s.paused, first.finish(), true);
      second = other.finish();
    } else if (s.other != nullptr) {
      second = dir.run(s.other->tool, s.other->args);
      expect_told(*s.other, second, true);
      expect_told(s.paused, first.finish(), s.paused_wins);
    } else {
      expect_told(s.paused, first.finish(), true);
    }
    if (s.other != nullptr && s.paused_wins) expect_told(*s.other, second, false);

    const Writer& winner = s.paused_wins ? s.paused : *s.other;
    EXPECT_EQ(read_file(dir / "276.alq"), written_alone(winner)) << "as " << winner.name << " wrote it";
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"276.alq", "in.elf", "other.elf", "primetab.bin"}))
        << "no temporary left";
  }
}

}  // namespace
