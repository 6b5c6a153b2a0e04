// seqgen as a user runs it: the sequence files it writes, byte for byte
// against sequences computed here with GMP or taken from the shared data,
// seqaudit's verdict on them, and the refusals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "audit/sequence_file.h"
#include "support/factorisation.h"
#include "support/json_reader.h"
#include "support/sources.h"
#include "support/numbers.h"
#include "support/process.h"

namespace {

using testsupport::built;
using testsupport::factorise;
using testsupport::Factorisation;
using testsupport::product_of;
using testsupport::read_file;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

struct Sequence {
  std::vector<Factorisation> terms;
  bool reaches_one = false;
};

Sequence compute_sequence(mpz_class n, int max_terms) {
  Sequence s;
  while (static_cast<int>(s.terms.size()) < max_terms && n != 1) {
    s.terms.push_back(factorise(n));
    n = testsupport::sigma_of(s.terms.back()) - n;
  }
  s.reaches_one = n == 1;
  return s;
}

// The file seqaudit needs: per term, every distinct prime above 256 but the
// largest when its exponent is 1, ascending; word format written out here
// by hand.
std::string expected_file(const Sequence& s) {
  std::string bytes;
  auto put = [&](unsigned w) {
    bytes += static_cast<char>(w & 0xFF);
    bytes += static_cast<char>((w >> 8) & 0xFF);
  };
  for (std::size_t k = 0; k < s.terms.size(); ++k) {
    const Factorisation& f = s.terms[k];
    for (std::size_t i = 0; i < f.size(); ++i) {
      const auto& [p, e] = f[i];
      if (p <= 256 || (i + 1 == f.size() && e == 1)) continue;
      const int limbs = testsupport::limbs_of(p);
      const unsigned tag = (static_cast<unsigned>(k) & 0xFFF) << 4;
      if (limbs <= 15) {
        put(tag | static_cast<unsigned>(limbs));
      } else {
        put(tag);
        put(static_cast<unsigned>(limbs));
      }
      mpz_class rest = p;
      for (int j = 0; j < limbs; ++j) {
        put(static_cast<unsigned>(mpz_class(rest & 0xFFFF).get_ui()));
        rest >>= 16;
      }
    }
  }
  return bytes;
}

// The index of the last term with a record, -1 when none has one.
int last_with_records(const Sequence& s) {
  int last = -1;
  for (std::size_t k = 0; k < s.terms.size(); ++k) {
    const Factorisation& f = s.terms[k];
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (f[i].prime > 256 && !(i + 1 == f.size() && f[i].exponent == 1)) last = static_cast<int>(k);
    }
  }
  return last;
}

// What seqgen says at its end: the file, its terms, the last term with
// records.
std::string wrote_line(const std::string& file, const Sequence& s) {
  const std::size_t n = s.terms.size();
  const int last = last_with_records(s);
  return "Wrote " + file + ": " + std::to_string(n) + (n == 1 ? " term, " : " terms, ") +
         (last < 0 ? "none with records" : "the last with records is term " + std::to_string(last)) + "\n";
}

// seqaudit's line for that file: the start number and the term it walks to.
std::string audit_line(const std::string& start, const Sequence& s) {
  return start + ":" + std::to_string(std::max(0, last_with_records(s)));
}

class Seqgen : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::write_file(dir_ / "primetab.bin", read_file(built("primetab.bin")));
  }

  RunResult seqgen(std::vector<std::string> args) {
    RunOptions o;
    o.cwd = dir_.path();
    o.args = std::move(args);
    return testsupport::run(built("seqgen"), o);
  }

  // seqaudit over the directory repairs and logs nothing: no check log, the
  // files as they were, and only "start:term" lines on its console, each
  // as `audit_lines` has it (in any order) when given.
  void expect_audit_clean(const std::map<std::string, std::string>& files,
                          std::vector<std::string> audit_lines = {}) {
    RunOptions o;
    o.cwd = dir_.path();
    RunResult r = testsupport::run(built("seqaudit"), o);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(testsupport::file_exists(dir_ / "checklog.txt")) << read_file(dir_ / "checklog.txt");
    for (const auto& [name, bytes] : files) EXPECT_EQ(read_file(dir_ / name), bytes) << name;
    std::istringstream lines(r.out);
    std::string line;
    std::vector<std::string> seen;
    while (std::getline(lines, line)) {
      EXPECT_EQ(line.find(' '), std::string::npos) << line;
      seen.push_back(line);
    }
    EXPECT_EQ(seen.size(), files.size()) << r.out;
    if (!audit_lines.empty()) {
      std::sort(seen.begin(), seen.end());
      std::sort(audit_lines.begin(), audit_lines.end());
      EXPECT_EQ(seen, audit_lines);
    }
  }

  // Runs seqgen with standard output and error as pipes and expects nothing
  // on standard error.
  RunResult quiet_seqgen(std::vector<std::string> args) {
    RunResult r = seqgen(std::move(args));
    EXPECT_EQ(r.err, "") << "no error, and the messages on standard output";
    return r;
  }

  // Runs seqgen and expects its errors on standard error and nothing on
  // standard output.
  RunResult refused_seqgen(std::vector<std::string> args) {
    RunResult r = seqgen(std::move(args));
    EXPECT_EQ(r.out, "") << "errors go to standard error";
    return r;
  }

  // Everything in the directory but the prime table.
  std::vector<std::string> written() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (name != "primetab.bin") names.push_back(name);
    }
    return names;
  }

  TempDir dir_;
};

TEST_F(Seqgen, SequenceOf138ReachesOneAfter177Steps) {
  const Sequence s = compute_sequence(138, 1000);
  ASSERT_TRUE(s.reaches_one);
  ASSERT_EQ(s.terms.size(), 177u);
  mpz_class largest = 0;
  for (const Factorisation& f : s.terms) largest = std::max(largest, product_of(f));
  ASSERT_EQ(largest, mpz_class(179931895322));

  RunResult r = quiet_seqgen({"138", "200"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "The sequence reaches 1 at term 177\nWrote 138.alq: 177 terms, the last with records is term 141\n");
  const std::string bytes = read_file(dir_ / "138.alq");
  EXPECT_EQ(bytes, expected_file(s));
  expect_audit_clean({{"138.alq", bytes}}, {"138:141"});
}

TEST_F(Seqgen, FirstHundredTermsOf276) {
  const Sequence s = compute_sequence(276, 100);
  RunResult r = quiet_seqgen({"276"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, wrote_line("276.alq", s));
  const std::string bytes = read_file(dir_ / "276.alq");
  EXPECT_EQ(bytes, expected_file(s));
  expect_audit_clean({{"276.alq", bytes}}, {audit_line("276", s)});
}

TEST_F(Seqgen, TermsCountsAndStartNumbersAsGiven) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    int start, terms;
  } cases[] = {
      {{"138", "50"}, "138.alq", 138, 50},
      {{"0276", "1"}, "276.alq", 276, 1},  // the file is named by the number
      {{"2"}, "2.alq", 2, 1},
  };
  for (const Case& c : cases) {
    RunResult r = quiet_seqgen(c.args);
    EXPECT_EQ(r.status, 0) << r.out;
    const Sequence s = compute_sequence(c.start, c.terms);
    std::string expected_out;
    if (s.reaches_one) expected_out = "The sequence reaches 1 at term " + std::to_string(s.terms.size()) + "\n";
    expected_out += wrote_line(c.file, s);
    EXPECT_EQ(r.out, expected_out);
    EXPECT_EQ(read_file(dir_ / c.file), expected_file(s)) << c.file;
    std::filesystem::remove(dir_ / c.file);
  }
}

