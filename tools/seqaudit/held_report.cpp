#include "seqaudit/held_report.h"

#include <algorithm>

#include "seqaudit/logs.h"
#include "seqaudit/run_end.h"

namespace seqaudit {
using audit::Finding;

namespace {

// Findings are charged to the budget this many bytes at a time, so that a
// walk of many findings does not take the budget's lock for each.
constexpr std::size_t kChargeStep = std::size_t{64} << 10;

}  // namespace

HeldReport::HeldReport(MemoryBudget& budget, AuditReport* live, bool stream, ReportHandOver* hand_over)
    : budget_(budget), live_(live), stream_(stream ? live : nullptr), hand_over_(hand_over) {}

bool HeldReport::cancelled() const { return hand_over_ != nullptr && hand_over_->cancelled(); }

HeldReport::~HeldReport() { budget_.give_back(charged_); }

void HeldReport::refund(std::size_t bytes) {
  bytes = std::min(bytes, charged_ - unused_);
  charged_ -= bytes;
  budget_.give_back(bytes);
}

void HeldReport::begin(const std::string& start) {
  start_ = start;
  begun_ = true;
  if (live_ != nullptr) {
    live_->begin(start);
    begun_in_to_ = true;
  }
}

void HeldReport::term(int u) {
  if (cancelled()) throw AuditCancelled{};
  last_term_ = u;
  if (AuditReport* shown = live_ != nullptr ? live_ : stream_) shown->term(u);
}

void HeldReport::finding(const Finding& finding) {
  if (stream_ != nullptr) {
    stream_->finding(finding);
    return;
  }
  const std::size_t limbs = finding.factor != nullptr ? arith::limb_count(finding.factor) : 0;
  // Twice the bytes held: a vector may hold as much again in room to grow.
  const std::size_t cost = 2 * (sizeof(Held) + limbs * sizeof(arith::word));
  if (unused_ < cost) {
    const std::size_t step = std::max(cost, kChargeStep);
    if (budget_.try_take(step)) {
      charged_ += step;
      unused_ += step;
    } else if (budget_.try_take(cost)) {
      charged_ += cost;
      unused_ += cost;
    } else {
      start_streaming();
      stream_->finding(finding);
      return;
    }
  }
  unused_ -= cost;
  hold(finding);
}

void HeldReport::hold(const Finding& finding) {
  Held held{finding.kind, 0, finding.prime, finding.term};
  if (finding.factor != nullptr) {
    const int limbs = arith::limb_count(finding.factor);
    limbs_.insert(limbs_.end(), finding.factor + 1, finding.factor + 1 + limbs);
    held.limbs = static_cast<std::uint8_t>(limbs);
  }
  held_.push_back(held);
}

void HeldReport::end() { ended_ = true; }

void HeldReport::start_streaming() {
  stream_ = live_ != nullptr ? live_ : &hand_over_->wait_for_report();
  if (!show_findings(*stream_)) end_at_unwritable(kCheckLog);
  // The findings to come are of the term the walk is at.
  if (begun_) stream_->term(last_term_);
}

void HeldReport::begin_in(AuditReport& to) {
  if (!begun_ || begun_in_to_) return;
  to.begin(start_);
  begun_in_to_ = true;
}

bool HeldReport::show_findings(AuditReport& to) {
  begin_in(to);
  while (shown_ < held_.size()) {
    const Held held = held_[shown_];
    arith::big factor;
    Finding finding{held.kind, held.term, nullptr, held.prime};
    if (held.limbs > 0) {
      factor[0] = static_cast<arith::word>(2 * held.limbs);
      std::copy_n(limbs_.begin() + static_cast<std::ptrdiff_t>(limbs_shown_), held.limbs, factor + 1);
      finding.factor = factor;
    }
    // Each finding with the term it was found at, as the walk showed it.
    if (begun_) to.term(held.term);
    const bool logged = to.shown_and_logged(finding);
    ++shown_;
    limbs_shown_ += held.limbs;
    if (!logged) return false;
  }
  // Nothing more is held once the findings are out.
  held_ = {};
  limbs_ = {};
  shown_ = 0;
  limbs_shown_ = 0;
  return true;
}

bool HeldReport::show(AuditReport& to) {
  if (!show_findings(to)) return false;
  if (begun_ && ended_ && !closed_line_shown_) {
    to.term(last_term_);
    to.end();
    closed_line_shown_ = true;
  }
  return true;
}

void HeldReport::show_changed(AuditReport& to) {
  held_ = {};
  limbs_ = {};
  shown_ = 0;
  limbs_shown_ = 0;
  begin_in(to);
  to.term(last_term_);
  to.finding(Finding{FindingKind::file_changed, last_term_});
  if (begun_ && !closed_line_shown_) {
    to.end();
    closed_line_shown_ = true;
  }
}

}  // namespace seqaudit
