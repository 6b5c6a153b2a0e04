/*
 * Collects audit records line by line and decides at the end whether they make an acceptable file.
 * A gap too long or a size too large does not stop the adding of lines; it is noted and reported
 * by finish, which moves the records and the last line out, so a builder serves for one text.
 */
#include "text/sequence_records.h"

#include <utility>

#include "audit/sequence_file.h"
#include "text/line_check.h"

namespace text {

void RecordsBuilder::append(const TermLine& line) {
  if (!refused_.empty()) return;
  FactorList list;
  const std::size_t before = image_.size();
  to_factor_list(line, list);
  audit::append_term_records(image_, line.index, list.p, list.alfa, list.count);
  if (image_.size() == before) return;
  // Some terms add no records, so the distance runs from the last one that did; starting at -1,
  // records at term 0 give a distance of 1.
  if (line.index - last_with_records_ > audit::kTermTagSpan) {
    refused_ = "terms " + std::to_string(last_with_records_ + 1) + " to " + std::to_string(line.index - 1) +
               " need no record: more than " + std::to_string(audit::kTermTagSpan) +
               " terms in a row, which the term tags of the records cannot span";
    image_ = {};
    return;
  }
  last_with_records_ = line.index;
  // An image word takes 2 bytes. Once the limit is reached, later words are counted and dropped at
  // once, since the total never shrinks.
  if (2 * (words_dropped_ + image_.size()) >= limit_) {
    words_dropped_ += image_.size();
    image_ = {};
  }
}

void RecordsBuilder::add(const TermLine& line, bool open) {
  ++lines_;
  last_ = line;
  // settle_rest runs only for an open line and may complete it, which then gets records like the
  // others.
  open_ = open && !settle_rest(last_);
  if (!open_) append(last_);
}

std::string RecordsBuilder::finish(SequenceRecords& records) {
  records = SequenceRecords{};
  records.last = std::move(last_);
  records.open = open_;
  records.terms = lines_ - (open_ ? 1 : 0);
  // Every file is walked from its start number, term 0 included.
  if (records.terms == 0)
    return "its term 0 is open (" + records.last.rest.token + "), and seqaudit walks term 0 of every file";
  if (!refused_.empty()) return refused_;
  const std::size_t words = words_dropped_ + image_.size();
  if (2 * words >= limit_)
    return "the records take " + std::to_string(2 * words) + " bytes, and seqaudit reads files below " +
           std::to_string(limit_) + (limit_ == 2 * audit::kImageWords ? " (more with --no-size-limit)" : "");
  records.image = std::move(image_);
  return "";
}

std::string sequence_records(const SequenceText& seq, std::size_t limit, SequenceRecords& records) {
  RecordsBuilder builder(limit);
  for (std::size_t k = 0; k < seq.lines.size(); ++k)
    builder.add(seq.lines[k], k + 1 == seq.lines.size() && seq.open);
  return builder.finish(records);
}

}  // namespace text
