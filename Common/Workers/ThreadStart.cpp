#include "ThreadStart.h"

#include <atomic>

namespace {
std::atomic<int> gStartsLeft{-1};
}

bool ThreadStartAllowed() {
  for (int left = gStartsLeft.load(); left >= 0;) {
    if (left == 0)
      return false;
    if (gStartsLeft.compare_exchange_weak(left, left - 1))
      return true;
  }
  return true;
}

void SetThreadStartsLeftForTests(int allowed) { gStartsLeft = allowed; }
