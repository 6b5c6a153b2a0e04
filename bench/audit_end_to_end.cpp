// The whole audit, end to end: seqaudit over a directory of sequence files,
// alone and then beside seqaudit_gmp, the same walk with GMP's arithmetic. The files are written once by seqgen (and kept in the build
// tree for later runs), then a few records are damaged so that every kind of
// repair happens. Each iteration audits a fresh copy of the directory; the
// figure is terms audited per second of the audit's processor time, with its
// user and system parts and the wall clock as counters. The copies are
// audited in a file system in memory where there is one (/dev/shm), so that
// the flushes of repaired files do not wait on a disk shared with everything
// else; --audit_dir=DIR puts them elsewhere.
//
// Beside GMP there are two directories more, written from factorisations
// found with GMP: sequences with terms of 100 to 230 digits, and every
// sequence from 2 to 5,000 over a few terms. --rounds=N sets the rounds of
// that comparison (31 by default).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "audit_corpora.h"
#include "child_process.h"
#include "quantile.h"
#include "take_option.h"
#include "whole_files.h"

namespace {

namespace fs = std::filesystem;

struct Sequence {
  const char* start;
  int terms;
};

// Long sequences from small starts, whose terms grow to some 40 digits, and
// runs of terms of 59 to 61 digits from larger starts (every such run here
// factors quickly enough for seqgen; most stretches of terms that large hold
// a composite part no trial division or Pollard rho splits in reasonable
// time).
const Sequence kSequences[] = {
    {"276", 300},
    {"564", 250},
    {"966", 200},
    {"47750996126434594849819732447065932348508285503683445178152", 9},
    {"95138121688337651060523697051072060863696862093635380261598", 7},
    {"61812395981862736906167120597679330152534131758704200566310", 7},
    {"59284326893504629195435261339692680040309025462890188002476", 7},
    {"27409700891527564537745254875572526546490765473494065400864", 7},
    {"98594715217561924032639304167218039228287591780601029939086", 6},
    {"84358326380177329020711777536068138433864145208453758243400", 6},
    {"80960010437702593731546337639842506924507729299527981840758", 6},
    {"68388320287070111833579745933654444733570228767950798118814", 6},
    {"64949154909086026322608159759300956479190794123497760488776", 6},
    {"58638322025915592518664115770726444327413542082769193284794", 6},
    {"52274709697902389342301097456065341397456802964459727640764", 6},
    {"45164165135093241291420018487543576241626076662419226117182", 6},
    {"42156326649584185140796629433589283836999470763506220362056", 6},
    {"23512555922151435449354842379497293798582742918182019510246", 6},
    {"22789693805789339032814785650273047778315647323922890225230", 6},
    {"18422729873131539485307812992595544402409551314310027324306", 6},
    {"15603315750057475396618247945051259711185231116644760001084", 6},
    {"10825422742983486433965730370277150877665917996507690361894", 6},
    {"99581669040925639708120039428027608272624241760116664185742", 5},
    {"96832067450165975225130690211496083390724356392999957956676", 5},
    {"91950556268451136695995004125303729106943249359453889809158", 5},
    {"90611893545261598307811005391287874503819373466529950871256", 5},
    {"88700488244240197541413997321125735505047039223976039571000", 5},
    {"87708977461810917706577189606064020965055729458261051878096", 5},
    {"85166530954660756622267320858205583307709816438933791047274", 5},
    {"84933407264583900078478615935503357001361908968511719552942", 5},
    {"81144899080558550521521088152714926182614334523498648653580", 5},
    {"77302901411260408935551431562943461228674369158530956607432", 5},
    {"75149782003956710593700877692510813974858950501916283182284", 5},
    {"70674757620752069585370959806219125400388217255801388492208", 5},
    {"67528549463876265382349328333985277877304071271350270799280", 5},
    {"67053191292315897067877636333376083590924182419457187920560", 5},
    {"64956524250464388989523872245674997662200498885707471618986", 5},
    {"60188854714834475094126721573507307867986835224454987893662", 5},
    {"58344650561907936293000563359608437926783768714016600953846", 5},
    {"56610162299433981978763428242234109451607779962579630471384", 5},
    {"55200949757884319861535817440509148136828149446156750593608", 5},
    {"54567752511723576964738724592812059065324710863991388433570", 5},
    {"53715845231687737643353258609956890776500128307133724660198", 5},
};

using bench::quantile;
using bench::slurp;
using bench::spill;
using bench::take_option;

using bench::run;
using bench::Usage;

// --- Records of a sequence file ---------------------------------------------

using Words = std::vector<unsigned>;

Words words_of(const std::string& bytes) {
  Words w;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    w.push_back(static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) |
                static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8);
  return w;
}

