// Any bytes as a settings file: reading never fails, the document reproduces its input,
// the load rules hold, and what is saved reads back as the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/Config.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Flag(std::int32_t v) { return v == 0 || v == 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(IniFile(text).Text() == text);

  CConfig config = CConfig::FromText(text);
  Settings s;
  ReadSettings(config, s);
  Check(s.PlaySpeed >= 0 && s.PlaySpeed <= 10000);
  Check(Flag(s.AlwaysOnTop) && Flag(s.AlwaysHint) && Flag(s.MinimizeToTray) &&
        Flag(s.AlwaysPlayAgain) && Flag(s.PlaySoundOnStart));
  Check(s.PlayTime <= 0 || s.AlwaysPlayAgain == 1);

  WriteSettings(config, s);
  const std::string saved = config.Text();
  CConfig reread = CConfig::FromText(saved);
  Settings back;
  ReadSettings(reread, back);
  // A value is stored up to its first line break or NUL.
  Settings expected = s;
  expected.SoundFile = expected.SoundFile.substr(
      0, expected.SoundFile.find_first_of(std::string_view("\r\n\0", 3)));
  while (!expected.SoundFile.empty() &&
         (expected.SoundFile.back() == ' ' || expected.SoundFile.back() == '\t'))
    expected.SoundFile.pop_back();
  Check(back == expected);

  // Saving the same record again changes nothing.
  WriteSettings(reread, back);
  Check(reread.Text() == saved);
  return 0;
}
