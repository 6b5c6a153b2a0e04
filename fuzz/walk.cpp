// Fuzz target: the walk of one sequence file over arbitrary bytes.
//
// Input: byte 0 modulo 26 gives k, the next k bytes the start number (least
// significant byte first; 0 and 1 become 2 and 3), so start numbers run from 2
// to below 2^200; every byte after them is the file.
//
// Beside running clean under the sanitizers, a walk must
//   - end within a bound that grows with the file: the term at the read
//     position is reached within 4096 terms, and every record is consumed or
//     removed when it is reached;
//   - leave every record before the read position well-formed in the image
//     it writes back, and every word after it as the file held it;
//   - find nothing to do in its own result: a second walk rewrites nothing
//     and logs nothing, unless the first stopped at a factor it could not
//     find or a term too large to walk, which the second meets again, or
//     the file holds records out of term order: a removal moves the
//     records after it forward, and such a record may then be read for an
//     earlier term than the first walk read it for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "arith.h"
#include "audit/sequence_image.h"
#include "audit/walk.h"
#include "seqaudit/audit_report.h"
#include "host/directory.h"
#include "seqaudit/logs.h"
#include "fuzz_support.h"

namespace {

using arith::uint;
using arith::word;
using fuzzsupport::require;

constexpr std::size_t kMaxStartBytes = 25;

fuzzsupport::CapturedOutput* output = nullptr;

struct Walked {
  bool rewrite;
  std::string log;
  std::string out;
};

Walked walk_once(audit::SequenceImage& image, const std::string& name, const word* start) {
  ::unlink(seqaudit::kCheckLog);
  output->clear();
  static const host::Directory here = host::Directory::working();
  seqaudit::Logs logs;
  logs.enter(here);
  seqaudit::AuditReport report(name + ".alq", false, logs);
  Walked w;
  w.rewrite = audit::walk(image, start, report).write_back();
  w.log = fuzzsupport::read_whole(seqaudit::kCheckLog);
  w.out = output->text();
  return w;
}

// The index of the last term shown: the closing line is "start:index\n".
long last_term_shown(const std::string& out) {
  require(out.size() >= 2 && out.back() == '\n', "no closing line");
  std::size_t colon = out.rfind(':');
  std::size_t line = out.rfind('\n', out.size() - 2);
  require(colon != std::string::npos && (line == std::string::npos || colon > line), "closing line");
  return std::stol(out.substr(colon + 1));
}

// Every record in words[0, end) is well-formed and the last one ends at `end`.
void check_well_formed(const std::vector<uint>& words, std::size_t end) {
  std::size_t i = 0;
  while (i < end) {
    std::size_t first = i + 1;
    std::size_t limbs = words[i] & 0xF;
    if (limbs == 0) {
      require(first < end, "extended record without its count");
      limbs = words[first++];
      require(limbs >= 1, "extended record with count 0");
    }
    require(first + limbs <= end, "record runs past the walked part");
    std::size_t used = limbs;
    while (used > 0 && words[first + used - 1] == 0) --used;
    require(used > 1 || (used == 1 && words[first] >= 2), "stored factor below 2");
    i = first + limbs;
  }
  require(i == end, "walked records end beyond the read position");
}

// Whether a record's term tag is below the tag of the record before it. A
// file of more than 4096 terms counts too, which only exempts a few more.
bool holds_records_out_of_order(const std::vector<uint>& words) {
  std::size_t i = 0;
  uint previous = 0;
  while (i < words.size()) {
    uint tag = words[i] >> 4;
    if (tag < previous) return true;
    previous = tag;
    std::size_t limbs = words[i] & 0xF;
    ++i;
    if (limbs == 0) {
      if (i == words.size()) break;
      limbs = words[i++];
    }
    i += limbs;
  }
  return false;
}

bool mentions_stop(const std::string& log) {
  return log.find(" Missing factor > 2^16\n") != std::string::npos ||
         log.find(" Term too large\n") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::enter_private_directory(argc, argv);
  fuzzsupport::fill_prime_table();
  static fuzzsupport::CapturedOutput captured;
  output = &captured;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t k = data[0] % (kMaxStartBytes + 1);
  if (k > size - 1) k = size - 1;
  const std::uint8_t* digits = data + 1;

  arith::big start;
  int limbs = 0;
  for (std::size_t i = 0; i < k; i += 2) {
    arith::uint limb = digits[i];
    if (i + 1 < k) limb = static_cast<arith::uint>(limb | digits[i + 1] << 8);
    start[1 + limbs++] = static_cast<arith::word>(limb);
  }
  while (limbs > 1 && start[limbs] == 0) --limbs;
  if (limbs == 0) start[++limbs] = 0;
  if (limbs == 1 && static_cast<arith::uint>(start[1]) < 2) start[1] = static_cast<arith::word>(start[1] + 2);
  start[0] = static_cast<arith::word>(2 * limbs);

  const std::string bytes(reinterpret_cast<const char*>(digits + k), size - 1 - k);
  const std::string name = arith::number_to_string(start, 10);

  audit::SequenceImage image;
  image.assign(bytes);
  const std::vector<arith::uint> original = image.words();
  Walked first = walk_once(image, name, start);

  long terms = last_term_shown(first.out) + 1;
  require(terms <= 4096L * (static_cast<long>(original.size()) + 1), "walk beyond its bound");

  const std::vector<arith::uint>& words = image.words();
  require(image.next() <= words.size(), "read position past the end");
  check_well_formed(words, image.next());
  const std::size_t rest = words.size() - image.next();
  require(rest <= original.size() &&
              std::equal(words.begin() + static_cast<std::ptrdiff_t>(image.next()), words.end(),
                         original.end() - static_cast<std::ptrdiff_t>(rest)),
          "words after the read position changed");
  const std::string written = image.bytes();
  if (bytes.size() % 2) require(!written.empty() && written.back() == bytes.back(), "odd last byte lost");

  if (holds_records_out_of_order(original) || holds_records_out_of_order(words)) return 0;
  audit::SequenceImage again;
  again.assign(written);
  Walked second = walk_once(again, name, start);
  require(!second.rewrite, "a second walk rewrites its own result");
  if (!mentions_stop(first.log)) require(second.log.empty(), "a second walk logs: " + second.log);
  require(again.bytes() == written, "a second walk changed the image");
  return 0;
}
