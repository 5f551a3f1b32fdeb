// Ctrl-C and SIGTERM recorded as a request to stop, and the end a program
// then makes: the one the signal's default action gives.
#include "base/stop_signal.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

class StopSignal : public ::testing::Test {
 protected:
  void SetUp() override { stop_signal_reset(); }
  void TearDown() override { stop_signal_reset(); }
};

TEST_F(StopSignal, each_stop_signal_is_recorded_instead_of_ending_the_process) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    stop_signal_reset();
    catch_stop_signals();
    EXPECT_EQ(stop_signal(), 0);
    std::raise(sig);
    EXPECT_EQ(stop_signal(), sig);
  }
}

TEST_F(StopSignal, the_first_signal_is_kept) {
  catch_stop_signals();
  std::raise(SIGTERM);
  std::raise(SIGINT);
  EXPECT_EQ(stop_signal(), SIGTERM);
}

TEST_F(StopSignal, a_signal_ignored_at_start_stays_ignored) {
  std::signal(SIGINT, SIG_IGN);
  catch_stop_signals();
  std::raise(SIGINT);
  EXPECT_EQ(stop_signal(), 0);
  std::raise(SIGTERM);
  EXPECT_EQ(stop_signal(), SIGTERM);
}

TEST_F(StopSignal, the_end_is_the_signals_own) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(
        {
          catch_stop_signals();  // the handler in place, as in a program that caught it
          end_by_signal(sig);
        },
        ::testing::KilledBySignal(sig), "");
  }
}

}  // namespace
