// Linked into every test program: the logs the devices and sinks write go to the build tree, never
// to the user's own log folder. Set before any test runs; tests that read a log set a private
// folder of their own.
#include <stdlib.h>

namespace {
const bool stateHomeSet = setenv("XDG_STATE_HOME", GANTRIX_TEST_STATE_HOME, 1) == 0;
}  // namespace
