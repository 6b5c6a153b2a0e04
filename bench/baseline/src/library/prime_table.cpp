// The table of the 6542 primes below 65536: loading it from the prime table
// file, and computing it to write that file.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "arith.h"
#include "host/fatal.h"
#include "host/files.h"

namespace arith {

uint pt[kPrimeCount];

namespace {

constexpr const char* kTableName = "PRIMETAB.BIN";
constexpr std::size_t kTableBytes = 2 * kPrimeCount;

// The search order. A prefix is joined to the file name directly, so each
// ends in "/". The last two are directories of the machines the table was
// first kept on; they cost one failed lookup each elsewhere.
constexpr std::array<const char*, 5> kSearchPrefixes = {"./", "../", "../../", "/BIN/",
                                                        "C:/USERS/KV/ARITH16/"};

// The primes below 65536 by a sieve of our own, so that a damaged or foreign
// table file is recognised instead of feeding zeros or non-primes to trial
// division.
std::vector<uint> sieve_primes() {
  std::vector<bool> composite(65536, false);
  std::vector<uint> primes;
  primes.reserve(kPrimeCount);
  for (unsigned i = 2; i < 65536; ++i) {
    if (composite[i]) continue;
    primes.push_back(static_cast<uint>(i));
    for (unsigned j = i * i; j < 65536; j += i) composite[j] = true;
  }
  return primes;
}

bool holds_the_primes(const std::string& bytes) {
  static const std::vector<uint> primes = sieve_primes();
  if (bytes.size() < kTableBytes) return false;
  for (int i = 0; i < kPrimeCount; ++i) {
    unsigned lo = static_cast<unsigned char>(bytes[2 * i]);
    unsigned hi = static_cast<unsigned char>(bytes[2 * i + 1]);
    if ((lo | hi << 8) != primes[i]) return false;
  }
  return true;
}

[[noreturn]] void table_failure(const char* message) {
  std::fputs(message, stdout);
  host::fatal_exit(1);
}

}  // namespace

void read_primetable() {
  std::vector<std::string> prefixes(kSearchPrefixes.begin(), kSearchPrefixes.end());
  // Installed, the table sits beside the program, wherever it is run from.
  std::string own = host::program_directory();
  if (!own.empty()) prefixes.push_back(own);

  for (const std::string& prefix : prefixes) {
    std::optional<std::string> path = host::find_ignoring_case(prefix, kTableName);
    if (!path) continue;
    std::string bytes;
    // Words after the table are ignored, so reading stops after it. A table
    // may well be a link to one kept elsewhere.
    if (host::read_regular_file(*path, kTableBytes, bytes, true) == host::ReadResult::cannot_open) continue;
    if (!holds_the_primes(bytes)) table_failure("\nPRIMETAB.BIN is damaged\n");
    for (int i = 0; i < kPrimeCount; ++i)
      pt[i] = static_cast<uint>(static_cast<unsigned char>(bytes[2 * i]) |
                                static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return;
  }
  table_failure("\nCouldn't find PRIMETAB.BIN\n");
}

void generate_primetable(int kMax) {
  // Fewer than ten entries cannot fill the report; more than 6542 do not
  // exist below 65536.
  if (kMax < 10 || kMax > kPrimeCount) {
    std::printf("Prime table size %d is not in 10 to %d, nothing written\n", kMax, kPrimeCount);
    return;
  }
  std::printf("Generating Prime Table\n");
  pt[0] = 2;
  pt[1] = 3;
  unsigned candidate = 3;
  int k = 1;
  while (k + 1 < kMax) {
    candidate += 2;
    uint r = static_cast<uint>(std::sqrt(static_cast<double>(candidate)));
    bool divides = false;
    // 3 is always tried; the loop stops after the first prime above r.
    for (int j = 1; j <= k; ++j) {
      if (candidate % pt[j] == 0) {
        divides = true;
        break;
      }
      if (pt[j] > r) break;
    }
    if (!divides) pt[++k] = static_cast<uint>(candidate);
  }

  for (int i = 0; i < 10; ++i) std::printf(" %d", pt[i]);
  std::printf("\n");
  for (int i = kMax - 4; i < kMax; ++i) std::printf(" %u", pt[i]);
  std::printf("\n");

  std::string bytes;
  bytes.reserve(2 * static_cast<std::size_t>(kMax));
  for (int i = 0; i < kMax; ++i) {
    bytes.push_back(static_cast<char>(pt[i] & 0xFF));
    bytes.push_back(static_cast<char>(pt[i] >> 8));
  }
  if (!host::write_file_atomically("primetab.bin", bytes, false))
    table_failure("\nCouldn't write primetab.bin\n");
}

}  // namespace arith
