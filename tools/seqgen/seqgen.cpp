// seqgen: computes the aliquot sequence of START and writes it as the
// sequence file START.alq in the working directory, or continues the
// sequences of files, so that seqaudit finds every term of them in order.
//
// For every term the file holds a record of each distinct prime factor above
// 256, except the largest prime factor when its exponent is 1: seqaudit finds
// the primes up to 256 by itself and takes a prime that is left over as the
// term's last factor. Terms are factored by trial division with the prime
// table, the probable-prime test, a short run of Pollard rho and the
// elliptic-curve method, each term within the time that --effort gives it,
// or by the user's factor command for the composite rests it is given; a
// term not factored ends the sequence before it, and a term seen before ends
// it at that term, where it goes round. Whatever ends the run early (such a
// term, ESC, an interrupt, a hang-up or a termination signal), the terms
// finished so far are written.
#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "arith.h"
#include "generate/sequence.h"
#include "binding/library_environment.h"
#include "host/program.h"
#include "host/stop_signals.h"
#include "seqgen/console.h"
#include "seqgen/file_job.h"
#include "seqgen/many_files.h"
#include "seqgen/request.h"

namespace {

// The progress line follows the terms.
class ShowTerms : public generate::TermProgress {
 public:
  void begun(int term, const arith::word* n) override { seqgen::show_term(term, n); }
};

// The end of a run: by the stop signal that came, if one did, once every
// file is written; otherwise with `status`.
int end_of_run(int status) {
  if (const int signal = host::stop_signal(); signal != 0) host::end_by_signal(signal);
  return host::checked_exit_status(status);
}

// One file, new or extended, on the main thread, the progress line
// following its terms and the factoring of each.
int run_one(const seqgen::Request& request, std::optional<seqgen::FileJob> job, seqgen::Talk& talk, int status) {
  if (!job) {
    seqgen::print(talk);
    return host::checked_exit_status(status);
  }
  const arith::StopCheck stop{[](void*) { return seqgen::poll_stop_request(); }, nullptr};
  seqgen::TermFactoring factoring(request, stop);
  factoring.watch().progress = seqgen::show_factoring;
  ShowTerms shown;
  // What a text has said of its sequence comes before the work.
  seqgen::print(talk);
  talk.said.clear();
  const generate::Ending ending =
      job->ended ? generate::Ending{}
                 : generate::continue_sequence(job->sequence, request.terms, request.size_limit, factoring.rest(), stop,
                                               &shown);
  seqgen::clear_progress();
  const seqgen::Finished finished = seqgen::finish(*job, ending, request, talk);
  seqgen::print(talk);
  // A file that could not be written ends the run with its message, not by
  // the signal.
  if (finished == seqgen::Finished::not_written) return host::checked_exit_status(1);
  return end_of_run(finished == seqgen::Finished::written ? 0 : 1);
}

int generate_sequences(int argc, char** argv) {
  // Whatever the library shows as it goes belongs on the status line, and
  // whatever it asks about stopping is the user's to answer.
  arith::Environment environment = binding::library_environment();
  environment.progress = seqgen::show_method;
  environment.stop_requested = seqgen::poll_stop_request;
  arith::set_environment(environment);

  const seqgen::Request request = seqgen::read_request(argc, argv);
  seqgen::Talk talk;
  int status = 0;
  if (!request.extend) {
    std::optional<seqgen::FileJob> job = seqgen::begin_new(request.start, talk, status);
    return run_one(request, std::move(job), talk, status);
  }
  if (!seqgen::names_many_files(request.files)) {
    const std::string& path = request.files[0];
    std::optional<seqgen::FileJob> job = seqgen::begin_extension(path, path, request, talk, status);
    return run_one(request, std::move(job), talk, status);
  }

  // Many files on threads of their own: only the main thread reads the
  // keyboard, and the progress line shows the files, not one factoring.
  environment.progress = [](const char*) {};
  environment.stop_requested = seqgen::stop_requested;
  arith::set_environment(environment);
  const std::vector<seqgen::FileToExtend> files = seqgen::files_to_extend(request.files, talk, status);
  seqgen::print(talk);
  const int extended = seqgen::extend_many(request, files);
  return end_of_run(std::max(status, extended));
}

}  // namespace

int main(int argc, char** argv) {
  host::start_program("seqgen");
  host::catch_stop_signals();
  try {
    return generate_sequences(argc, argv);
  } catch (const std::bad_alloc&) {
    // A file is written only whole, once its terms are computed.
    return host::out_of_memory_status();
  }
}
