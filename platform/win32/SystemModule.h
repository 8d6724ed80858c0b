// A system DLL loaded when a feature first needs it rather than when the program starts:
// under Wine each one can pull in a chain of others (and their Unix libraries) that cost
// start-up time and memory in every run, whether the feature is used or not. Loaded from the
// system folder only, never from the program's folder or the current one.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace quillon {

class SystemModule {
 public:
  explicit SystemModule(const wchar_t* name)
      : module_(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}
  ~SystemModule() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  SystemModule(const SystemModule&) = delete;
  SystemModule& operator=(const SystemModule&) = delete;

  bool loaded() const { return module_ != nullptr; }

  // The named entry as a pointer of the function's own type (`decltype(&Function)`), or null
  // when the DLL or the entry is missing.
  template <typename Pointer>
  Pointer Entry(const char* name) const {
    if (module_ == nullptr) return nullptr;
    // Through the generic function pointer type, which every function pointer converts to.
    return reinterpret_cast<Pointer>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

}  // namespace quillon
