#include "seqgen/many_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "audit/sequence_files.h"
#include "generate/sequence.h"
#include "host/directory.h"
#include "seqgen/console.h"
#include "seqgen/file_job.h"
#include "text/number.h"

namespace seqgen {

namespace {

// The progress line stays within a terminal's usual width.
constexpr std::size_t kStatusWidth = 79;

// The path of a directory's file; the working directory's go by their names.
std::string joined(const std::string& dir, const std::string& name) {
  if (dir == ".") return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The jobs' shared state: the files taken up and waiting, what each thread
// is at, and how many are still at work.
class Pool {
 public:
  Pool(const Request& request, std::vector<FileJob> jobs) : request_(request), jobs_(std::move(jobs)) {}

  // Runs the jobs on up to request.jobs threads, the main thread showing
  // their progress and watching for the user's request to stop. The exit
  // status; -1 when not one thread could be started.
  int run() {
    const std::size_t threads = std::min<std::size_t>(request_.jobs, jobs_.size());
    slots_.resize(threads);
    std::vector<std::thread> workers;
    for (std::size_t k = 0; k < threads; ++k) {
      // Counted before it starts, so that a thread done at once is not
      // counted after it has ended.
      std::unique_lock<std::mutex> hold(mutex_);
      ++working_threads_;
      hold.unlock();
      try {
        workers.emplace_back([this, k] { work(k); });
      } catch (const std::system_error&) {
        hold.lock();
        --working_threads_;
        break;
      }
    }
    if (workers.empty()) return -1;
    std::unique_lock<std::mutex> hold(mutex_);
    while (working_threads_ > 0) {
      done_.wait_for(hold, std::chrono::milliseconds(100));
      hold.unlock();
      poll_stop_request();
      hold.lock();
      show_progress(progress_text());
    }
    hold.unlock();
    for (std::thread& t : workers) t.join();
    clear_progress();
    if (next_ < jobs_.size()) {
      const std::size_t left = jobs_.size() - next_;
      print_lines("Stopped before " + std::to_string(left) + (left == 1 ? " file was" : " files were") +
                  " begun; " + (left == 1 ? "it is" : "they are") + " left as " + (left == 1 ? "it was" : "they were") +
                  "\n");
    }
    return status_;
  }

 private:
  struct Slot {
    std::string shown;  // empty when the thread has no file
    int term = 0;
    int digits = 0;
  };

  // Told of each term: the progress line shows it, and the term gets the
  // threads of the jobs that are left without a file.
  class Progress : public generate::TermProgress {
   public:
    Progress(Pool& pool, std::size_t slot, TermFactoring& factoring)
        : pool_(pool), slot_(slot), factoring_(factoring) {}
    void begun(int term, const arith::word* n) override {
      std::lock_guard<std::mutex> hold(pool_.mutex_);
      pool_.slots_[slot_].term = term;
      pool_.slots_[slot_].digits = generate::digits_of(n);
      factoring_.watch().threads = std::max(1, static_cast<int>(pool_.request_.jobs) / std::max(1, pool_.busy_));
    }

   private:
    Pool& pool_;
    std::size_t slot_;
    TermFactoring& factoring_;
  };

  void work(std::size_t slot) {
    for (;;) {
      FileJob* job = nullptr;
      {
        std::lock_guard<std::mutex> hold(mutex_);
        if (next_ == jobs_.size() || stop_requested()) break;
        job = &jobs_[next_++];
        slots_[slot] = Slot{job->shown, job->first, 0};
        ++busy_;
      }
      const int status = extend(*job, slot);
      std::lock_guard<std::mutex> hold(mutex_);
      slots_[slot] = Slot{};
      --busy_;
      status_ = std::max(status_, status);
    }
    std::lock_guard<std::mutex> hold(mutex_);
    --working_threads_;
    done_.notify_all();
  }

  int extend(FileJob& job, std::size_t slot) {
    Talk talk(job.shown + ": ");
    int status = 1;
    try {
      TermFactoring factoring(request_, {[](void*) { return stop_requested(); }, nullptr});
      Progress progress(*this, slot, factoring);
      const generate::Ending ending =
          job.ended ? generate::Ending{}
                    : generate::continue_sequence(job.sequence, request_.terms, request_.size_limit, factoring.rest(),
                                                  {[](void*) { return stop_requested(); }, nullptr}, &progress);
      status = finish(job, ending, request_, talk) == Finished::written ? 0 : 1;
    } catch (const std::bad_alloc&) {
      talk = Talk();
      talk.naming("Out of memory while extending " + job.shown + "; it is left as it was", Talk::Stream::err);
    }
    print(talk);
    // The file's bytes and terms are no longer needed.
    job = FileJob{};
    return status;
  }

  // "2 of 5 files done; 276.alq term 812 (94 digits), ...", cut to the
  // width of a terminal.
  std::string progress_text() const {
    std::string text = std::to_string(next_ - static_cast<std::size_t>(busy_)) + " of " +
                       std::to_string(jobs_.size()) + " files done";
    const char* between = "; ";
    for (const Slot& s : slots_) {
      if (s.shown.empty()) continue;
      text += between + s.shown + " term " + std::to_string(s.term) +
              (s.digits > 0 ? " (" + std::to_string(s.digits) + " digits)" : "");
      between = ", ";
    }
    if (text.size() > kStatusWidth) text = text.substr(0, kStatusWidth - 3) + "...";
    return text;
  }

  const Request& request_;
  std::vector<FileJob> jobs_;  // in the order they are begun
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<Slot> slots_;
  std::size_t next_ = 0;  // the next job to begin
  int busy_ = 0;          // threads at work on a file
  int working_threads_ = 0;
  int status_ = 0;
};

}  // namespace

bool names_many_files(const std::vector<std::string>& operands) {
  if (operands.size() != 1) return true;
  return host::Directory::open(operands[0]).has_value();
}

std::vector<FileToExtend> files_to_extend(const std::vector<std::string>& operands, Talk& talk, int& status) {
  std::vector<FileToExtend> files;
  std::set<std::string> seen;
  auto add = [&](const std::string& path) {
    if (seen.insert(path).second) files.push_back({path, audit::printable_name(path)});
  };
  for (const std::string& operand : operands) {
    if (!host::Directory::open(operand)) {
      add(operand);
      continue;
    }
    const std::optional<std::vector<std::string>> names = audit::sequence_files(operand);
    if (!names) {
      talk.naming("Couldn't read the directory " + audit::printable_name(operand) + ": " + std::strerror(errno),
                  Talk::Stream::err);
      status = 1;
      continue;
    }
    if (names->empty()) talk.naming(audit::printable_name(operand) + " holds no sequence files");
    for (const std::string& name : *names) add(joined(operand, name));
  }
  return files;
}

int extend_many(const Request& request, const std::vector<FileToExtend>& files) {
  int status = 0;
  std::vector<FileJob> jobs;
  for (const FileToExtend& file : files) {
    if (poll_stop_request()) {
      print_lines("Stopped before " + file.shown + " was read; nothing was computed\n");
      return 1;
    }
    Talk talk(file.shown + ": ");
    int said_status = 0;
    std::optional<FileJob> job = begin_extension(file.path, file.shown, request, talk, said_status);
    print(talk);
    if (job) {
      jobs.push_back(std::move(*job));
    } else {
      status = std::max(status, said_status);
    }
  }
  // The sequences nearest to their next term first; among equal terms, in
  // the order given.
  std::stable_sort(jobs.begin(), jobs.end(), [](const FileJob& a, const FileJob& b) {
    return arith::UCMP(a.sequence.n, b.sequence.n) < 0;
  });
  if (jobs.empty()) return status;
  Pool pool(request, std::move(jobs));
  const int pool_status = pool.run();
  if (pool_status < 0) {
    Talk talk;
    talk.naming("No thread could be started for the jobs; nothing was computed", Talk::Stream::err);
    print(talk);
    return 1;
  }
  return std::max(status, pool_status);
}

}  // namespace seqgen
