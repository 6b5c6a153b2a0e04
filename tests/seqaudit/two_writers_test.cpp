// Two writers of one sequence file at once: seqaudit, and another program
// that replaces the file while seqaudit audits it. Each interleaving is made
// exact by holding one program at a named pause point while the other acts.
// Whatever the order, no writer's finished work is lost without a word: a
// writer that reported writing the file finds it on disk afterwards, unless
// the other one said it found the file changed and left it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/file_replacement.h"
#include "support/process.h"
#include "support/sequence_oracle.h"

namespace {

using audittest::Workdir;
using testsupport::RunResult;

const std::string kTarget = "265367.alq";
const std::string kRepaired("\x01\x00\x07\x01\x01\x00\xF1\x03", 8);
const std::string kRepairLines = "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n";
const std::string kChangedLine = "265367:0 File changed during the audit (left as it was)\n";
// 265367 = 263 * 1009 as seqload writes it: the largest prime has no record.
const std::string kLoadedText = "0 . 265367 = 263 * 1009\n1 . 1273 = 19 * 67\n2 . 87 = 3 * 29\n";
const std::string kLoaded("\x01\x00\x07\x01", 4);

bool await_file(const std::string& path) {
  for (int i = 0; i < 20000; ++i) {
    if (testsupport::file_exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The pause points of one program: SEQAUDIT_PAUSE for it, and the files by
// which it says it is there and is let go.
struct Pause {
  std::string dir;
  std::string where;
  std::pair<std::string, std::string> variable() const { return {"SEQAUDIT_PAUSE", where + ":" + dir}; }
  bool reached() const { return await_file(dir + "/" + where + ".reached"); }
  void go() const { testsupport::write_file(dir + "/" + where + ".go", ""); }
};

// Another writer that replaces files as seqaudit does, through the host's
// replace_if_unchanged from the bytes it read before; run in a child, held
// at `pause` when one is given. Its standard output is what it found.
RunResult locked_writer(const std::string& path, const std::string& read, const std::string& bytes,
                        const Pause* pause) {
  return testsupport::run_in_child([&] {
    if (pause != nullptr) ::setenv("SEQAUDIT_PAUSE", pause->variable().second.c_str(), 1);
    switch (host::replace_if_unchanged(path, read, bytes)) {
      case host::ReplaceResult::replaced:
        std::fputs("replaced", stdout);
        break;
      case host::ReplaceResult::changed:
        std::fputs("changed", stdout);
        break;
      case host::ReplaceResult::failed:
        std::fputs("failed", stdout);
        break;
    }
  });
}

enum class Other {
  renames_new_bytes,     // the file replaced by a rename, no lock taken
  renames_same_bytes,    // ... by the very bytes seqaudit read
  removes,               // the file removed
  seqload_force,         // seqload --force writes it
  holds_the_lock,        // a locked writer, held with its lock taken, before its rename
  waits_for_the_lock,    // a locked writer that comes while seqaudit holds the lock
};

enum class OnDisk { repair, other, none };

struct Scenario {
  const char* what;
  Other other;
  bool audit_reports_changed;
  OnDisk on_disk;
  // A budget too small to hold any finding: they are shown as they are
  // found, before the file is compared.
  bool streamed = false;
};

TEST(TwoWriters, NoWriterOverwritesWhatTheOtherWroteAfterItRead) {
  const Scenario scenarios[] = {
      {"a rename of new bytes while seqaudit is about to compare", Other::renames_new_bytes, true, OnDisk::other},
      {"a rename of the same bytes while seqaudit is about to compare", Other::renames_same_bytes, false,
       OnDisk::repair},
      {"the file removed while seqaudit is about to compare", Other::removes, true, OnDisk::none},
      {"seqload --force while seqaudit is about to compare", Other::seqload_force, true, OnDisk::other},
      {"a writer holding the lock when seqaudit compares", Other::holds_the_lock, true, OnDisk::other},
      {"a writer coming to compare while seqaudit holds the lock", Other::waits_for_the_lock, false,
       OnDisk::repair},
      {"a rename of new bytes after the findings were shown", Other::renames_new_bytes, true, OnDisk::other, true},
      {"a writer coming to compare after the findings were shown", Other::waits_for_the_lock, false,
       OnDisk::repair, true},
  };
  for (const std::vector<std::string>& jobs : {std::vector<std::string>{}, std::vector<std::string>{"-j", "8"}}) {
    for (const Scenario& s : scenarios) {
      SCOPED_TRACE(std::string(s.what) + (jobs.empty() ? "" : " under -j 8"));
      Workdir dir;
      // Clean sequences around the one to repair, so that under -j files
      // are read and walked ahead of it and after it.
      for (const auto& [start, records] : audittest::real_sequences())
        dir.put(start + ".alq", audittest::file_bytes(records));
      dir.put(kTarget, "");
      dir.put("7.alq", "");
      const std::string path = dir / kTarget;
      const Pause audit_pause{dir.root() + "/audit", s.other == Other::waits_for_the_lock ? "before-rename"
                                                                                          : "before-compare"};
      const Pause writer_pause{dir.root() + "/writer", "before-rename"};
      std::filesystem::create_directory(audit_pause.dir);
      std::filesystem::create_directory(writer_pause.dir);

      testsupport::RunOptions options;
      options.args = jobs;
      if (s.streamed) options.args.push_back("--memory=1");
      options.environment = {audit_pause.variable()};
      RunResult audit;
      std::thread auditing([&] { audit = dir.run(options); });
      ASSERT_TRUE(audit_pause.reached());

      bool other_wrote = false;
      std::string other_said;
      switch (s.other) {
        case Other::renames_new_bytes:
        case Other::renames_same_bytes:
          dir.put(".new", s.other == Other::renames_new_bytes ? kLoaded : "");
          std::filesystem::rename(dir / ".new", path);
          other_wrote = true;
          audit_pause.go();
          break;
        case Other::removes:
          std::filesystem::remove(path);
          audit_pause.go();
          break;
        case Other::seqload_force: {
          dir.put("265367.txt", kLoadedText);
          testsupport::RunOptions load;
          load.args = {"--force", "265367.txt"};
          const RunResult loaded = dir.run_program(testsupport::built("seqload"), load);
          EXPECT_EQ(loaded.status, 0) << loaded.err;
          other_wrote = loaded.out.find("Wrote 265367.alq") != std::string::npos;
          audit_pause.go();
          break;
        }
        case Other::holds_the_lock: {
          RunResult wrote;
          std::thread writing([&] { wrote = locked_writer(path, "", kLoaded, &writer_pause); });
          ASSERT_TRUE(writer_pause.reached());
          // seqaudit goes on to the lock and waits there for the writer.
          audit_pause.go();
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          writer_pause.go();
          writing.join();
          other_said = wrote.out;
          other_wrote = wrote.out == "replaced";
          break;
        }
        case Other::waits_for_the_lock: {
          RunResult wrote;
          std::thread writing([&] { wrote = locked_writer(path, "", kLoaded, nullptr); });
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          audit_pause.go();
          writing.join();
          other_said = wrote.out;
          other_wrote = wrote.out == "replaced";
          EXPECT_EQ(other_said, "changed");
          break;
        }
      }
      auditing.join();

      EXPECT_EQ(audit.status, 0) << audit.out;
      const std::string log = dir.get("checklog.txt");
      if (s.audit_reports_changed) {
        // Where the findings were out already, the line follows them.
        const std::string shown = (s.streamed ? kRepairLines : "") + kChangedLine;
        EXPECT_NE(audit.out.find("\n" + shown + "265367:0\n7:0\n"), std::string::npos) << audit.out;
        EXPECT_EQ(log, shown);
      } else {
        EXPECT_NE(audit.out.find("\n" + kRepairLines + "265367:0\n7:0\n"), std::string::npos) << audit.out;
        EXPECT_EQ(log, kRepairLines);
      }
      switch (s.on_disk) {
        case OnDisk::repair:
          EXPECT_EQ(dir.get(kTarget), kRepaired);
          EXPECT_FALSE(s.audit_reports_changed);
          break;
        case OnDisk::other:
          EXPECT_TRUE(other_wrote);
          EXPECT_EQ(dir.get(kTarget), kLoaded);
          break;
        case OnDisk::none:
          EXPECT_FALSE(dir.has(kTarget));
          break;
      }
      // A writer that wrote, and whose bytes are not there, was overtaken
      // by seqaudit only where seqaudit's work was based on those bytes.
      if (other_wrote && s.on_disk != OnDisk::other) {
        EXPECT_EQ(s.other, Other::renames_same_bytes);
      }
      // No temporary is left by either.
      for (const std::string& name : dir.names()) EXPECT_NE(name.rfind(".seqaudit-", 0), 0u) << name;
    }
  }
}

}  // namespace