TEST_F(Seqgen, ASequenceEndsAtATermSeenBefore) {
  // Perfect, amicable and sociable numbers; 2008 runs into the amicable
  // pair 1184, 1210. The repeated term is the last, with the records of its
  // first time: 2874064 = 2^4 * 263 * 683 keeps 263, tagged anew.
  const std::string both_records("\x01\x00\x07\x01\x21\x00\x07\x01", 8);
  struct Case {
    std::vector<std::string> args;
    std::string start;
    std::string out;
    std::string bytes;
    std::string audit;
    std::string extended;  // what --extend to 50 terms says then
  };
  auto cycle = [](int term, int earlier) {
    return "The sequence enters a cycle at term " + std::to_string(term) + ": term " + std::to_string(term) +
           " is term " + std::to_string(earlier) + " again";
  };
  // A file without records is walked at term 0 only, and the terms after
  // it are computed again; a walk over the whole cycle finds it in the file.
  const Case cases[] = {
      {{"220", "4000"}, "220", cycle(2, 0) + "\nWrote 220.alq: 3 terms, none with records\n", "", "220:0", ""},
      {{"6", "10"}, "6", cycle(1, 0) + "\nWrote 6.alq: 2 terms, none with records\n", "", "6:0", ""},
      {{"12496", "100"}, "12496", cycle(5, 0) + "\nWrote 12496.alq: 6 terms, none with records\n", "", "12496:0", ""},
      {{"2008"}, "2008", cycle(5, 3) + "\nWrote 2008.alq: 6 terms, none with records\n", "", "2008:0", ""},
      {{"2874064", "5000"}, "2874064",
       cycle(2, 0) + "\nWrote 2874064.alq: 3 terms, the last with records is term 2\n", both_records, "2874064:2",
       cycle(2, 0) + "; 2874064.alq is left as it was\n"},
      // Cut short before the cycle closes, there is none to say; the
      // extension closes it.
      {{"2874064", "2"}, "2874064", "Wrote 2874064.alq: 2 terms, the last with records is term 0\n",
       both_records.substr(0, 4), "2874064:0",
       cycle(2, 0) + "\nWrote 2874064.alq: 3 terms, the last with records is term 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const std::string file = c.start + ".alq";
    RunResult r = quiet_seqgen(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(read_file(dir_ / file), c.bytes);
    expect_audit_clean({{file, c.bytes}}, {c.audit});
    r = quiet_seqgen({"--extend", file, "50"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.extended.empty() ? c.out : c.extended);
    EXPECT_EQ(read_file(dir_ / file), c.bytes.empty() ? "" : both_records);
    std::filesystem::remove(dir_ / file);
  }
}

TEST_F(Seqgen, SharedSequences2000To2100MatchAndAuditClean) {
  const std::string text = read_file(std::string(SEQAUDIT_SOURCE_DIR) + "/tests/support/data/aliquot-2000-2100.json");
  const testsupport::Json data = testsupport::JsonReader(text).document();
  std::map<std::string, std::string> files;
  std::vector<std::string> audit_lines;
  const testsupport::Json& sequences = data["sequences"];
  for (std::size_t i = 0; i < sequences.keys.size(); ++i) {
    const std::string& start = sequences.keys[i];
    const testsupport::Json& entry = sequences.values[i];
    Sequence s;
    for (const testsupport::Json& term : entry["terms"].items) {
      Factorisation f;
      for (const testsupport::Json& pe : term["factors"].items) {
        f.push_back({mpz_class(pe[0].text), std::stoi(pe[1].text)});
      }
      ASSERT_EQ(product_of(f), mpz_class(term["n"].text)) << start;
      s.terms.push_back(f);
    }
    s.reaches_one = entry["reaches_one"].truth;
    const std::string count = std::to_string(s.terms.size());
    RunResult r = quiet_seqgen({start, count});
    EXPECT_EQ(r.status, 0) << start << ": " << r.out;
    std::string expected_out = s.reaches_one ? "The sequence reaches 1 at term " + count + "\n" : "";
    // A sequence that runs into a cycle ends at its first repeated term.
    std::map<mpz_class, std::size_t> seen;
    for (std::size_t k = 0; k < s.terms.size(); ++k) {
      const auto [at, is_new] = seen.emplace(product_of(s.terms[k]), k);
      if (is_new) continue;
      s.terms.resize(k + 1);
      expected_out = "The sequence enters a cycle at term " + std::to_string(k) + ": term " + std::to_string(k) +
                     " is term " + std::to_string(at->second) + " again\n";
      break;
    }
    expected_out += wrote_line(start + ".alq", s);
    EXPECT_EQ(r.out, expected_out) << start;
    const std::string bytes = read_file(dir_ / (start + ".alq"));
    EXPECT_EQ(bytes, expected_file(s)) << start;
    files[start + ".alq"] = bytes;
    audit_lines.push_back(audit_line(start, s));
  }
  ASSERT_EQ(files.size(), 101u);
  expect_audit_clean(files, audit_lines);
}

// seqgen running in the background, with a pseudo-terminal as its keyboard
// and screen (standard input, output and error), or with pipes for standard
// output and error and nothing on standard input.
class Running {
 public:
  Running(const std::string& dir, const std::vector<std::string>& args, bool terminal) : terminal_(terminal) {
    if (terminal_) {
      master_ = posix_openpt(O_RDWR | O_NOCTTY);
      if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pty");
      name_ = ptsname(master_);
      // Kept open by the test, so the end of the output shows as the end of
      // the program, and so the terminal's modes can be read afterwards.
      slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
    } else if (pipe(out_) != 0 || pipe(err_) != 0) {
      throw std::runtime_error("no pipe");
    }
    const std::string program = built("seqgen");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      if (terminal_) {
        setsid();
        int fd = open(name_.c_str(), O_RDWR);
        if (fd < 0) _exit(126);
        dup2(fd, STDIN_FILENO);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
      } else {
        int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(out_[1], STDOUT_FILENO);
        dup2(err_[1], STDERR_FILENO);
      }
      for (int fd = 3; fd < 256; ++fd) close(fd);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    if (!terminal_) {
      close(out_[1]);
      close(err_[1]);
    }
  }
  ~Running() {
    if (!ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, out_[0], err_[0]}) {
      if (fd >= 0) close(fd);
    }
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // On the terminal: waits until the screen has shown `text`.
  bool wait_for_screen(const std::string& text) {
    for (int i = 0; i < 600 && screen.find(text) == std::string::npos; ++i) read_screen(50);
    return screen.find(text) != std::string::npos;
  }

  // Waits until the program has spent a fifth of a second of processor
  // time: well past its first term, whatever else the machine is doing.
  bool wait_until_busy() {
    const long hz = sysconf(_SC_CLK_TCK);
    for (int i = 0; i < 600; ++i) {
      std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
      std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      std::istringstream fields(all.substr(all.rfind(')') + 2));
      std::string field;
      long utime = 0, stime = 0;
      for (int f = 3; f <= 15 && fields >> field; ++f) {
        if (f == 14) utime = std::stol(field);
        if (f == 15) stime = std::stol(field);
      }
      if ((utime + stime) * 5 >= hz) return true;
      usleep(20000);
    }
    return false;
  }

  void type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) throw std::runtime_error("typing");
  }
  void signal(int sig) { kill(pid_, sig); }

  // Waits for the end; the status is 128 + the signal for a program ended by
  // one. On the terminal `screen` then holds all it showed and `modes` its
  // line modes; piped, `out` and `err` hold what came.
  int finish() {
    int st = 0;
    if (terminal_) {
      while (!ended_) {
        read_screen(50);
        ended_ = waitpid(pid_, &st, WNOHANG) == pid_;
      }
      while (read_screen(0)) {
      }
      struct termios t;
      tcgetattr(slave_, &t);
      modes = t.c_lflag & (ICANON | ECHO);
    } else {
      out = drain(out_[0]);
      err = drain(err_[0]);
      waitpid(pid_, &st, 0);
      ended_ = true;
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }

  std::string screen;
  std::string out;
  std::string err;
  tcflag_t modes = 0;

 private:
  bool read_screen(int timeout_ms) {
    struct pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0 || (fd.revents & POLLIN) == 0) return false;
    char buf[4096];
    ssize_t k = read(master_, buf, sizeof buf);
    if (k <= 0) return false;
    screen.append(buf, static_cast<std::size_t>(k));
    return true;
  }
  static std::string drain(int fd) {
    std::string s;
    char buf[4096];
    ssize_t k;
    while ((k = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(k));
    return s;
  }

  bool terminal_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
  int out_[2] = {-1, -1};
  int err_[2] = {-1, -1};
};

// A start whose term `hard` (1 or 2) no method here can split in a
// lifetime: m * a * b with a and b primes of 40 digits. Before it, each term
// is 2p with p prime, whose next term is p + 3.
struct HardStart {
  std::string start;
  std::string hard_digits;  // the digits of the hard term
};

HardStart hard_start(int hard) {
  mpz_class a, b, ten39;
  mpz_ui_pow_ui(ten39.get_mpz_t(), 10, 39);
  mpz_nextprime(a.get_mpz_t(), mpz_class(ten39).get_mpz_t());
  mpz_nextprime(b.get_mpz_t(), mpz_class(3 * ten39).get_mpz_t());
  auto prime = [](const mpz_class& v) { return mpz_probab_prime_p(v.get_mpz_t(), 40) != 0; };
  for (mpz_class m = 2;; m += 2) {
    mpz_class term = m * a * b;
    int k = hard;
    while (k > 0 && prime(term - 3)) {
      term = 2 * (term - 3);
      --k;
    }
    if (k == 0) return {term.get_str(), std::to_string(mpz_class(m * a * b).get_str().size())};
  }
}

TEST_F(Seqgen, StopSignalsAndEscKeepTheFinishedTerms) {
  const HardStart hard = hard_start(1);
  const std::string file = hard.start + ".alq";
  const std::string kept = "Stopped at term 1: 1 term written\nWrote " + file + ": 1 term, none with records\n";
  struct Stop {
    const char* what;
    bool terminal;
    int signal;        // sent, unless 0
    const char* keys;  // typed when no signal is sent
    int status;
  } stops[] = {
      {"Ctrl-C on a terminal", true, 0, "\x03", 130},
      {"ESC on a terminal", true, 0, "\x1b", 0},
      {"SIGHUP on a terminal", true, SIGHUP, "", 129},
      {"SIGTERM, piped", false, SIGTERM, "", 143},
      {"SIGHUP, piped", false, SIGHUP, "", 129},
      {"SIGINT, piped", false, SIGINT, "", 130},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.what);
    Running run(dir_.path(), {hard.start, "10"}, stop.terminal);
    if (stop.terminal) {
      ASSERT_TRUE(run.wait_for_screen("Term     1:  " + hard.hard_digits + " digits  ecm on ")) << run.screen;
    } else {
      ASSERT_TRUE(run.wait_until_busy());
    }
    if (stop.signal != 0) {
      run.signal(stop.signal);
    } else {
      run.type(stop.keys);
    }
    EXPECT_EQ(run.finish(), stop.status);
    if (stop.terminal) {
      // The terminal turns "\n" into "\r\n"; the progress line was taken
      // away before the messages.
      std::string shown;
      for (char c : kept) {
        if (c == '\n') shown += '\r';
        shown += c;
      }
      ASSERT_GE(run.screen.size(), shown.size());
      EXPECT_EQ(run.screen.substr(run.screen.size() - shown.size()), shown) << run.screen;
      EXPECT_EQ(run.modes, static_cast<tcflag_t>(ICANON | ECHO)) << "the terminal is given back";
    } else {
      EXPECT_EQ(run.out, kept);
      EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(read_file(dir_ / file), "") << "term 0's only prime above 256 is its largest";
    EXPECT_EQ(written(), std::vector<std::string>{file}) << "no temporary file is left";
    expect_audit_clean({{file, ""}}, {hard.start + ":0"});
    std::filesystem::remove(dir_ / file);
    std::filesystem::remove(dir_ / "deb.txt");
  }
}

TEST_F(Seqgen, OnATerminalProgressGoesToStandardErrorAtMostTenTimesASecond) {
  const HardStart hard = hard_start(1);
  // Standard output piped, standard error on the terminal: the progress is
  // on the terminal, the messages in the pipe.
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_TRUE(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0);
  const std::string name = ptsname(master);
  const std::string program = built("seqgen");
  std::fflush(nullptr);
  const auto begun = std::chrono::steady_clock::now();
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    int fd = open(name.c_str(), O_RDWR);
    if (fd < 0 || chdir(dir_.path().c_str()) != 0) _exit(126);
    dup2(fd, STDERR_FILENO);
    dup2(out[1], STDOUT_FILENO);
    execl(program.c_str(), program.c_str(), "--effort", "2", hard.start.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string screen, piped;
  char buf[4096];
  ssize_t k;
  while ((k = read(out[0], buf, sizeof buf)) > 0) piped.append(buf, static_cast<std::size_t>(k));
  int st = 0;
  waitpid(pid, &st, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  struct pollfd fd{master, POLLIN, 0};
  while (poll(&fd, 1, 100) > 0 && (k = read(master, buf, sizeof buf)) > 0) screen.append(buf, static_cast<std::size_t>(k));
  close(out[0]);
  close(master);

  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_EQ(piped, "Term 1 (" + hard.hard_digits + " digits) could not be factored within 2 s; the sequence ends before it\n"
                   "Wrote " + hard.start + ".alq: 1 term, none with records\n");
  const long draws = std::count(screen.begin(), screen.end(), '\r');
  EXPECT_GE(draws, 3) << screen;
  // One draw per tenth of a second at most, and the line taken away (two
  // carriage returns) at the end.
  EXPECT_LE(draws, static_cast<long>(10 * seconds) + 3) << screen;
  EXPECT_NE(screen.find("\rTerm     1:  " + hard.hard_digits + " digits  ecm on "), std::string::npos) << screen;
}

TEST_F(Seqgen, ExtendingAFileContinuesItAsIfWrittenInOneRun) {
  const Sequence whole = compute_sequence(276, 100);
  ASSERT_EQ(quiet_seqgen({"276", "30"}).status, 0);
  RunResult r = quiet_seqgen({"--extend", "276.alq", "100"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, wrote_line("276.alq", whole));
  const std::string bytes = read_file(dir_ / "276.alq");
  EXPECT_EQ(bytes, expected_file(whole));
  expect_audit_clean({{"276.alq", bytes}}, {audit_line("276", whole)});

  // Covered already: the file is not touched. The walk ends after the last
  // term with records, so that is where the count stands.
  const int walked = last_with_records(whole) + 1;
  r = quiet_seqgen({"--extend", "276.alq", std::to_string(walked)});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "276.alq covers " + std::to_string(walked) + " terms already; it is left as it was\n");
  EXPECT_EQ(read_file(dir_ / "276.alq"), bytes);

  // Ending in 1: the terms after the last with records are computed again,
  // and the file stays as it was.
  const Sequence to_one = compute_sequence(138, 1000);
  ASSERT_EQ(quiet_seqgen({"138", "200"}).status, 0);
  r = quiet_seqgen({"--extend", "138.alq", "300"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "The sequence reaches 1 at term 177\n" + wrote_line("138.alq", to_one));
  EXPECT_EQ(read_file(dir_ / "138.alq"), expected_file(to_one));
}

TEST_F(Seqgen, ExtendingThroughALinkExtendsTheFileItLeadsTo) {
  const Sequence whole = compute_sequence(276, 100);
  ASSERT_EQ(quiet_seqgen({"276", "30"}).status, 0);
  std::filesystem::create_directory(dir_ / "kept");
  std::filesystem::rename(dir_ / "276.alq", dir_ / "kept/276.alq");
  std::filesystem::create_symlink("kept/276.alq", dir_ / "276.alq");
  RunResult r = quiet_seqgen({"--extend", "276.alq", "100"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, wrote_line("276.alq", whole));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "276.alq"));
  EXPECT_EQ(read_file(dir_ / "kept/276.alq"), expected_file(whole));
}

TEST_F(Seqgen, AFileThatNeedsRepairIsNotExtended) {
  const Sequence s = compute_sequence(276, 60);
  const std::string good = expected_file(s);
  // The first record, ordinary and of one limb: taken out, or given another
  // prime, it is what seqaudit would repair.
  ASSERT_EQ(good[0] & 0xF, 1);
  std::string wrong = good;
  wrong[2] = static_cast<char>(wrong[2] + 2);
  const std::string damaged[] = {good.substr(4), wrong, good + std::string("\x01\x00", 2)};
  for (const std::string& bytes : damaged) {
    testsupport::write_file(dir_ / "276.alq", bytes);
    RunResult r = refused_seqgen({"--extend", "276.alq", "100"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir_ / "276.alq"), bytes);
    // The findings are those seqaudit logs.
    TempDir audit;
    testsupport::write_file(audit / "primetab.bin", read_file(built("primetab.bin")));
    testsupport::write_file(audit / "276.alq", bytes);
    RunOptions o;
    o.cwd = audit.path();
    testsupport::run(built("seqaudit"), o);
    const std::string log = read_file(audit / "checklog.txt");
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(r.err, "276.alq needs repair; it is not extended. seqaudit finds:\n" + log);
  }

  struct Refusal {
    std::vector<std::string> args;
    std::string out;
  } refusals[] = {
      {{"--extend", "missing/276.alq", "10"}, "No file can be written in missing (No such file or directory); nothing was computed\n"},
      {{"--extend", "276.alq", "10"}, "Couldn't open 276.alq: No such file or directory\n"},
      {{"--extend", "x276.alq", "10"}, "x276.alq is not named by a start number; nothing was computed\n"},
      {{"--extend", "odd/276.alq", "10"}, "odd/276.alq ends in half a word; it is not extended\n"},
  };
  std::filesystem::remove(dir_ / "276.alq");
  std::filesystem::create_directory(dir_ / "odd");
  testsupport::write_file(dir_ / "odd/276.alq", "\x01");
  for (const Refusal& refusal : refusals) {
    RunResult r = refused_seqgen(refusal.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, refusal.out);
  }
}

TEST_F(Seqgen, AStoppedExtensionKeepsItsNewTermsUnlessTheFileChanged) {
  // Term 0 is on file (an empty file: its one prime above 256 is its
  // largest), term 1 is computed, term 2 cannot be.
  const HardStart hard = hard_start(2);
  const std::string file = hard.start + ".alq";
  const Sequence first_two = [&] {
    Sequence s = compute_sequence(mpz_class(hard.start), 2);
    return s;
  }();
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed meanwhile" : "left alone");
    testsupport::write_file(dir_ / file, "");
    Running run(dir_.path(), {"--extend", file, "10"}, false);
    ASSERT_TRUE(run.wait_until_busy());
    if (changed) testsupport::write_file(dir_ / file, "changed");
    run.signal(SIGTERM);
    const int status = run.finish();
    if (changed) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(run.out, "Stopped at term 2: 2 terms written\n");
      EXPECT_EQ(run.err, file + " changed while it was extended; it is left as it is\n");
      EXPECT_EQ(read_file(dir_ / file), "changed");
    } else {
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(status, 143);
      EXPECT_EQ(run.out, "Stopped at term 2: 2 terms written\n" + wrote_line(file, first_two));
      EXPECT_EQ(read_file(dir_ / file), expected_file(first_two));
    }
  }
}

TEST_F(Seqgen, NoSizeLimitReadsFilesOf64000BytesOrMore) {
  // A perfect number, 2^126 (2^127 - 1), is its own next term. Its file of
  // 4000 terms, each with a record of its largest prime (which seqaudit
  // accepts, though seqgen writes none), takes 72000 bytes. Read whole, it
  // shows the sequence in its cycle from term 1 on, which is not extended.
  const mpz_class mersenne = (mpz_class(1) << 127) - 1;
  const std::string start = mpz_class(mersenne << 126).get_str();
  const std::string file = start + ".alq";
  // expected_file writes no record of a term's largest prime; with a larger
  // stand-in after it, it writes the record of 2^127 - 1.
  Sequence padded;
  padded.terms.assign(4000, Factorisation{{2, 126}, {mersenne, 1}, {mersenne + 2, 1}});
  const std::string bytes = expected_file(padded);
  ASSERT_EQ(bytes.size(), 72000u);

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"--extend", file, "4096"}, 1, file + " is too large for seqaudit; it is not extended\n"},
      {{"--no-size-limit", "--extend", file, "4096"}, 0,
       "The sequence enters a cycle at term 1: term 1 is term 0 again; " + file + " is left as it was\n"},
  };
  for (const Case& c : cases) {
    testsupport::write_file(dir_ / file, bytes);
    RunResult r = seqgen(c.args);
    EXPECT_EQ(r.status, c.status);
    // A refusal is an error, for standard error; the cycle is a finding.
    EXPECT_EQ(c.status == 0 ? r.out : r.err, c.out);
    EXPECT_EQ(c.status == 0 ? r.err : r.out, "");
    EXPECT_EQ(read_file(dir_ / file), bytes) << "left as it was";
  }
  RunOptions o;
  o.cwd = dir_.path();
  o.args = {"--no-size-limit"};
  RunResult r = testsupport::run(built("seqaudit"), o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, start + ":3999\n");
  EXPECT_FALSE(testsupport::file_exists(dir_ / "checklog.txt"));

  // The cap that protects memory holds with the option too.
  ASSERT_EQ(::truncate((dir_ / file).c_str(), static_cast<off_t>(audit::kNoSizeLimitBytes)), 0);
  r = refused_seqgen({"--no-size-limit", "--extend", file, "4096"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, file + " is too large for seqaudit; it is not extended\n");
}

