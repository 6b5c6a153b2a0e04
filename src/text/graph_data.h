// The graphs of a status page as compact data for its script, which draws
// each one when it is asked for: with thousands of sequences, a page holding
// every graph drawn would be hundreds of megabytes.
//
// The digits of the terms are one character a term nearly always: each term
// is written as its difference from the one before, folded to a count
// (0, -1, 1, -2, 2 ... as 0, 1, 2, 3, 4 ...) and written as the character of
// that count in kDigitAlphabet; a difference that folds to 62 or more is
// written as '_' and the digits themselves in two characters of it (62 times
// the first and the second). Every character is safe within a JSON string
// and within HTML.
#pragma once

#include <string>
#include <vector>

#include "text/sequence_graph.h"

namespace text {

inline constexpr char kDigitAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::string encoded_digits(const std::vector<std::uint8_t>& digits);

// A JSON array with one array per graph:
//   ["276", "<digits>", [[FIRST, LAST, "GUIDE"], ...], [[KIND, INDEX, "LABEL"], ...]]
// KIND 0 for where the sequence joins a cycle or another one, 1 for its open
// end. "</" never occurs in it, so it may stand inside a script element.
std::string graphs_json(const std::vector<SequenceGraph>& graphs);

}  // namespace text