std::string bytes_of(const Words& w) {
  std::string b;
  for (unsigned v : w) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
  }
  return b;
}

// Start index and word count of every record.
std::vector<std::pair<std::size_t, std::size_t>> records(const Words& w) {
  std::vector<std::pair<std::size_t, std::size_t>> r;
  for (std::size_t i = 0; i < w.size();) {
    const unsigned limbs = w[i] & 0xF;
    const std::size_t len = limbs != 0 ? 1 + limbs : (i + 1 < w.size() ? 2 + w[i + 1] : 1);
    r.emplace_back(i, len);
    i += len;
  }
  return r;
}

// The first one-limb record from the middle of the file on, or -1.
long middle_one_limb_record(const Words& w) {
  const auto r = records(w);
  for (std::size_t k = r.size() / 2; k < r.size(); ++k)
    if (r[k].second == 2) return static_cast<long>(k);
  return -1;
}

// Damages three files in three ways: a record taken out (the audit finds the
// prime again by trial division and inserts it), a record of a prime that
// does not divide its term, and a record stored twice.
void damage(const fs::path& dir) {
  auto edit = [&](const char* start, auto how) {
    const fs::path file = dir / (std::string(start) + ".alq");
    Words w = words_of(slurp(file));
    const long k = middle_one_limb_record(w);
    if (k < 0) return;
    const auto r = records(w)[static_cast<std::size_t>(k)];
    how(w, r.first);
    spill(file, bytes_of(w));
  };
  edit("276", [](Words& w, std::size_t at) { w.erase(w.begin() + static_cast<long>(at), w.begin() + static_cast<long>(at) + 2); });
  edit("564", [](Words& w, std::size_t at) {
    const Words bogus = {w[at], 65521};
    w.insert(w.begin() + static_cast<long>(at) + 2, bogus.begin(), bogus.end());
  });
  edit("966", [](Words& w, std::size_t at) {
    const Words twice = {w[at], w[at + 1]};
    w.insert(w.begin() + static_cast<long>(at) + 2, twice.begin(), twice.end());
  });
}

// --- The directory ----------------------------------------------------------

std::string manifest() {
  std::ostringstream m;
  for (const Sequence& s : kSequences) m << s.start << ' ' << s.terms << '\n';
  return m.str();
}

// A directory of sequence files kept in the build tree for later runs: made
// by `write` on the first run, and again whenever `recipe` changes.
fs::path kept(const std::string& name, const std::string& recipe, const std::function<void(const fs::path&)>& write) {
  const fs::path dir = fs::path(BENCH_DATA_DIR) / name;
  const fs::path stamp = dir / "MANIFEST";
  if (fs::exists(stamp) && slurp(stamp) == recipe) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(PRIME_TABLE, dir / "PRIMETAB.BIN");
  std::fprintf(stderr, "Writing the sequence files of %s (once) ...\n", dir.c_str());
  write(dir);
  spill(stamp, recipe);
  return dir;
}

// The sequence files as seqgen wrote them.
fs::path generated() {
  return kept("generated", manifest(), [](const fs::path& dir) {
    for (const Sequence& s : kSequences) {
      if (run(SEQGEN, {s.start, std::to_string(s.terms)}, dir, dir / "seqgen.out") != 0) {
        std::fprintf(stderr, "seqgen %s %d failed\n", s.start, s.terms);
        std::exit(1);
      }
    }
    fs::remove(dir / "seqgen.out");
  });
}

// Terms of 100 to 230 digits, which seqgen cannot factor: 30 files of 3 to
// 6 terms each.
fs::path deep() {
  return kept("deep", "deep sequences: 30 files, walked 3 to 6 terms, seed 20261231 + file\n",
              [](const fs::path& dir) { bench::write_deep_sequences(dir, 30, 3, 6); });
}

// Every start from 2 to 5,000, over at most 40 terms: most files are empty
// (no term of theirs has a prime factor that needs a record), so the audit
// of most is one term long.
fs::path short_walks() {
  return kept("short", "short sequences: 2 to 5000, 40 terms\n",
              [](const fs::path& dir) { bench::write_short_sequences(dir, 5000, 40); });
}

fs::path pristine;  // the damaged directory every iteration starts from
fs::path scratch;   // where the audited copies are made

void fresh_copy(const fs::path& from, const fs::path& work) {
  fs::remove_all(work);
  fs::create_directories(work);
  for (const auto& e : fs::directory_iterator(from))
    if (e.path().filename() != "MANIFEST") fs::copy_file(e.path(), work / e.path().filename());
}

