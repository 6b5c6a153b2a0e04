#include "text/sequence_records.h"

#include "audit/sequence_file.h"
#include "text/line_check.h"

namespace text {

std::string sequence_records(const SequenceText& seq, std::size_t limit, SequenceRecords& records) {
  FactorList list;
  records = SequenceRecords{};
  records.last = seq.lines.back();
  records.open = seq.open && !settle_rest(records.last);
  records.terms = seq.lines.size() - (records.open ? 1 : 0);
  // Every file is walked from its start number, term 0 included.
  if (records.terms == 0)
    return "its term 0 is open (" + records.last.rest.token + "), and seqaudit walks term 0 of every file";
  std::vector<arith::uint>& image = records.image;
  int last_with_records = -1;
  for (std::size_t k = 0; k < records.terms; ++k) {
    const TermLine& line = k + 1 == seq.lines.size() ? records.last : seq.lines[k];
    const std::size_t before = image.size();
    to_factor_list(line, list);
    checker::append_term_records(image, line.index, list.p, list.alfa, list.count);
    if (image.size() == before) continue;
    if (line.index - last_with_records > checker::kTermTagSpan)
      return "terms " + std::to_string(last_with_records + 1) + " to " + std::to_string(line.index - 1) +
             " need no record: more than " + std::to_string(checker::kTermTagSpan) +
             " terms in a row, which the term tags of the records cannot span";
    last_with_records = line.index;
  }
  if (2 * image.size() >= limit)
    return "the records take " + std::to_string(2 * image.size()) + " bytes, and seqaudit reads files below " +
           std::to_string(limit) + (limit == 2 * checker::kImageWords ? " (more with --no-size-limit)" : "");
  return "";
}

}  // namespace text