TEST_F(Seqgen, ASquareOfALargePrimeIsFactored) {
  // Term 0 = 2q with q prime, term 1 = q + 3 = m * 65537^2: no trial division
  // finds 65537, and Pollard rho cannot split its square.
  const mpz_class square = mpz_class(65537) * 65537;
  mpz_class m = 2;
  while (mpz_probab_prime_p(mpz_class(m * square - 3).get_mpz_t(), 40) == 0) m += 2;
  const mpz_class start = 2 * (m * square - 3);
  const Sequence s = compute_sequence(start, 3);

  RunResult r = quiet_seqgen({start.get_str(), "3"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, wrote_line(start.get_str() + ".alq", s));
  const std::string bytes = read_file(dir_ / (start.get_str() + ".alq"));
  EXPECT_EQ(bytes, expected_file(s));
  expect_audit_clean({{start.get_str() + ".alq", bytes}}, {audit_line(start.get_str(), s)});
}

TEST_F(Seqgen, ACompositeThatPassesTheRandomBasesIsFactored) {
  // 6602347 * 13204693 passes primTestP's six bases as every run draws
  // them; taken for a prime, its sequence reached 1 at term 1.
  const mpz_class start("87181965214471");
  const Sequence s = compute_sequence(start, 5);
  ASSERT_GT(s.terms.size(), 2u);

  RunResult r = quiet_seqgen({start.get_str(), "5"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, wrote_line(start.get_str() + ".alq", s));
  const std::string bytes = read_file(dir_ / (start.get_str() + ".alq"));
  EXPECT_EQ(bytes, expected_file(s));
  expect_audit_clean({{start.get_str() + ".alq", bytes}}, {audit_line(start.get_str(), s)});
}

TEST_F(Seqgen, NothingIsWrittenWhenTheStartCannotBeFactoredInTime) {
  // The hard term of a start is itself a start.
  const HardStart hard = hard_start(1);
  const std::string term1 = [&] {
    mpz_class q = mpz_class(hard.start) / 2;
    return mpz_class(q + 3).get_str();
  }();
  RunResult r = seqgen({"--effort", "1", term1});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Term 0 (" + hard.hard_digits + " digits) could not be factored within 1 s; the sequence ends before it\n");
  EXPECT_EQ(r.err, "Nothing written\n");
  EXPECT_TRUE(written().empty());
}

TEST_F(Seqgen, RefusesToOverwrite) {
  testsupport::write_file(dir_ / "276.alq", "kept");
  RunResult r = seqgen({"276", "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "276.alq exists already; it is not overwritten\n");
  EXPECT_EQ(read_file(dir_ / "276.alq"), "kept");
}

TEST_F(Seqgen, ADirectoryThatCannotBeWrittenIsFoundBeforeAnyWork) {
  const std::string program = testsupport::program_copy(dir_.path(), "seqgen");
  const std::string work = dir_ / "work";
  std::filesystem::create_directory(work);
  testsupport::write_file(work + "/primetab.bin", read_file(built("primetab.bin")));
  ASSERT_EQ(chmod(work.c_str(), 0555), 0);
  RunOptions o;
  o.cwd = work;
  o.args = {"276", "3"};
  o.as_nobody = true;  // root may write anywhere
  RunResult r = testsupport::run(program, o);
  chmod(work.c_str(), 0755);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "No file can be written in this directory (Permission denied); nothing was computed\n");
}

TEST_F(Seqgen, CommandLines) {
  const std::string usage = "Usage: seqgen [OPTIONS] START [TERMS]\n";
  const std::string limit = mpz_class(mpz_class(1) << 780).get_str();
  struct Case {
    std::vector<std::string> args;
    std::string error;  // the first line on standard error; empty: none
    int status;
    std::string out_begins;
  };
  const std::string start_error = "seqgen: START must be a decimal number from 2 to below 2^780: ";
  const Case cases[] = {
      {{}, "seqgen: START is missing", 1, ""},
      {{""}, start_error, 1, ""},
      {{"abc"}, start_error + "abc", 1, ""},
      {{"0"}, start_error + "0", 1, ""},
      {{"1"}, start_error + "1", 1, ""},
      {{"+7"}, start_error + "+7", 1, ""},
      {{"12x"}, start_error + "12x", 1, ""},
      {{" 12"}, start_error + " 12", 1, ""},
      {{limit}, start_error + limit.substr(0, 40), 1, ""},  // terms stop below 2^780
      {{std::string(237, '1')}, start_error + std::string(40, '1'), 1, ""},
      {{"-5"}, "seqgen: unknown option -5", 1, ""},
      {{"276", "0"}, "seqgen: TERMS must be 1 to 100000000: 0", 1, ""},
      {{"276", "100000001"}, "seqgen: TERMS must be 1 to 100000000: 100000001", 1, ""},
      {{"276", "x"}, "seqgen: TERMS must be 1 to 100000000: x", 1, ""},
      {{"276", "99999999999999999999"}, "seqgen: TERMS must be 1 to 100000000: 99999999999999999999", 1, ""},
      {{"276", "3", "4"}, "seqgen: unexpected argument '4'", 1, ""},
      {{"--effort", "0", "276"}, "seqgen: SECONDS must be 1 to 1000000: 0", 1, ""},
      {{"--effort", "1000001", "276"}, "seqgen: SECONDS must be 1 to 1000000: 1000001", 1, ""},
      {{"276", "--effort"}, "seqgen: option --effort needs a value", 1, ""},
      {{"--frob", "276"}, "seqgen: unknown option --frob", 1, ""},
      {{"--extend"}, "seqgen: option --extend needs a value", 1, ""},
      {{"--extend", "276.alq"}, "seqgen: --extend needs TERMS", 1, ""},
      {{"-jx", "--extend", "276.alq", "3"}, "seqgen: the number of jobs must be 0 to 256, not 'x'", 1, ""},
      {{"--jobs=257", "--extend", "276.alq", "3"}, "seqgen: the number of jobs must be 0 to 256, not '257'", 1, ""},
      {{"--factor-above", "50", "276"}, "seqgen: --factor-above needs --factor-command", 1, ""},
      {{"--factor-command", " ", "276"}, "seqgen: --factor-command needs a command", 1, ""},
      {{"--factor-command", "cat", "--factor-above", "236", "276"}, "seqgen: DIGITS must be 0 to 235: 236", 1, ""},
      {{"--factor-command", "cat", "--factor-above", "-1", "276"}, "seqgen: DIGITS must be 0 to 235: -1", 1, ""},
      {{"--extend", "276.alq", "100000001"}, "seqgen: TERMS must be 1 to 100000000: 100000001", 1, ""},
      {{"--help"}, "", 0, usage},
      {{"-h", "276"}, "", 0, usage},
      {{"--version"}, "", 0, "seqgen "},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) {
      shown += '[';
      shown += a.substr(0, 20);
      shown += ']';
    }
    SCOPED_TRACE(shown);
    RunResult r = seqgen(c.args);
    EXPECT_EQ(r.status, c.status);
    if (c.error.empty()) {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out.rfind(c.out_begins, 0), 0u) << r.out;
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.error);
      EXPECT_NE(r.err.find(usage), std::string::npos) << r.err;
    }
    EXPECT_TRUE(written().empty());
  }
}

