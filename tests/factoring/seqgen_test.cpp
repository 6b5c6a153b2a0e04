// seqgen as a user runs it: the sequence files it writes, byte for byte
// against sequences computed here with GMP or taken from the shared data,
// seqaudit's verdict on them, and the refusals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "factoring/json_reader.h"
#include "factoring/sources.h"
#include "support/numbers.h"
#include "support/process.h"

namespace {

using factoring_test::lines_only;
using testsupport::built;
using testsupport::read_file;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

// A term's distinct primes, ascending, with their exponents.
using Factorisation = std::vector<std::pair<mpz_class, int>>;

// A non-trivial factor of the odd composite n (Floyd's cycle finding).
mpz_class split(const mpz_class& n) {
  // A c whose cycle closes for n as a whole gives d = n and no factor, so the next c is tried. For
  // n = 15 and c = 1 the first step has x = 5 and y = 11, and gcd(6, 15) = 3 is returned. A prime
  // n would never be left with a result, which is why factor_into tests for primes first.
  for (unsigned long c = 1;; ++c) {
    mpz_class x = 2, y = 2, d = 1;
    while (d == 1) {
      // x takes one step and y two. When they agree modulo a prime factor of n but not modulo n,
      // the gcd shows a proper factor; a difference of 0 gives n and ends the attempt.
      x = (x * x + c) % n;
      y = (y * y + c) % n;
      y = (y * y + c) % n;
      mpz_class diff = abs(x - y);
      mpz_gcd(d.get_mpz_t(), diff.get_mpz_t(), n.get_mpz_t());
    }
    if (d != n) return d;
  }
}

// Splits n down to primes and counts them in f, so a repeated prime raises its exponent. d and n /
// d are both smaller than n, so the recursion ends. The caller has to take out the factor 2
// beforehand, since split() expects odd numbers.
void factor_into(const mpz_class& n, std::map<mpz_class, int>& f) {
  if (n == 1) return;
  if (mpz_probab_prime_p(n.get_mpz_t(), 40) > 0) {
    ++f[n];
    return;
  }
  const mpz_class d = split(n);
  factor_into(d, f);
  factor_into(n / d, f);
}

Factorisation factorise(mpz_class n) {
  std::map<mpz_class, int> f;
  // The bound p * p <= n follows n as it shrinks: 276 loses 2 twice and 3 once, leaving 23, and
  // the loop stops at p = 5. A composite p never divides, as its primes are already gone. The rest
  // may be 1, a prime or a composite; factor_into handles all three.
  for (unsigned long p = 2; p < 1000 && p * p <= n; ++p) {
    while (mpz_divisible_ui_p(n.get_mpz_t(), p) != 0) {
      ++f[p];
      n /= p;
    }
  }
  factor_into(n, f);
  // The map iterates in ascending order of the primes, which expected_file relies on to recognise
  // the largest.
  return {f.begin(), f.end()};
}

mpz_class value_of(const Factorisation& f) {
  mpz_class v = 1, power;
  for (const auto& [p, e] : f) {
    mpz_pow_ui(power.get_mpz_t(), p.get_mpz_t(), static_cast<unsigned long>(e));
    v *= power;
  }
  return v;
}

// The sum of all divisors is the product of (p^(e+1) - 1) / (p - 1), each division exact; taking
// off the term itself leaves the proper ones. For 276 = 2^2 * 3 * 23 that is 7 * 4 * 24 - 276 =
// 396.
mpz_class aliquot_next(const Factorisation& f) {
  mpz_class sigma = 1, power;
  for (const auto& [p, e] : f) {
    mpz_pow_ui(power.get_mpz_t(), p.get_mpz_t(), static_cast<unsigned long>(e + 1));
    sigma *= (power - 1) / (p - 1);
  }
  return sigma - value_of(f);
}

struct Sequence {
  std::vector<Factorisation> terms;
  bool reaches_one = false;
};

Sequence compute_sequence(mpz_class n, int max_terms) {
  Sequence s;
  while (static_cast<int>(s.terms.size()) < max_terms && n != 1) {
    s.terms.push_back(factorise(n));
    n = aliquot_next(s.terms.back());
  }
  // Also true when the limit is used up and the value after the last stored term is 1, as for 2
  // with a limit of one term. The 1 itself is not stored.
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
      // The upper 12 bits hold the term number and the lower 4 the length in 16-bit limbs. The
      // 3301 of term 36 gives 36 << 4 | 1 = 0x241, then 0x0CE5, so the bytes 41 02 E5 0C. Terms 0
      // to 4095 have distinct tags; 4096 would repeat that of 0.
      const unsigned tag = (static_cast<unsigned>(k) & 0xFFF) << 4;
      // Four bits hold a length of up to 15. From 16 limbs on they are 0 and the length follows in
      // a word of its own.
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
  // files as they were, and only "start:term" lines on its console.
  void expect_audit_clean(const std::map<std::string, std::string>& files) {
    RunOptions o;
    o.cwd = dir_.path();
    RunResult r = testsupport::run(built("seqaudit"), o);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(testsupport::file_exists(dir_ / "checklog.txt")) << read_file(dir_ / "checklog.txt");
    // Compared after the audit, so a repair written back by seqaudit shows as changed bytes.
    for (const auto& [name, bytes] : files) EXPECT_EQ(read_file(dir_ / name), bytes) << name;
    std::istringstream lines(r.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
      ++count;
      EXPECT_EQ(line.find(' '), std::string::npos) << line;
    }
    // One console line per file, so `files` has to name all the sequence files in the directory,
    // not just those of interest.
    EXPECT_EQ(count, static_cast<int>(files.size())) << r.out;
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
  // The computed sequence is checked against fixed figures first, so an error in the arithmetic
  // here is not taken for one in seqgen.
  ASSERT_EQ(s.terms.size(), 177u);
  mpz_class largest = 0;
  for (const Factorisation& f : s.terms) largest = std::max(largest, value_of(f));
  ASSERT_EQ(largest, mpz_class(179931895322));

  RunResult r = seqgen({"138", "200"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(lines_only(r.out), "The sequence reaches 1 at term 177\nWrote 138.alq: 177 terms\n");
  const std::string bytes = read_file(dir_ / "138.alq");
  EXPECT_EQ(bytes, expected_file(s));
  expect_audit_clean({{"138.alq", bytes}});
}

TEST_F(Seqgen, FirstHundredTermsOf276) {
  const Sequence s = compute_sequence(276, 100);
  RunResult r = seqgen({"276"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(lines_only(r.out), "Wrote 276.alq: 100 terms\n");
  const std::string bytes = read_file(dir_ / "276.alq");
  EXPECT_EQ(bytes, expected_file(s));
  expect_audit_clean({{"276.alq", bytes}});
}

TEST_F(Seqgen, TermsCountsAndStartNumbersAsGiven) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    int start, terms;
  } cases[] = {
      {{"138", "50"}, "138.alq", 138, 50},
      {{"0276", "1"}, "276.alq", 276, 1},  // the file is named by the number
      {{"6", "4096"}, "6.alq", 6, 4096},   // perfect: the same term throughout
      {{"2"}, "2.alq", 2, 1},
  };
  for (const Case& c : cases) {
    RunResult r = seqgen(c.args);
    EXPECT_EQ(r.status, 0) << r.out;
    const Sequence s = compute_sequence(c.start, c.terms);
    std::string expected_out;
    if (s.reaches_one) expected_out = "The sequence reaches 1 at term " + std::to_string(s.terms.size()) + "\n";
    expected_out += "Wrote " + c.file + ": " + std::to_string(s.terms.size()) +
                    (s.terms.size() == 1 ? " term\n" : " terms\n");
    EXPECT_EQ(lines_only(r.out), expected_out);
    // For 6 the file is empty in spite of its 4096 terms: 1 + 2 + 3 = 6 repeats the term, and
    // neither 2 nor 3 is above 256.
    EXPECT_EQ(read_file(dir_ / c.file), expected_file(s)) << c.file;
    std::filesystem::remove(dir_ / c.file);
  }
}

TEST_F(Seqgen, SharedSequences2000To2100MatchAndAuditClean) {
  const std::string text = read_file(std::string(SEQAUDIT_SOURCE_DIR) + "/tests/factoring/data/aliquot-2000-2100.json");
  const factoring_test::Json data = factoring_test::JsonReader(text).document();
  std::map<std::string, std::string> files;
  const factoring_test::Json& sequences = data["sequences"];
  for (std::size_t i = 0; i < sequences.keys.size(); ++i) {
    const std::string& start = sequences.keys[i];
    const factoring_test::Json& entry = sequences.values[i];
    Sequence s;
    for (const factoring_test::Json& term : entry["terms"].items) {
      Factorisation f;
      for (const factoring_test::Json& pe : term["factors"].items) {
        f.emplace_back(mpz_class(pe[0].text), std::stoi(pe[1].text));
      }
      // The shared data is checked against itself before use: the listed primes and exponents must
      // multiply to the listed n.
      ASSERT_EQ(value_of(f), mpz_class(term["n"].text)) << start;
      s.terms.push_back(f);
    }
    s.reaches_one = entry["reaches_one"].truth;
    const std::string count = std::to_string(s.terms.size());
    RunResult r = seqgen({start, count});
    EXPECT_EQ(r.status, 0) << start << ": " << r.out;
    std::string expected_out = s.reaches_one ? "The sequence reaches 1 at term " + count + "\n" : "";
    expected_out += "Wrote " + start + ".alq: " + count + (s.terms.size() == 1 ? " term\n" : " terms\n");
    EXPECT_EQ(lines_only(r.out), expected_out) << start;
    const std::string bytes = read_file(dir_ / (start + ".alq"));
    EXPECT_EQ(bytes, expected_file(s)) << start;
    files[start + ".alq"] = bytes;
  }
  ASSERT_EQ(files.size(), 101u);
  expect_audit_clean(files);
}

// Runs seqgen with a pseudo-terminal as its keyboard and screen; `typed`
// is waiting on the keyboard before it starts. Returns what the screen
// showed; `status` gets the exit status, `modes` the terminal's line modes
// after the end.
std::string seqgen_on_terminal(const std::string& dir, const std::vector<std::string>& args,
                               const std::string& typed, int& status, tcflag_t& modes) {
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process. The
  // slave is opened after grantpt and unlockpt, which make it available.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no pty");
  const std::string name = ptsname(master);
  int slave = open(name.c_str(), O_RDWR | O_NOCTTY);
  if (write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) throw std::runtime_error("typing");
  // The echo shows that the terminal holds the keys before the program starts.
  if (!typed.empty()) {
    struct pollfd fd{master, POLLIN, 0};
    char echo[64];
    // Reading the echo also removes it from the master, so it does not appear in the returned
    // screen text.
    if (poll(&fd, 1, 5000) <= 0 || read(master, echo, sizeof echo) <= 0) throw std::runtime_error("no echo");
  }
  const std::string program = built("seqgen");
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // A new session has no controlling terminal, so the open that follows, done without O_NOCTTY,
    // can make the pseudo-terminal that of seqgen. It has to come before that open.
    setsid();
    int fd = open(name.c_str(), O_RDWR);
    if (fd < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(fd, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
    close(master);
    close(slave);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The test's own descriptor of the slave keeps the terminal open, so the
  // end of the output shows as the end of the program.
  std::string screen;
  int st = 0;
  bool ended = false;
  for (;;) {
    // While the program runs, poll waits up to 50 ms, so that the loop can also look for its end.
    // After the end it polls with 0 and keeps reading until nothing is waiting; without that last
    // pass, output written just before the exit could be lost.
    struct pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, ended ? 0 : 50) > 0 && (fd.revents & POLLIN) != 0) {
      char buf[4096];
      ssize_t k = read(master, buf, sizeof buf);
      if (k > 0) {
        screen.append(buf, static_cast<std::size_t>(k));
        continue;
      }
    }
    if (ended) break;
    ended = waitpid(pid, &st, WNOHANG) == pid;
  }
  // A death by signal becomes 128 + its number, such as 137 for SIGKILL, so it cannot pass for
  // status 0.
  status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  struct termios t;
  tcgetattr(slave, &t);
  modes = t.c_lflag & (ICANON | ECHO);
  close(slave);
  close(master);
  return screen;
}

TEST_F(Seqgen, OnATerminalItShowsProgressAndEscAbandonsTheTermRhoWorksOn) {
  // The first term of 276 with two prime factors above 65536 (counted with
  // their exponents) is the first that goes to Pollard rho.
  const Sequence full = compute_sequence(276, 100);
  std::size_t rho_term = 0;
  for (; rho_term < full.terms.size(); ++rho_term) {
    // Exponents count because a square p^2 leaves two large primes to separate just as p * q does.
    int large = 0;
    for (const auto& [p, e] : full.terms[rho_term]) large += p > 65536 ? e : 0;
    if (large >= 2) break;
  }
  ASSERT_LT(rho_term, full.terms.size());
  Sequence before = full;
  // Keeps terms 0 to rho_term - 1, so rho_term is both the index of the abandoned term and the
  // number of terms written.
  before.terms.resize(rho_term);
  const std::string digits = std::to_string(value_of(full.terms[rho_term]).get_str().size());

  int status = -1;
  tcflag_t modes = 0;
  const std::string screen = seqgen_on_terminal(dir_.path(), {"276"}, "\x1b", status, modes);
  EXPECT_EQ(status, 0) << screen;
  EXPECT_NE(screen.find("\rTerm     0:   3 digits "), std::string::npos) << screen;
  // The number is right-aligned in five columns: four spaces before one digit, three before two.
  // Two digits are enough, as rho_term is below 100.
  EXPECT_NE(screen.find("\rTerm " + std::string(rho_term < 10 ? 4 : 3, ' ') + std::to_string(rho_term) + ": "),
            std::string::npos)
      << screen;
  // The terminal turns "\n" into "\r\n".
  const std::string end = "Term " + std::to_string(rho_term) + " (" + digits +
                          " digits) could not be factored; the sequence ends before it\r\n"
                          "Wrote 276.alq: " + std::to_string(rho_term) + " terms\r\n";
  // Ends the test on a short screen, since the unsigned subtraction below would wrap.
  ASSERT_GE(screen.size(), end.size());
  EXPECT_EQ(screen.substr(screen.size() - end.size()), end) << screen;
  EXPECT_EQ(modes, static_cast<tcflag_t>(ICANON | ECHO)) << "the terminal is given back";
  const std::string bytes = read_file(dir_ / "276.alq");
  EXPECT_EQ(bytes, expected_file(before));
  expect_audit_clean({{"276.alq", bytes}});
}

TEST_F(Seqgen, ATermRhoCannotSplitEndsTheSequenceBeforeIt) {
  // Term 0 = 2q with q prime, term 1 = q + 3 = m * 65537^2, whose square
  // Pollard rho gives up on.
  const mpz_class square = mpz_class(65537) * 65537;
  // The proper divisors of 2q sum to 3(q + 1) - 2q = q + 3, so q = m * 65537^2 - 3 makes term 1 a
  // multiple of the square. m stays even so that q is odd; an odd m would make q even and never
  // prime.
  mpz_class m = 2;
  while (mpz_probab_prime_p(mpz_class(m * square - 3).get_mpz_t(), 40) == 0) m += 2;
  const mpz_class start = 2 * (m * square - 3);
  const std::string digits = std::to_string(mpz_class(m * square).get_str().size());

  RunResult r = seqgen({start.get_str()});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(lines_only(r.out), "Term 1 (" + digits + " digits) could not be factored; the sequence ends before it\n"
                               "Wrote " + start.get_str() + ".alq: 1 term\n");
  const std::string bytes = read_file(dir_ / (start.get_str() + ".alq"));
  EXPECT_EQ(bytes, "") << "term 0's only prime above 256 is its largest";
  expect_audit_clean({{start.get_str() + ".alq", bytes}});
}

TEST_F(Seqgen, NothingIsWrittenWhenTheStartCannotBeFactored) {
  // Status 1 and no file, unlike the test above, where term 0 is factored and the run ends with
  // status 0.
  RunResult r = seqgen({"4295098369"});  // 65537^2
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines_only(r.out),
            "Term 0 (10 digits) could not be factored; the sequence ends before it\nNothing written\n");
  EXPECT_TRUE(written().empty());
}

TEST_F(Seqgen, RefusesToOverwrite) {
  testsupport::write_file(dir_ / "276.alq", "kept");
  RunResult r = seqgen({"276", "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "276.alq exists already; it is not overwritten\n");
  EXPECT_EQ(read_file(dir_ / "276.alq"), "kept");
}

TEST_F(Seqgen, BadArgumentsGetTheUsage) {
  // 2^780 has 235 digits and is itself the smallest number refused for its size.
  const std::string limit = mpz_class(mpz_class(1) << 780).get_str();
  const std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"abc"},
      {"0"},
      {"1"},
      {"-5"},
      {"+7"},
      {"12x"},
      {" 12"},
      {limit},                    // terms stop below 2^780
      {std::string(237, '1')},    // longer than any number that fits
      {"276", "0"},
      {"276", "4097"},
      {"276", "-1"},
      {"276", "x"},
      {"276", "99999999999999999999"},
      {"276", "3", "4"},
  };
  for (const auto& args : cases) {
    RunResult r = seqgen(args);
    // Brackets keep an empty argument visible as [] in a failure message.
    std::string shown;
    for (const auto& a : args) {
      shown += '[';
      shown += a.substr(0, 20);
      shown += ']';
    }
    EXPECT_EQ(r.status, 1) << shown;
    // rfind at position 0 tests for a prefix, so whatever follows the first usage line is left
    // open.
    EXPECT_EQ(r.out.rfind("Usage: seqgen START [TERMS]\n", 0), 0u) << shown << ": " << r.out;
    EXPECT_TRUE(written().empty()) << shown;
  }
}

}  // namespace
