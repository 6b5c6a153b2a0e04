/*
 * Has an outside command factor what is left of a term, and takes its answer only after checking
 * it. CommandFactoring::factor keeps small and prime numbers for library_, runs the command for
 * the others and turns each way it can fail into a refusal with a reason. take_printed_factors
 * then checks the output, and touches `rest` and the factor list only once every check has passed,
 * so a refused answer leaves both as they were.
 */
#include "generate/outside_factoring.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "generate/sequence.h"
#include "host/shell_command.h"
#include "text/number.h"

namespace generate {

namespace {

// Everything a command may print before it is ended: far more than the
// factors of any term.
constexpr std::size_t kOutputLimit = 1 << 20;

// What the command printed as it can be shown within a line: at most
// `chars` of it, the unprintable as '?'.
std::string shown(std::string_view printed, std::size_t chars = 40) {
  // The dots come on top of `chars`: a word of 50 digits is shown as its first 40 and "...".
  std::string text;
  for (char c : printed.substr(0, chars)) text += std::isprint(static_cast<unsigned char>(c)) != 0 ? c : '?';
  if (printed.size() > chars) text += "...";
  return text;
}

// Splits at runs of blanks, so "12  7\n" gives "12" and "7". The views point into `printed`, which
// must outlive them.
std::vector<std::string_view> words_of(const std::string& printed) {
  std::vector<std::string_view> words;
  const char* blanks = " \t\r\n\f\v";
  for (std::size_t at = printed.find_first_not_of(blanks); at != std::string::npos;
       at = printed.find_first_not_of(blanks, at)) {
    const std::size_t end = printed.find_first_of(blanks, at);
    words.push_back(std::string_view(printed).substr(at, end == std::string::npos ? end : end - at));
    if (end == std::string::npos) break;
    at = end;
  }
  return words;
}

// Zero is turned away before the division, since a command may well print "0". The quotient is of
// use only when the result is true.
bool divides(const arith::word* d, const arith::word* n, arith::word* quotient) {
  if (arith::is_zero(d)) return false;
  arith::big rem;
  arith::udiv(n, d, quotient, rem);
  return arith::is_zero(rem);
}

TermOutcome refused(std::string why) { return {TermEnd::refused, std::move(why)}; }

}  // namespace

// Only the answer 1 counts as prime; any other value of is_prime, zero or not, is taken as a no.
bool strictly_prime(const arith::word* n) { return arith::is_prime(n) == 1; }

TermOutcome take_printed_factors(const std::string& printed, arith::word* rest, text::FactorList& f) {
  const std::vector<std::string_view> words = words_of(printed);
  if (words.empty()) return refused("printed no factors");
  // No number of the library has more prime factors than bits.
  if (words.size() > 16 * arith::kBigLimbs) return refused("printed factors whose product is not it");
  std::vector<text::Number> factors(words.size());
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::string_view w = words[k];
    const bool digits = w.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits) return refused("printed '" + shown(w) + "', which is no number");
    // Too many digits for any number of the library: it cannot divide.
    if (!text::read_decimal(w, factors[k])) return refused("printed " + shown(w) + ", which does not divide it");
  }
  arith::wide quotient;
  // Each factor is first tried against the whole of `rest`, so that a number that does not divide
  // it at all is named in the reason. The next loop alone could not tell it from a factor printed
  // too often.
  for (const text::Number& p : factors) {
    if (!divides(p.get(), rest, quotient)) return refused("printed " + text::decimal(p.get()) + ", which does not divide it");
  }
  arith::big left;
  arith::UMOV(rest, left);
  // Dividing the factors out one after another checks their product without forming it. For 45, "3
  // 3 5" leaves 15, 5 and 1; "3 5" ends at 3 and is refused below, and a third 3 is refused here
  // because it does not divide 5.
  for (const text::Number& p : factors) {
    if (!divides(p.get(), left, quotient)) return refused("printed factors whose product is not it");
    arith::UMOV(quotient, left);
  }
  if (arith::UCMP(left, arith::one) != 0) return refused("printed factors whose product is not it");
  // A correct product does not make the factors prime: "9 5" gets this far for 45, and so does a
  // printed 1, which changes no product.
  for (const text::Number& p : factors) {
    if (!strictly_prime(p.get())) return refused("printed " + text::decimal(p.get()) + ", which is not prime");
  }
  arith::big sr;
  arith::big d;
  // From here on nothing is refused. With 45 and "3 3 5", the first 3 takes out both threes and
  // leaves 5, the second no longer divides and is skipped, and 5 leaves 1.
  for (const text::Number& p : factors) {
    arith::UMOV(p.get(), d);
    // A prime given again has been divided out with its first.
    if (divides(d, rest, quotient)) arith::reduce(d, rest, sr, f.p, f.alfa, &f.count);
  }
  return {};
}

TermOutcome CommandFactoring::factor(arith::word* rest, text::FactorList& f) {
  const int digits = digits_of(rest);
  // The threshold itself still belongs to the library: with above_digits_ at 80, a number of 80
  // digits stays there and one of 81 goes to the command. A prime leaves the command nothing to
  // split.
  if (digits <= above_digits_ || strictly_prime(rest)) return library_.factor(rest, f);
  const std::string number = text::decimal(rest);
  const arith::FactorWatch& watch = library_.watch();
  const host::CommandRun run =
      host::run_shell_command(command_, number + "\n", {{"N", number}}, watch.seconds, [&] { return watch.stop(); },
                              kOutputLimit);
  const std::string what = "the factor command for its C" + std::to_string(digits) + " ";
  // What run.status means depends on run.end: an errno value when the command was not started, the
  // signal number when one ended it, the exit status when it exited. A stop is passed on as a stop
  // and not as a refusal.
  switch (run.end) {
    case host::CommandRun::End::exited:
      break;
    case host::CommandRun::End::stopped:
      return {TermEnd::stopped, {}};
    case host::CommandRun::End::not_started:
      return refused(what + "could not be started (" + std::strerror(run.status) + ")");
    case host::CommandRun::End::signalled:
      return refused(what + "was ended by signal " + std::to_string(run.status));
    case host::CommandRun::End::timed_out:
      return refused(what + "did not finish within " + std::to_string(static_cast<long>(watch.seconds)) + " s");
    case host::CommandRun::End::too_much:
      return refused(what + "printed more than " + std::to_string(kOutputLimit) + " bytes");
  }
  // A nonzero status refuses the answer even if factors were printed; run.out is not looked at
  // then.
  if (run.status != 0) {
    std::string why = what + "exited with status " + std::to_string(run.status);
    // The first line of what it said about it.
    const std::size_t begin = run.err.find_first_not_of(" \t\r\n");
    if (begin != std::string::npos) {
      const std::size_t end = run.err.find_first_of("\r\n", begin);
      why += ": " + shown(std::string_view(run.err).substr(begin, end == std::string::npos ? end : end - begin), 80);
    }
    return refused(why);
  }
  TermOutcome outcome = take_printed_factors(run.out, rest, f);
  // The reasons of take_printed_factors begin with a verb, so that they read on from `what`: "the
  // factor command for its C90 printed no factors".
  if (outcome.end == TermEnd::refused) outcome.why = what + outcome.why;
  return outcome;
}

}  // namespace generate
