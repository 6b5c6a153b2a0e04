// The table of the 6542 primes below 65536: loading it from the prime table
// file, and computing it to write that file.
#include <array>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "arith.h"
#include "library/environment.h"
#include "library/prime_list.h"

namespace arith {

uint pt[kPrimeCount];

namespace {

bool holds_the_primes(const std::string& bytes) {
  if (bytes.size() < kPrimeTableBytes) return false;
  for (int i = 0; i < kPrimeCount; ++i) {
    unsigned lo = static_cast<unsigned char>(bytes[2 * i]);
    unsigned hi = static_cast<unsigned char>(bytes[2 * i + 1]);
    if ((lo | hi << 8) != detail::kPrimeList[static_cast<std::size_t>(i)]) return false;
  }
  return true;
}

[[noreturn]] void table_failure(const char* message) {
  std::fputs(message, stdout);
  environment::end_program(1);
}

}  // namespace

void fill_primetable() {
  // Filled once: a table loaded again (a run loads it for each directory it
  // audits, and runs on other threads load it too) writes nothing while
  // walks read it.
  static std::once_flag filled;
  std::call_once(filled, [] {
    for (int i = 0; i < kPrimeCount; ++i) pt[i] = detail::kPrimeList[static_cast<std::size_t>(i)];
  });
}

TableLoad load_primetable(const std::string* bytes) {
  if (bytes == nullptr) return TableLoad::missing;
  if (!holds_the_primes(*bytes)) return TableLoad::damaged;
  // A table file found right holds the primes the compiler listed.
  fill_primetable();
  return TableLoad::loaded;
}

const char* primetable_message(TableLoad load) {
  switch (load) {
    case TableLoad::missing:
      return "\nCouldn't find PRIMETAB.BIN\n";
    case TableLoad::damaged:
      return "\nPRIMETAB.BIN is damaged\n";
    case TableLoad::loaded:
      break;
  }
  return "";
}

void read_primetable() {
  std::string bytes;
  // Words after the table are ignored, so reading stops after it.
  const bool found = environment::read_table(kPrimeTableName, kPrimeTableBytes, bytes);
  const TableLoad load = load_primetable(found ? &bytes : nullptr);
  if (load != TableLoad::loaded) table_failure(primetable_message(load));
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
  if (!environment::write_table("primetab.bin", bytes))
    table_failure("\nCouldn't write primetab.bin\n");
}

}  // namespace arith
