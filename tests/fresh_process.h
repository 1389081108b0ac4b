// in_fresh_process(body): runs body in a newly started copy of the test
// program (a death test of the re-executing style), where no process-wide
// state, a random-byte source's above all, has been used yet.  Passes when
// body records no failure.
#ifndef SNTRUP_TESTS_FRESH_PROCESS_H
#define SNTRUP_TESTS_FRESH_PROCESS_H

#include <gtest/gtest.h>

#include <cstdlib>

namespace fresh_process {

template <class Body>
[[noreturn]] void run_and_exit(Body &body) {
  body();
  std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace fresh_process

template <class Body>
void in_fresh_process(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(fresh_process::run_and_exit(body), ::testing::ExitedWithCode(0), "");
}

#endif
