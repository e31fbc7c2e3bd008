// The main of a benchmark whose movies render in renderer processes: this program started
// again, as plotvane-cli is.
#pragma once

#include "Chart/Movie/RenderProcess.h"

#include <benchmark/benchmark.h>

inline int RunBenchmarksWithRenderWorkers(int argc, char** argv) {
  if (int code; RunRenderWorkerIfAsked(argc, argv, code))
    return code;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
