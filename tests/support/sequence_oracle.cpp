/*
 * Computes aliquot sequences and encodes their prime factors as 16-bit records, giving tests
 * expected data and input files. Records come either from factorising the terms afresh or from the
 * factors kept in a JSON file; both ways apply the same rule for which primes are stored, and
 * word_bytes and file_bytes turn the result into bytes.
 */
#include "support/sequence_oracle.h"

#include "support/json_reader.h"

namespace audittest {

// The sum of the proper divisors: 12 gives 28 - 12 = 16.
mpz_class sigma_minus_n(const mpz_class& n) { return testsupport::sigma_of(testsupport::factorise(n)) - n; }

std::vector<mpz_class> aliquot_terms(const mpz_class& start, int count) {
  std::vector<mpz_class> terms{start};
  // Stops at 1 as well as at the count; the 1 that follows a prime is kept as the last term.
  while (static_cast<int>(terms.size()) < count && terms.back() > 1)
    terms.push_back(sigma_minus_n(terms.back()));
  return terms;
}

Words limbs(const mpz_class& v) {
  Words out;
  mpz_class rest = v;
  // The body runs once even for 0, which gives a single zero limb; 65537 gives {1, 1}.
  do {
    out.push_back(static_cast<std::uint16_t>(mpz_fdiv_ui(rest.get_mpz_t(), 65536)));
    rest >>= 16;
  } while (rest > 0);
  return out;
}

// The term takes the upper 12 bits and the count the lower 4: term 3 with 2 limbs gives 0x32. A
// count above 15 would spill into the term.
std::uint16_t header(int term, int limb_count) {
  return static_cast<std::uint16_t>(((term & 0xFFF) << 4) | limb_count);
}

Words ordinary(int term, const mpz_class& f, int pad) {
  Words l = limbs(f);
  l.insert(l.end(), static_cast<std::size_t>(pad), 0);
  Words r{header(term, static_cast<int>(l.size()))};
  r.insert(r.end(), l.begin(), l.end());
  return r;
}

Words extended(int term, const mpz_class& f, int pad) {
  Words l = limbs(f);
  l.insert(l.end(), static_cast<std::size_t>(pad), 0);
  // The count includes the padding and has a word of its own, as the header's 0 marks the extended
  // form.
  Words r{header(term, 0), static_cast<std::uint16_t>(l.size())};
  r.insert(r.end(), l.begin(), l.end());
  return r;
}

Records stored_records(const mpz_class& start, int terms) {
  Records records;
  std::vector<mpz_class> seq = aliquot_terms(start, terms);
  for (int t = 0; t < static_cast<int>(seq.size()); ++t) {
    const testsupport::Factorisation fs = testsupport::factorise(seq[t]);
    for (std::size_t i = 0; i < fs.size(); ++i) {
      if (fs[i].prime < 257) continue;
      // A term 4 * 257 * 263 thus gets a record for 257 alone. A term without records gets no
      // entry in the map.
      if (i + 1 == fs.size() && fs[i].exponent == 1) continue;
      records[t].push_back(ordinary(t, fs[i].prime));
    }
  }
  return records;
}

std::string word_bytes(const Words& words) {
  std::string s;
  for (std::uint16_t w : words) {
    // Low byte first whatever the host's byte order: 0x0032 becomes 32 00.
    s.push_back(static_cast<char>(w & 0xFF));
    s.push_back(static_cast<char>(w >> 8));
  }
  return s;
}

std::string file_bytes(const Records& records) {
  std::string s;
  for (const auto& [term, list] : records)
    for (const Words& r : list) s += word_bytes(r);
  return s;
}

const std::map<std::string, Records>& real_sequences() {
  // Read and encoded once, on the first call; later calls return the same map.
  static const std::map<std::string, Records> sequences = [] {
    std::map<std::string, Records> all;
    const std::string text =
        testsupport::read_file(std::string(SEQAUDIT_SOURCE_DIR) + "/tests/support/data/aliquot-2000-2100.json");
    const testsupport::Json data = testsupport::JsonReader(text).document();
    const testsupport::Json& sequences = data["sequences"];
    for (std::size_t i = 0; i < sequences.keys.size(); ++i) {
      Records& records = all[sequences.keys[i]];
      int t = 0;
      for (const testsupport::Json& term : sequences.values[i]["terms"].items) {
        const std::vector<testsupport::Json>& fs = term["factors"].items;
        for (std::size_t k = 0; k < fs.size(); ++k) {
          const mpz_class prime(fs[k][0].text);
          if (prime < 257 || (k + 1 == fs.size() && fs[k][1].text == "1")) continue;
          records[t].push_back(ordinary(t, prime));
        }
        // Counts terms without a record too, so that later headers keep their right term numbers.
        ++t;
      }
    }
    return all;
  }();
  return sequences;
}

}  // namespace audittest
