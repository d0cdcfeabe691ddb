// Test support: while alive, a SIGALRM every 5 ms whose handler is
// installed without SA_RESTART, so blocking reads and writes of any thread
// fail with EINTR until they can proceed. The previous handler and timer
// state are restored when it is destroyed.
#pragma once

#include <sys/time.h>

#include <csignal>

namespace zk::platform::testing {

class InterruptingTimer {
 public:
  InterruptingTimer() {
    struct sigaction action = {};
    action.sa_handler = [](int) {};
    installed_ = ::sigaction(SIGALRM, &action, &previous_) == 0;
    struct itimerval timer = {};
    timer.it_value.tv_usec = 5000;
    timer.it_interval.tv_usec = 5000;
    installed_ = installed_ && ::setitimer(ITIMER_REAL, &timer, nullptr) == 0;
  }
  ~InterruptingTimer() {
    struct itimerval timer = {};
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    ::sigaction(SIGALRM, &previous_, nullptr);
  }
  InterruptingTimer(const InterruptingTimer&) = delete;
  InterruptingTimer& operator=(const InterruptingTimer&) = delete;

  // True when the handler and the timer are in place.
  bool installed() const { return installed_; }

 private:
  struct sigaction previous_ = {};
  bool installed_ = false;
};

}  // namespace zk::platform::testing
