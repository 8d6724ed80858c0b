// A module for the loader's tests: answers the number it was built with, so a test can tell
// which copy was loaded.
extern "C" __attribute__((visibility("default"))) int QuillonTestAnswer() {
  return QUILLON_TEST_ANSWER;
}