// ---------------------------------------------------------------------------
// Many files at once.

std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// What seqgen says of a file it extends to `terms` terms among many: the
// file's own lines, and the others after its name.
std::string extended_lines(const std::string& file, const mpz_class& start, int terms) {
  const Sequence s = compute_sequence(start, terms);
  std::string lines;
  if (s.reaches_one) lines = file + ": The sequence reaches 1 at term " + std::to_string(s.terms.size()) + "\n";
  return lines + wrote_line(file, s);
}

TEST_F(Seqgen, ManyFilesAreExtendedTheSmallestNextTermFirst) {
  // Term 0 of each needs no record (its primes are below 256), nor do the
  // first 20 terms of 276, so each file is empty and its sequence goes on
  // from term 1: 42 for 30, 396 for 276, 592 for 500, 1340 for 1000. Name
  // order is another.
  const char* const starts[] = {"1000", "30", "500"};
  for (unsigned jobs : {1u, 3u}) {
    SCOPED_TRACE("-j " + std::to_string(jobs));
    std::filesystem::remove_all(dir_ / "seqs");
    std::filesystem::create_directory(dir_ / "seqs");
    for (const char* start : starts) testsupport::write_file(dir_ / ("seqs/" + std::string(start) + ".alq"), "");
    testsupport::write_file(dir_ / "seqs/x.alq", "");  // named like a sequence file, by no start number
    testsupport::write_file(dir_ / "seqs/notes.txt", "not a sequence file");
    ASSERT_EQ(quiet_seqgen({"276", "20"}).out, "Wrote 276.alq: 20 terms, none with records\n");

    RunResult r = seqgen({"-j", std::to_string(jobs), "--extend", "seqs", "276.alq", "seqs/30.alq", "45"});
    EXPECT_EQ(r.status, 1) << "x.alq is refused: " << r.out;
    // What is refused is said before any work, on standard error; then the
    // files in the order of their next terms, each file's lines together.
    EXPECT_EQ(r.err, "seqs/x.alq is not named by a start number; nothing was computed\n");
    std::string expected = extended_lines("seqs/30.alq", 30, 45);
    expected += extended_lines("276.alq", 276, 45);
    expected += extended_lines("seqs/500.alq", 500, 45);
    expected += extended_lines("seqs/1000.alq", 1000, 45);
    if (jobs == 1) {
      EXPECT_EQ(r.out, expected);
    } else {
      EXPECT_EQ(sorted_lines(r.out), sorted_lines(expected));
    }
    for (const char* start : starts) {
      EXPECT_EQ(read_file(dir_ / ("seqs/" + std::string(start) + ".alq")),
                expected_file(compute_sequence(mpz_class(start), 45)))
          << start;
    }
    EXPECT_EQ(read_file(dir_ / "276.alq"), expected_file(compute_sequence(276, 45)));
    std::filesystem::remove(dir_ / "276.alq");
  }
}

