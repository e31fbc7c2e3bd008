#include "ThreadStart.h"

namespace {
CStartLimit gThreadStarts;
}

bool ThreadStartAllowed() { return gThreadStarts.Take(); }

void SetThreadStartsLeftForTests(int allowed) { gThreadStarts.Set(allowed); }
