#pragma once

// What a test may do to the test build of the plug-in (TolvaneExtensionTesting), looked up with
// dlsym. The shipped module exports none of these.

#define TOLVANE_TESTING_EXPORT __attribute__((visibility("default")))

extern "C" {

// Translation batches wait until released (1) or answer at once (0).
TOLVANE_TESTING_EXPORT void tolvane_testing_hold_translations(int hold);
// Lets every held batch, and every later one until the next hold, answer.
TOLVANE_TESTING_EXPORT void tolvane_testing_release_translations();
// 1 once a timer falls due `seconds` from now on the module's clock; 0 after 30 s of real time.
TOLVANE_TESTING_EXPORT int tolvane_testing_wait_for_timer(double seconds);
// Moves the module's clock on, firing what falls due.
TOLVANE_TESTING_EXPORT void tolvane_testing_advance_clock(double seconds);
// Translation batches the service has been given so far.
TOLVANE_TESTING_EXPORT long tolvane_testing_translation_batches();

}  // extern "C"