TEST_F(Seqgen, AStoppedRunOfManyFilesWritesWhatEachFinished) {
  // Two files whose terms 1 and 2 cannot be factored hold both jobs; a
  // third, whose next term is the largest, waits behind them.
  const HardStart at1 = hard_start(1), at2 = hard_start(2);
  mpz_class p;
  mpz_class ten119;
  mpz_ui_pow_ui(ten119.get_mpz_t(), 10, 119);
  mpz_nextprime(p.get_mpz_t(), ten119.get_mpz_t());
  const std::string waiting = mpz_class(2 * p).get_str();  // term 1 = p + 3
  for (const std::string& start : {at1.start, at2.start, waiting})
    testsupport::write_file(dir_ / (start + ".alq"), "");
  Running run(dir_.path(), {"-j", "2", "--extend", ".", "10"}, false);
  ASSERT_TRUE(run.wait_until_busy());
  // Both hard terms are begun once term 1 of the second is done.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  run.signal(SIGTERM);
  EXPECT_EQ(run.finish(), 143);
  EXPECT_EQ(run.err, "");
  const std::string expected = at1.start + ".alq: Stopped at term 1: nothing written\n" + at2.start +
                               ".alq: Stopped at term 2: 2 terms written\n" +
                               wrote_line(at2.start + ".alq", compute_sequence(mpz_class(at2.start), 2)) +
                               "Stopped before 1 file was begun; it is left as it was\n";
  EXPECT_EQ(sorted_lines(run.out), sorted_lines(expected)) << run.out;
  EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1),
            "Stopped before 1 file was begun; it is left as it was\n");
  EXPECT_EQ(read_file(dir_ / (at1.start + ".alq")), "");
  EXPECT_EQ(read_file(dir_ / (at2.start + ".alq")), expected_file(compute_sequence(mpz_class(at2.start), 2)));
  EXPECT_EQ(read_file(dir_ / (waiting + ".alq")), "");
}