// Terms audited, from the closing line "start:last-index" of every file.
long terms_audited(const std::string& console) {
  static const std::regex closing(R"(^[0-9]+:([0-9]+)$)");
  std::istringstream in(console);
  std::string line;
  long terms = 0;
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_match(line, m, closing)) terms += std::stol(m[1]) + 1;
  }
  return terms;
}

struct Outcome {
  std::string console, checklog, runlog;
  std::map<std::string, std::string> files;
};

Outcome audit_once(const char* program, const fs::path& from, const fs::path& work) {
  fresh_copy(from, work);
  const fs::path console = scratch / "console.txt";
  if (run(program, {}, work, console) != 0) {
    std::fprintf(stderr, "%s failed in a copy of %s\n", program, from.c_str());
    std::exit(1);
  }
  Outcome o;
  o.console = slurp(console);
  o.checklog = slurp(work / "checklog.txt");
  o.runlog = slurp(work / "deb.txt");
  for (const auto& e : fs::directory_iterator(work))
    if (e.path().extension() == ".alq") o.files[e.path().filename()] = slurp(e.path());
  return o;
}

// What two audits of the same files did differently, or "" when nothing.
std::string difference(const Outcome& a, const Outcome& b) {
  if (a.console != b.console) return "standard output";
  if (a.checklog != b.checklog) return "checklog.txt";
  if (a.runlog != b.runlog) return "deb.txt";
  for (const auto& [name, bytes] : a.files) {
    const auto it = b.files.find(name);
    if (it == b.files.end() || it->second != bytes) return name;
  }
  if (a.files.size() != b.files.size()) return "the set of sequence files";
  return "";
}

long terms = 0;

