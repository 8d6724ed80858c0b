// The news ticker's feed: the ticker instance with its configuration, the records of the
// ticker file, and the download, parse and text-building steps that run on the ticker's own
// thread. No Qt in here; the strip that scrolls the text lives in TickerStrip.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace quillon {

// One entry of the ticker file.
struct TickerRecord {
  std::tm start{};        // first moment the message may be shown (local time)
  std::tm end{};          // last moment the message may be shown
  int displayLimit = 0;   // shown while fewer one-second ticks than this have been handled
  std::string tag;
  std::string text;
};

// The tags this program subscribes to. The main window appends them while it initialises;
// `StatusBarTicker::Init` copies the list.
std::vector<std::string>& TickerTags();

// Failure texts left in `lastError`. Nothing displays them; they are for inspection.
inline constexpr char kTickerDownloadFailed[] = "Failed to download ticker file";
inline constexpr char kTickerFileEmpty[] = "Ticker file is empty";
inline constexpr char kTickerNoPlaceholder[] = "Wrong resource ID or window handle";

// The control id of the main window's hidden placeholder whose rectangle the strip takes.
inline constexpr int kTickerPlaceholderId = 1027;

// 0x00BBGGRR, as the window system's colour references are written.
using ColorRef = std::uint32_t;
constexpr ColorRef MakeColorRef(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return ColorRef{r} | (ColorRef{g} << 8) | (ColorRef{b} << 16);
}

class StatusBarTicker {
 public:
  constexpr StatusBarTicker() = default;
  virtual ~StatusBarTicker() = default;

  // Configures the ticker on the window thread, before its thread starts.
  void Init(QWidget* parent, const std::string& address);
  // The same without a parent widget: address, tags, colours; `lastError` cleared.
  void Configure(const std::string& address);

  // Downloads `url` into `out` (the text ends at its first NUL byte) through the helper
  // program quillon-fetch. On failure (the helper missing too) sets `lastError` and returns
  // false.
  bool LoadTickerFile(std::string& out);

  // LoadTickerFile in steps, for a caller that follows the helper itself (FetchRun): the
  // helper's run for `url`, false with `lastError` set when there is nothing to ask for
  // (`program` is empty when the helper is missing); then the text from the run's outcome,
  // false with `lastError` set when it failed.
  struct DownloadPlan {
    std::filesystem::path program;
    std::vector<std::string> args;
    unsigned long long maxBytes = 0;
    std::chrono::milliseconds deadline{0};
  };
  bool PlanDownload(DownloadPlan& plan);
  bool TakeDownload(bool done, std::string body, std::string& out);

  // Cuts `text` into records, five non-empty lines each. Stops at a date-time line that
  // cannot be read and returns false; the records completed before it stay in `records`.
  static bool ParseTickerFile(std::string_view text, std::vector<TickerRecord>& records);

  // Appends to `out` the texts of the records that are active now, joined by " ... ".
  void BuildTickerText(const std::vector<TickerRecord>& records, int ticksHandled,
                       std::string& out) const;

  // The current calendar time, through `clock` when one is set.
  std::time_t Now() const { return clock != nullptr ? clock() : std::time(nullptr); }

  QWidget* parentWnd = nullptr;
  int placeholderId = 0;
  std::string url;
  std::vector<std::string> tags;
  ColorRef textColor = 0;
  ColorRef backColor = 0;
  std::string lastError;

  // Download limits. Plain http is accepted only when the address came from the command
  // line (a mirror or a test server); the built-in address is https.
  bool allowPlainHttp = false;
  long connectTimeoutMs = 10000;
  long transferTimeoutMs = 30000;
  std::size_t maxFileBytes = 1 << 20;

  // Replaces the system clock (tests).
  std::time_t (*clock)() = nullptr;
};

// The program's one ticker. Never destroyed: the detached ticker thread may still be using
// it while the process exits.
StatusBarTicker& TheTicker();

// Receives the parsed records from the ticker thread.
using TickerHandOver = std::function<void(std::vector<TickerRecord>&&)>;

// The ticker thread's work: download, parse, hand the records over. Returns the thread's
// exit code: 0 once the records are handed over, 1 on any failure (text in `lastError`).
int RunTickerThread(StatusBarTicker* ticker, const TickerHandOver& handOver);
// Its second half, for a ticker file downloaded by other means: parse `text`, hand the
// records over. 0 once handed over, 1 when there are none (text in `lastError`).
int HandOverTickerText(StatusBarTicker& ticker, const std::string& text,
                       const TickerHandOver& handOver);

// Reads "month/day/year time [AM|PM]" into `out`; false when the line cannot be read.
bool ParseTickerDateTime(const std::string& line, std::tm& out);

// Reads an integer like atoi: leading white space, an optional sign, digits; 0 when there is
// no number. Saturates instead of overflowing.
int ParseTickerInt(std::string_view text);

}  // namespace quillon
