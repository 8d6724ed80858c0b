// A module for the loader's tests: answers the number it was built with, so a test can tell
// which copy was loaded.
#ifdef _WIN32
#define QUILLON_MODULE_ENTRY __declspec(dllexport)
#else
#define QUILLON_MODULE_ENTRY __attribute__((visibility("default")))
#endif

extern "C" QUILLON_MODULE_ENTRY int QuillonTestAnswer() {
  return QUILLON_TEST_ANSWER;
}
