// The movie tests start this binary again as a renderer process; asked to be one, it runs no
// test.
#include "Chart/Movie/RenderProcess.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (int code; RunRenderWorkerIfAsked(argc, argv, code))
    return code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
