#include "audit/walk.h"

#include "audit/limits.h"
#include "audit/sequence_file.h"

namespace audit {

namespace {

using arith::big;
using arith::uint;
using arith::word;

const word pta[2] = {2, 101};  // the base of the Fermat test

// One walk: its working numbers, and what it works on and reports to.
class Walker {
 public:
  Walker(SequenceImage& image, Report& report, TermObserver* observer)
      : image_(image), report_(report), observer_(observer) {}

  WalkOutcome run(const word* start);

 private:
  // The steps of one term. Each divides what it finds out of nn and adds it
  // to the term's factor list.
  void small_primes();
  void stored_records();
  // Whether factor_, which divides nn, is prime.
  bool prime_divisor() const;
  // False when a composite part without a factor below 65536 is left.
  bool trial_division();
  void last_factor();

  // factor enters the list with every power of it divided out of nn;
  // `quotient`, when given, is nn / factor, already found.
  void add_factor(FactorOrigin origin, const word* quotient = nullptr);
  // The one way a finding leaves the walk; removals and insertions count
  // as repairs.
  void found(FindingKind kind, uint prime = 0);

  SequenceImage& image_;
  Report& report_;
  TermObserver* observer_;
  int u_ = 0;
  int repairs_ = 0;

  big n_;          // the current term
  big nn_;         // the part of the term not yet accounted for
  big factor_;     // the factor being tried or stored
  arith::wide qh_; // quotients of test divisions: one limb more than a term
  big rh_;         // their remainders
  big p_[kFactorListRoom];
  int alfa_[kFactorListRoom];
  FactorOrigin origin_[kFactorListRoom];
  int c_ = 0;
};

void Walker::add_factor(FactorOrigin origin, const word* quotient) {
  origin_[c_] = origin;
  arith::reduce_without_root(factor_, nn_, p_, alfa_, &c_, quotient);
}

void Walker::found(FindingKind kind, uint prime) {
  if (kind != FindingKind::missing_factor && kind != FindingKind::term_too_large) ++repairs_;
  report_.finding(Finding{kind, u_, quotes_factor(kind) ? factor_ : nullptr, prime});
}

void Walker::small_primes() {
  const int first = c_;
  arith::reduce_small_primes(arith::small_prime_divisors(n_), nn_, p_, alfa_, &c_);
  for (int i = first; i < c_; ++i) origin_[i] = FactorOrigin::small_prime;
}

bool Walker::prime_divisor() const {
  // nn has no prime factor below 257, so a composite divisor of it is at
  // least 257^2: one of a single limb is prime, and is not tested. The
  // others by the strict test: a composite passing a weaker one could be
  // made, stored, and taken for a prime.
  return factor_[0] == 2 || arith::is_prime(factor_) != 0;
}

void Walker::stored_records() {
  while (image_.at_record() && image_.tag() == (u_ & kTermTagMask)) {
    const SequenceImage::Record record = image_.read(factor_);
    if (record == SequenceImage::Record::malformed) {
      found(FindingKind::malformed);
      image_.remove();
      continue;
    }
    if (record == SequenceImage::Record::factor) {
      arith::udiv(nn_, factor_, qh_, rh_);
      if (arith::is_zero(rh_)) {
        if (prime_divisor()) {
          add_factor(FactorOrigin::stored, qh_);
        } else {
          // Taken as a prime it would make every later term wrong; once it
          // is gone, trial division finds what it stood for, or the walk
          // stops at a missing factor and the file stays as it was.
          found(FindingKind::composite);
          image_.remove();
        }
        continue;
      }
      arith::udiv(n_, factor_, qh_, rh_);
    }
    const bool divides = record == SequenceImage::Record::factor && arith::is_zero(rh_);
    found(divides ? FindingKind::doubly_represented : FindingKind::not_dividing);
    image_.remove();
  }
}

bool Walker::trial_division() {
  if (primtest_Fermat(nn_) != 0) return true;
  const int first = c_;
  arith::trial_division(nn_, arith::pt + arith::kSmallPrimeCount, arith::kPrimeCount - arith::kSmallPrimeCount,
                        arith::TrialEnd::last_prime, p_, alfa_, &c_);
  for (int i = first; i < c_; ++i) {
    const uint prime = static_cast<uint>(p_[i][1]);
    origin_[i] = FactorOrigin::inserted;
    image_.insert(u_, prime);
    found(FindingKind::inserted, prime);
  }
  return !(arith::UCMP(nn_, arith::one) > 0 && primtest_Fermat(nn_) == 0);
}

void Walker::last_factor() {
  if (arith::UCMP(nn_, arith::one) <= 0) return;
  arith::UMOV(nn_, factor_);
  add_factor(FactorOrigin::last);
}

WalkOutcome Walker::run(const word* start) {
  arith::text_buffer text;
  report_.begin(arith::number_to_string(start, 10, text));
  arith::UMOV(start, n_);

  WalkEnd end;
  for (;;) {
    report_.term(u_);
    if (term_too_large(n_)) {
      found(FindingKind::term_too_large);
      end = WalkEnd::term_too_large;
      break;
    }
    arith::UMOV(n_, nn_);
    c_ = 0;
    small_primes();
    stored_records();
    if (!trial_division()) {
      // Walking on would judge records against numbers that are not terms
      // of the sequence.
      if (observer_ != nullptr) observer_->unfactored(TermFactors{u_, n_, p_, alfa_, origin_, c_});
      found(FindingKind::missing_factor);
      end = WalkEnd::missing_factor;
      break;
    }
    last_factor();
    if (observer_ != nullptr) observer_->factored(TermFactors{u_, n_, p_, alfa_, origin_, c_});

    arith::sumdiv(n_, p_, alfa_, &c_, n_);
    ++u_;
    if (last_term(n_) != 0) {
      end = WalkEnd::reached_one;
      break;
    }
    if (!image_.at_record()) {
      end = WalkEnd::records_done;
      break;
    }
  }
  report_.end();

  WalkOutcome outcome{end, {}, u_, repairs_};
  arith::UMOV(n_, outcome.term);
  return outcome;
}

}  // namespace

int primtest_Fermat(const word* x) {
  big less;
  big power;
  arith::USUB(x, arith::one, less);
  arith::upowmod(pta, less, x, power);
  return arith::UCMP(power, arith::one) == 0 ? 1 : 0;
}

int last_term(const word* x) { return arith::UCMP(x, arith::one) == 0 ? 1 : 0; }

WalkOutcome walk(SequenceImage& image, const word* start, Report& report, TermObserver* observer) {
  Walker walker(image, report, observer);
  return walker.run(start);
}

}  // namespace audit
