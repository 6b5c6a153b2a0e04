// The 15-bit random source: the portable example generator from seed one,
// and a substitute in its place.
#include <gtest/gtest.h>

#include "host/random_source.h"
#include "support/sources.h"

namespace {

using testsupport::ScriptedRandom;

TEST(RandomSource, IsThePortableExampleGeneratorFromSeedOne) {
  // The first values of the C standard's example generator with next = 1, as
  // published; the same on every host, never seeded.
  const int expected[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086, 2749, 12767};
  host::reset_random_source();
  for (int v : expected) EXPECT_EQ(host::random15(), v);
  host::reset_random_source();
  EXPECT_EQ(host::random15(), 16838) << "a reset starts the run over";
}

TEST(RandomSource, BuiltinGeneratorResumesAfterASubstitute) {
  host::reset_random_source();
  host::random15();
  {
    ScriptedRandom script({7});
    EXPECT_EQ(host::random15(), 7);
  }
  // The scripted source ends with a reset, as a new run sees it.
  EXPECT_EQ(host::random15(), 16838);
  host::set_random_source([] { return 1; });
  EXPECT_EQ(host::random15(), 1);
  host::set_random_source(nullptr);
  EXPECT_EQ(host::random15(), 5758) << "nullptr resumes the generator where it stood";
  host::reset_random_source();
}

}  // namespace
