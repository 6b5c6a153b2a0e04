// A composite made to pass primTestP's six bases, 87181965214471 =
// 6602347 * 13204693, written as a prime in a text and stored as one in a
// sequence file: neither tool takes it for a prime.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "support/text_support.h"
#include "support/workdir.h"

namespace {

using testsupport::RunResult;
using testsupport::Workdir;

TEST(CompositeFactor, NeitherSeqloadNorSeqdumpTakesItForAPrime) {
  Workdir dir;
  dir.put("in.elf", "0 .   87181965214471 = 87181965214471\n");
  RunResult r = dir.run("seqload", {"in.elf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "in.elf:1: factor 87181965214471 is not prime\n");
  // As the rest of a term written by its digit count.
  dir.put("in.elf", "0 .   174363930428942 = 2 * P14\n");
  r = dir.run("seqload", {"in.elf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "in.elf:1: P14 is not the rest of the term: it is composite\n");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.elf", "primetab.bin"}));

  // Its own record in the file of its sequence: limbs 0x4307 0xA211 0x4F4A.
  const std::string record("\x03\x00\x07\x43\x11\xA2\x4A\x4F", 8);
  dir.put("87181965214471.alq", record);
  r = dir.run("seqdump", {"87181965214471.alq"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("87181965214471:0 Composite factor removed (87181965214471)"), std::string::npos) << r.err;
}

}  // namespace
