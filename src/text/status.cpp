/*
 * Turns what is known of one sequence into a single status, then into words. sequence_status tests
 * the findings of a dump in a fixed order, file trouble first, then a cycle, then an end at a
 * prime, and the first that holds decides. merged_status may then replace that result when the
 * sequence meets another one. format_status gives the wording for a reader and kind_name the
 * one-word form; both work from the finished status alone and never look at the dump.
 */
#include "text/status.h"

namespace text {

namespace {

using Kind = SequenceStatus::Kind;

}  // namespace

SequenceStatus sequence_status(const Dump& dump) {
  SequenceStatus s;
  const std::vector<TermLine>& lines = dump.lines;
  // Tested before the repair case, since a dump that is cut short may have repair_at set too and
  // would otherwise be reported as needing repair. Without a repair term the cut is placed at the
  // last line's index, or at 0 when there are no lines.
  if (dump.cut_short) {
    s.kind = Kind::cut_short;
    s.at = dump.repair_at >= 0 ? dump.repair_at : lines.empty() ? 0 : lines.back().index;
    return s;
  }
  // Comes before the cycle and prime tests, so a file with a term to repair is never given an
  // ending, even if one was found.
  if (dump.repair_at >= 0 || lines.empty()) {
    s.kind = Kind::needs_repair;
    s.at = dump.repair_at >= 0 ? dump.repair_at : 0;
    return s;
  }
  if (dump.cycle_at >= 0) {
    // The repeated term counts once: 220, 284, 220 has cycle_of 0 and cycle_at 2, so period 2, and
    // lines[1] holds the partner 284.
    s.period = dump.cycle_at - dump.cycle_of;
    if (dump.cycle_of == 0) {
      s.kind = s.period == 1 ? Kind::perfect : s.period == 2 ? Kind::amicable : Kind::sociable;
      if (s.kind == Kind::amicable) s.other = lines[1].term;
      return s;
    }
    // The cycle starts after term 0. Here cycle_of serves as a position in lines, so lines[k] must
    // be term k.
    s.kind = Kind::enters_cycle;
    s.at = dump.cycle_of;
    s.other = lines[static_cast<std::size_t>(dump.cycle_of)].term;
    // Stops before cycle_at, whose term is the one at cycle_of again. The smallest member names
    // the cycle, so sequences that enter it at different terms report the same number.
    for (int k = dump.cycle_of; k < dump.cycle_at; ++k) {
      const Number& t = lines[static_cast<std::size_t>(k)].term;
      if (compare(t, s.other) < 0) s.other = t;
    }
    return s;
  }
  if (dump.reached_one) {
    s.kind = Kind::ends_at_prime;
    s.other = lines.back().term;
  }
  // With no finding the defaults stand: open, with at still -1 and period 0.
  return s;
}

SequenceStatus merged_status(const SequenceStatus& own, const Number& into, int at) {
  switch (own.kind) {
    case Kind::open:
    case Kind::ends_at_prime:
      break;
    case Kind::enters_cycle:
      // With own.at 3, a meeting at term 3 or 5 lies inside the cycle and the status stays; a
      // meeting at term 2 comes before the cycle and becomes a merge.
      if (at >= own.at) return own;
      break;
    default:
      return own;
  }
  // Built afresh, so the period and the prime or cycle number of the old status are not carried
  // into the merge.
  SequenceStatus s;
  s.kind = Kind::merged;
  s.other = into;
  s.at = at;
  return s;
}

std::string format_status(const SequenceStatus& status) {
  const std::string at = std::to_string(status.at);
  switch (status.kind) {
    case Kind::open:
      return "open";
    case Kind::ends_at_prime:
      return "ends at prime " + decimal(status.other.get());
    case Kind::perfect:
      return "perfect";
    case Kind::amicable:
      return "amicable with " + decimal(status.other.get());
    case Kind::sociable:
      return "sociable, period " + std::to_string(status.period);
    case Kind::enters_cycle:
      return "enters cycle of " + decimal(status.other.get()) + " at " + at;
    case Kind::merged:
      return "merged into " + decimal(status.other.get()) + " at " + at;
    case Kind::needs_repair:
      return "needs repair at term " + at;
    case Kind::cut_short:
      return "cut short at term " + at;
  }
  // Reached only by a value outside the enumeration, as the switch handles each enumerator; a new
  // kind needs a case here and in kind_name.
  return "";
}

const char* kind_name(SequenceStatus::Kind kind) {
  switch (kind) {
    case Kind::open:
      return "open";
    case Kind::ends_at_prime:
      return "ends_at_prime";
    case Kind::perfect:
      return "perfect";
    case Kind::amicable:
      return "amicable";
    case Kind::sociable:
      return "sociable";
    case Kind::enters_cycle:
      return "enters_cycle";
    case Kind::merged:
      return "merged";
    case Kind::needs_repair:
      return "needs_repair";
    case Kind::cut_short:
      return "cut_short";
  }
  return "";
}

}  // namespace text
