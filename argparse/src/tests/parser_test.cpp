#include <gtest/gtest.h>

#include "argparse/src/argparse.h"

TEST(ArgparseParser, Smoke) {
  argparse::ArgValue<int> q;
  argparse::ArgumentParser parser("prog", "desc");
  parser.add_argument(q, "--qcolor", "-q").default_value("60");
  parser.parse_args_throw({"-q50"});
  EXPECT_EQ(q.value(), 50);
}