// Timed by the processor time of the audit process: the writes of repaired
// files wait for the disk, and how long depends on everything else the
// machine does. The wall clock is reported beside it. The kernel splits a
// process's time into user and system by sampling at its clock ticks, so for
// a run of a few milliseconds each part is coarse; their sum is exact, and
// averaged over many runs the parts say where the time goes.
void audit(benchmark::State& state, const char* program) {
  const fs::path work = scratch / "work";
  double wall = 0;
  double user = 0;
  double sys = 0;
  for (auto _ : state) {
    fresh_copy(pristine, work);
    Usage used;
    const auto start = std::chrono::steady_clock::now();
    if (run(program, {}, work, "/dev/null", &used) != 0) state.SkipWithError("the audit failed");
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    user += used.user;
    sys += used.sys;
    state.SetIterationTime(used.user + used.sys);
  }
  state.counters["terms"] = static_cast<double>(terms);
  state.counters["terms/s"] = benchmark::Counter(static_cast<double>(terms),
                                                 benchmark::Counter::kIsIterationInvariantRate);
  state.counters["wall_ms"] = benchmark::Counter(wall * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["user_ms"] = benchmark::Counter(user * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["sys_ms"] = benchmark::Counter(sys * 1e3, benchmark::Counter::kAvgIterations);
}

// The directory to make the audited copies in: --audit_dir=DIR if given,
// else /dev/shm where it is a writable directory, else the build tree.
fs::path audit_root(int& argc, char** argv) {
  const std::string root = take_option(argc, argv, "--audit_dir=", "");
  // The audits run in the copies' directory, so a relative name would be
  // taken from there.
  if (!root.empty()) return fs::absolute(root);
  if (fs::is_directory("/dev/shm") && access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return BENCH_DATA_DIR;
}

// --- Beside the auditor on GMP ----------------------------------------------

struct Corpus {
  std::string title;
  fs::path pristine;
  std::size_t files = 0;
  long terms = 0;
  // Whether an audit rewrites files, so that every run must start from a
  // fresh copy; otherwise one copy serves every run, its logs removed.
  bool repairs = false;
};

// A copy of `from` (a damaged one, when `hurt`) in the scratch directory,
// audited by seqaudit and seqaudit_gmp, which must agree in everything they
// print and write.
Corpus prepare(const std::string& title, const fs::path& from, const std::string& name, bool hurt) {
  Corpus c;
  c.title = title;
  c.pristine = scratch / name;
  fresh_copy(from, c.pristine);
  if (hurt) damage(c.pristine);
  const fs::path check = scratch / "check";
  const Outcome ours = audit_once(SEQAUDIT_NEW, c.pristine, check);
  const std::string differs = difference(ours, audit_once(SEQAUDIT_GMP, c.pristine, check));
  if (!differs.empty()) {
    std::fprintf(stderr, "%s and %s disagree on %s: %s differs\n", SEQAUDIT_NEW, SEQAUDIT_GMP, title.c_str(),
                 differs.c_str());
    std::exit(1);
  }
  // The files made with GMP's factorisations are what seqgen would write:
  // an audit that repairs anything in them shows a fault in their making.
  if (!hurt && !ours.checklog.empty()) {
    std::fprintf(stderr, "the audit of %s found something to repair:\n%s", title.c_str(), ours.checklog.c_str());
    std::exit(1);
  }
  c.files = ours.files.size();
  c.terms = terms_audited(ours.console);
  c.repairs = hurt;
  return c;
}

// Processor time of one audit of the corpus.
Usage audit_time(const char* program, const Corpus& c, const fs::path& work) {
  if (c.repairs || !fs::exists(work)) {
    fresh_copy(c.pristine, work);
  } else {
    fs::remove(work / "deb.txt");
    fs::remove(work / "checklog.txt");
  }
  Usage used;
  if (run(program, {}, work, "/dev/null", &used) != 0) {
    std::fprintf(stderr, "%s failed\n", program);
    std::exit(1);
  }
  return used;
}

double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

// Each round audits every corpus once with each program, the one to go
// first taking turns, and its figure is the ratio of the two processor
// times: a stretch in which the machine is busy with other work falls on
// both sides of a round alike, and the median of the rounds' ratios is
// hardly moved by the rounds it spoils.
void beside_gmp(const std::vector<Corpus>& corpora, int rounds) {
  struct Times {
    std::vector<double> ours, theirs, ours_sys, theirs_sys, ratio;
  };
  std::vector<Times> times(corpora.size());
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t k = 0; k < corpora.size(); ++k) {
      const fs::path work_ours = scratch / ("ours-" + std::to_string(k));
      const fs::path work_theirs = scratch / ("gmp-" + std::to_string(k));
      Usage a;
      Usage b;
      if (r % 2 == 0) {
        a = audit_time(SEQAUDIT_NEW, corpora[k], work_ours);
        b = audit_time(SEQAUDIT_GMP, corpora[k], work_theirs);
      } else {
        b = audit_time(SEQAUDIT_GMP, corpora[k], work_theirs);
        a = audit_time(SEQAUDIT_NEW, corpora[k], work_ours);
      }
      Times& t = times[k];
      t.ours.push_back(a.user + a.sys);
      t.theirs.push_back(b.user + b.sys);
      t.ours_sys.push_back(a.sys);
      t.theirs_sys.push_back(b.sys);
      t.ratio.push_back((a.user + a.sys) / (b.user + b.sys));
    }
  }
  std::printf("\nThe whole audit beside seqaudit_gmp, the same walk on GMP: processor time, %d rounds,\n"
              "median of the per-round ratios with its quartiles, each side's median, and the mean\n"
              "system time of each (the kernel samples it at its clock ticks: right on average only).\n\n",
              rounds);
  std::printf("| corpus | files | terms | seqaudit / gmp | quartiles | seqaudit (ms) | gmp (ms) | system (ms), seqaudit and gmp |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (std::size_t k = 0; k < corpora.size(); ++k) {
    const Times& t = times[k];
    std::printf("| %s | %zu | %ld | %.2f | %.2f to %.2f | %.3f | %.3f | %.2f, %.2f |\n", corpora[k].title.c_str(),
                corpora[k].files, corpora[k].terms, quantile(t.ratio, 0.5), quantile(t.ratio, 0.25),
                quantile(t.ratio, 0.75), 1e3 * quantile(t.ours, 0.5), 1e3 * quantile(t.theirs, 0.5),
                1e3 * mean(t.ours_sys), 1e3 * mean(t.theirs_sys));
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const fs::path root = audit_root(argc, argv);
  const int rounds = std::max(1, std::atoi(take_option(argc, argv, "--rounds=", "31").c_str()));
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const fs::path real = generated();
  const fs::path deep_terms = deep();
  const fs::path many = short_walks();
  scratch = root / ("seqaudit-bench-" + std::to_string(getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
  });

  // The programs must do exactly the same audit; a figure for two different
  // pieces of work would mean nothing.
  const std::vector<Corpus> corpora = {
      prepare("real sequences, terms to 61 digits", real, "damaged", true),
      prepare("terms of 100 to 230 digits", deep_terms, "deep", false),
      prepare("every start from 2 to 5000", many, "short", false),
  };
  pristine = corpora[0].pristine;
  terms = corpora[0].terms;
  for (const Corpus& c : corpora)
    std::printf("%s: %zu sequence files, %ld terms audited\n", c.title.c_str(), c.files, c.terms);
  std::printf("audited in %s\n", scratch.c_str());

  const std::string name = "audit/" + std::to_string(terms) + " terms/";
  benchmark::RegisterBenchmark((name + "seqaudit").c_str(), audit, SEQAUDIT_NEW)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  beside_gmp(corpora, rounds);
  return 0;
}