// ---------------------------------------------------------------------------
// The factor command.

// A composite rest of a term: what is left of it when its primes below
// 65536 are divided out, with its primes, each as often as it divides.
struct Rest {
  int term;
  mpz_class value;
  std::vector<mpz_class> primes;
};

std::vector<Rest> composite_rests(const Sequence& s, std::size_t above_digits) {
  std::vector<Rest> rests;
  for (std::size_t k = 0; k < s.terms.size(); ++k) {
    Rest r{static_cast<int>(k), 1, {}};
    for (const auto& [p, e] : s.terms[k]) {
      if (p < 65536) continue;
      for (int i = 0; i < e; ++i) {
        r.primes.push_back(p);
        r.value *= p;
      }
    }
    if (r.primes.size() >= 2 && r.value.get_str().size() > above_digits) rests.push_back(r);
  }
  return rests;
}

std::string joined_words(const std::vector<mpz_class>& numbers, const char* between) {
  std::string text;
  for (const mpz_class& n : numbers) {
    if (!text.empty()) text += between;
    text += n.get_str();
  }
  return text;
}

TEST_F(Seqgen, AFactorCommandGetsTheCompositeRestsAndItsFactorsAreChecked) {
  const int terms = 200;
  const int above = 20;
  const Sequence whole = compute_sequence(276, terms);
  const std::vector<Rest> rests = composite_rests(whole, above);
  ASSERT_GE(rests.size(), 2u);
  const Rest& first = rests.front();
  std::size_t largest = 0;
  for (const Rest& r : rests) largest = std::max(largest, r.value.get_str().size());
  // The honest command looks the number up in a table, one line a rest:
  // the rest, then its primes. It reads its standard input and insists that
  // it is $N.
  std::string table;
  for (const Rest& r : rests) table += r.value.get_str() + " " + joined_words(r.primes, " ") + "\n";
  testsupport::write_file(dir_ / "rests.txt", table);
  const std::string honest =
      "read n\n"
      "[ \"$n\" = \"$N\" ] || { echo \"standard input $n is not N $N\" >&2; exit 9; }\n"
      "awk -v n=\"$N\" '$1 == n { for (i = 2; i <= NF; i++) print $i; found = 1 } END { exit !found }' " +
      (dir_ / "rests.txt") + "\n";
  std::vector<mpz_class> wrong = first.primes;
  wrong[0] += 2;
  std::vector<mpz_class> short_of_one(first.primes.begin(), first.primes.end() - 1);
  std::vector<mpz_class> doubled = first.primes;
  doubled.push_back(first.primes[0]);
  const std::string for_first = "the factor command for its C" + std::to_string(first.value.get_str().size()) + " ";
  struct Case {
    const char* what;
    std::string script;
    std::string why;  // empty: every term is factored
    std::vector<std::string> options;
    std::string command_begins = "";  // before the script's path
  } cases[] = {
      {"honest, a factor a line", honest, "", {}},
      {"honest, on one line", "echo $(" + honest + ")", "", {}},
      {"a wrong factor", "echo " + joined_words(wrong, " "),
       "printed " + wrong[0].get_str() + ", which does not divide it", {}},
      {"the rest itself", "echo $N", "printed " + first.value.get_str() + ", which is not prime", {}},
      {"a factor left out", "echo " + joined_words(short_of_one, " "), "printed factors whose product is not it", {}},
      {"a factor given once too often", "echo " + joined_words(doubled, " "),
       "printed factors whose product is not it", {}},
      {"words", "echo " + first.primes[0].get_str() + " and more", "printed 'and', which is no number", {}},
      {"no factors", "exit 0", "printed no factors", {}},
      {"a failure", honest + "echo 'engine failed' >&2; exit 3", "exited with status 3: engine failed", {}},
      // The command's own process ends by the signal.
      {"a crash", "kill -9 $$", "was ended by signal 9", {}, "exec "},
      {"a hang", "sleep 60", "did not finish within 1 s", {"--effort", "1"}},
      {"rests within the size left to the library", "exit 3", "", {"--factor-above", std::to_string(largest)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::write_file(dir_ / "factor.sh", "#!/bin/sh\n" + c.script + "\n");
    ASSERT_EQ(chmod((dir_ / "factor.sh").c_str(), 0755), 0);
    std::vector<std::string> args = {"--factor-command", c.command_begins + (dir_ / "factor.sh"), "--factor-above",
                                     std::to_string(above)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"276", std::to_string(terms)});
    RunResult r = quiet_seqgen(args);
    EXPECT_EQ(r.status, 0) << r.out;
    if (c.why.empty()) {
      EXPECT_EQ(r.out, wrote_line("276.alq", whole));
      EXPECT_EQ(read_file(dir_ / "276.alq"), expected_file(whole));
    } else {
      const Sequence before = compute_sequence(276, first.term);
      EXPECT_EQ(r.out, "Term " + std::to_string(first.term) + " (" +
                           std::to_string(product_of(whole.terms[first.term]).get_str().size()) +
                           " digits) was not factored: " +
                           for_first + c.why + "; the sequence ends before it\n" + wrote_line("276.alq", before));
      EXPECT_EQ(read_file(dir_ / "276.alq"), expected_file(before));
    }
    std::filesystem::remove(dir_ / "276.alq");
  }
}

TEST_F(Seqgen, AStopEndsTheFactorCommandWithTheRun) {
  const Sequence whole = compute_sequence(276, 200);
  const std::vector<Rest> rests = composite_rests(whole, 20);
  ASSERT_FALSE(rests.empty());
  testsupport::write_file(dir_ / "factor.sh", "#!/bin/sh\necho $$ > " + (dir_ / "pid") + "\nexec sleep 60\n");
  ASSERT_EQ(chmod((dir_ / "factor.sh").c_str(), 0755), 0);
  Running run(dir_.path(), {"--factor-command", dir_ / "factor.sh", "--factor-above", "20", "276", "200"}, false);
  pid_t command = 0;
  for (int i = 0; i < 600 && command == 0; ++i) {
    std::ifstream pid(dir_ / "pid");
    if (!(pid >> command)) command = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(command, 0);
  run.signal(SIGINT);
  EXPECT_EQ(run.finish(), 130);
  const int term = rests.front().term;
  const Sequence before = compute_sequence(276, term);
  EXPECT_EQ(run.out, "Stopped at term " + std::to_string(term) + ": " + std::to_string(term) + " terms written\n" +
                         wrote_line("276.alq", before));
  EXPECT_EQ(read_file(dir_ / "276.alq"), expected_file(before));
  // Gone, or a zombie that nobody reaps: its parent, the shell, has gone.
  std::ifstream stat("/proc/" + std::to_string(command) + "/stat");
  std::string fields;
  std::getline(stat, fields);
  EXPECT_TRUE(fields.empty() || fields.substr(fields.rfind(')') + 2, 1) == "Z") << "the command is ended with the run: "
                                                                                 << fields;
}

}  // namespace

namespace {

std::string sample_text(const std::string& name) {
  return read_file(std::string(SEQAUDIT_SOURCE_DIR) + "/tests/text/data/" + name);
}

// The first `count` lines of a text, the last of them replaced when given.
std::string first_lines_of(const std::string& text, std::size_t count, const std::string& last = "") {
  std::istringstream in(text);
  std::string out;
  std::string line;
  for (std::size_t k = 0; k < count && std::getline(in, line); ++k) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += (k + 1 == count && !last.empty() ? last : line) + "\n";
  }
  return out;
}

TEST_F(Seqgen, ExtendingATextTakesUpItsOpenTermFromItsKnownFactors) {
  // Term 1 = m * a * b * c, a and b primes of 40 digits, c one of 12: not
  // split within a second from scratch, but with m and a known, b * c is
  // quickly. Term 0 is 2p, p prime, whose next term is p + 3.
  mpz_class a, b, c, ten39;
  mpz_ui_pow_ui(ten39.get_mpz_t(), 10, 39);
  mpz_nextprime(a.get_mpz_t(), mpz_class(ten39).get_mpz_t());
  mpz_nextprime(b.get_mpz_t(), mpz_class(3 * ten39).get_mpz_t());
  mpz_nextprime(c.get_mpz_t(), mpz_class(100000000000).get_mpz_t());
  mpz_class m = 2, term1;
  for (;; m += 2) {
    term1 = m * a * b * c;
    if (mpz_probab_prime_p(mpz_class(term1 - 3).get_mpz_t(), 40) != 0) break;
  }
  const mpz_class start = 2 * (term1 - 3);
  std::string known;
  for (const auto& [p, e] : factorise(m)) known += p.get_str() + (e > 1 ? std::string("^").append(std::to_string(e)) : "") + " * ";
  const std::string text = "0 . " + start.get_str() + " = 2 * " + mpz_class(term1 - 3).get_str() + "\n1 . " +
                           term1.get_str() + " = " + known + a.get_str() + "\n";
  testsupport::write_file(dir_ / "start.elf", text);
  const std::string file = start.get_str() + ".alq";

  RunResult r = quiet_seqgen({"--effort", "1", "--extend", "start.elf", "2"});
  EXPECT_EQ(r.status, 0) << r.out;
  // The two terms as the test knows them: m is small enough to factor.
  Sequence s;
  s.terms.push_back({{2, 1}, {term1 - 3, 1}});
  Factorisation f = factorise(m);
  for (const mpz_class& p : {a, b, c}) f.push_back({p, 1});
  std::sort(f.begin(), f.end());
  s.terms.push_back(f);
  EXPECT_EQ(r.out, wrote_line(file, s));
  EXPECT_EQ(read_file(dir_ / file), expected_file(s));
  expect_audit_clean({{file, expected_file(s)}}, {audit_line(start.get_str(), s)});

  // From the start number alone the term is not factored in that time.
  std::filesystem::remove(dir_ / file);
  r = quiet_seqgen({"--effort", "1", start.get_str(), "2"});
  EXPECT_EQ(r.out.rfind("Term 1 (", 0), 0u) << r.out;
}

TEST_F(Seqgen, ATextIsVerifiedAndAgreesWithItsFileBeforeItIsExtended) {
  // 2010's term 142 is 2^2 * 3 * 7 * 13 * 1282399 * 11863471 * 90872039.
  const std::string open = "142 .   1509690266313206379108252 = 2^2 * 3 * 7 * 13 * 1282399";
  const std::string text = first_lines_of(sample_text("alq_2010.elf"), 143, open);
  testsupport::write_file(dir_ / "in.elf", text);

  // A text that does not check is refused line by line, as seqload refuses it.
  testsupport::write_file(dir_ / "bad.elf", first_lines_of(text, 6, "5 .   1000 = 2^3 * 5^3"));
  RunResult r = refused_seqgen({"--extend", "bad.elf", "150"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "bad.elf:6: the term is not sigma(previous) - previous, which is 4950\n"
                   "bad.elf does not check; nothing was computed\n");
  EXPECT_EQ(written(), (std::vector<std::string>{"bad.elf", "in.elf"}));

  // No file yet: written from the text and on to 150 terms, the open term
  // completed.
  r = quiet_seqgen({"--extend", "in.elf", "150"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Wrote 2010.alq: 150 terms, the last with records is term ", 0), 0u) << r.out;
  const std::string bytes = read_file(dir_ / "2010.alq");
  RunOptions o;
  o.cwd = dir_.path();
  o.args = {"2010.alq"};
  const RunResult dump = testsupport::run(built("seqdump"), o);
  EXPECT_EQ(first_lines_of(dump.out, 143), first_lines_of(sample_text("alq_2010.elf"), 143));
  EXPECT_FALSE(testsupport::file_exists(dir_ / "checklog.txt"));

  // The file goes further than the text: it is extended instead.
  r = quiet_seqgen({"--extend", "in.elf", "152"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Wrote 2010.alq: 152 terms", 0), 0u) << r.out;

  // A file that the text disagrees with is left as it is: a record of 263
  // for term 0, 2010 = 2 * 3 * 5 * 67.
  const std::string other = std::string("\x01\x00\x07\x01", 4) + bytes;
  testsupport::write_file(dir_ / "2010.alq", other);
  r = refused_seqgen({"--extend", "in.elf", "160"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "in.elf:1: disagrees with 2010.alq at term 0; nothing was computed\n");
  EXPECT_EQ(read_file(dir_ / "2010.alq"), other);

  // A text that reaches 1 is written as seqload writes it, and a cycle.
  testsupport::write_file(dir_ / "138.elf", sample_text("alq_138.elf"));
  r = quiet_seqgen({"--extend", "138.elf", "300"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "The sequence reaches 1 at term 177\nWrote 138.alq: 177 terms, the last with records is term 141\n");
  EXPECT_EQ(read_file(dir_ / "138.alq"), expected_file(compute_sequence(mpz_class(138), 177)));
}

}  // namespace
