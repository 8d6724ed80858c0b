// Parsing the ticker file, building the scrolled text from its records, and the ticker
// thread's work around the download.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "ticker/StatusBarTicker.h"

namespace quillon {

namespace {

// Keeps the ticker alive past the static destructors: the detached thread may still hold it.
// Initialised before main, long before the thread can start.
union TickerStorage {
  StatusBarTicker ticker;
  constexpr TickerStorage() : ticker() {}
  ~TickerStorage() {}
};
TickerStorage g_ticker;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One "%d" conversion at `pos`: white space, sign, at least one digit. Saturates at the int
// range. Advances `pos` past the number; false (pos unchanged) when there is none.
bool ReadInt(std::string_view s, std::size_t& pos, int& out) {
  std::size_t p = pos;
  while (p < s.size() && IsSpace(s[p])) ++p;
  bool negative = false;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
    negative = s[p] == '-';
    ++p;
  }
  if (p >= s.size() || !IsDigit(s[p])) return false;
  std::int64_t value = 0;
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
  for (; p < s.size() && IsDigit(s[p]); ++p) {
    value = std::min<std::int64_t>(value * 10 + (s[p] - '0'), limit);
  }
  out = static_cast<int>(negative ? -value : value);
  pos = p;
  return true;
}

bool Expect(std::string_view s, std::size_t& pos, char c) {
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

int ClampToInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// mktime on a copy; false when the calendar time cannot be represented.
bool ToTime(const std::tm& tm, std::time_t& out) {
  std::tm copy = tm;
  out = std::mktime(&copy);
  return out != static_cast<std::time_t>(-1);
}

}  // namespace

std::vector<std::string>& TickerTags() {
  static std::vector<std::string> tags;
  return tags;
}

StatusBarTicker& TheTicker() { return g_ticker.ticker; }

void StatusBarTicker::Init(QWidget* parent, const std::string& address) {
  parentWnd = parent;
  Configure(address);
}

void StatusBarTicker::Configure(const std::string& address) {
  placeholderId = kTickerPlaceholderId;
  url = address;
  tags = TickerTags();
  lastError.clear();
  textColor = MakeColorRef(255, 255, 255);
  backColor = MakeColorRef(255, 0, 0);
}

int ParseTickerInt(std::string_view text) {
  std::size_t pos = 0;
  int value = 0;
  return ReadInt(text, pos, value) ? value : 0;
}

bool ParseTickerDateTime(const std::string& line, std::tm& out) {
  const std::string_view s(line);
  std::size_t pos = 0;
  int month = 0, day = 0, year = 0;
  if (!ReadInt(s, pos, month) || !Expect(s, pos, '/') || !ReadInt(s, pos, day) ||
      !Expect(s, pos, '/') || !ReadInt(s, pos, year)) {
    return false;
  }

  // The time starts after the first space, or after the first dash when there is no space.
  std::size_t sep = s.find(' ');
  if (sep == std::string_view::npos) sep = s.find('-');
  if (sep == std::string_view::npos) return false;
  std::size_t timeStart = sep;
  while (timeStart < s.size() && (s[timeStart] == ' ' || s[timeStart] == '-')) ++timeStart;

  pos = timeStart;
  int hour = 0, minute = 0;
  if (!ReadInt(s, pos, hour) || !Expect(s, pos, ':') || !ReadInt(s, pos, minute)) return false;

  // "PM" or "AM": the first capital M from the start of the time and the letter before it.
  // The usual 12-hour clock: 12 PM is noon, 12 AM is midnight.
  const std::size_t m = s.find('M', timeStart);
  if (m != std::string_view::npos && m > 0) {
    if (s[m - 1] == 'P' && hour != 12) {
      hour = ClampToInt(std::int64_t{hour} + 12);
    } else if (s[m - 1] == 'A' && hour == 12) {
      hour = 0;
    }
  }

  out = std::tm{};
  out.tm_sec = 0;
  out.tm_min = minute;
  out.tm_hour = hour;
  out.tm_mday = day;
  out.tm_mon = ClampToInt(std::int64_t{month} - 1);
  out.tm_year = ClampToInt(std::int64_t{year} - 1900);
  out.tm_wday = 0;
  out.tm_yday = 0;
  out.tm_isdst = -1;  // local time as the clock shows it: summer time when it is in force
  return true;
}

bool StatusBarTicker::ParseTickerFile(std::string_view text, std::vector<TickerRecord>& records) {
  records.clear();
  text = text.substr(0, text.find('\0'));

  TickerRecord record;
  int counter = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t stop = text.find_first_of("\r\n", pos);
    const std::size_t end = stop == std::string_view::npos ? text.size() : stop;
    const std::string line(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;

    switch (++counter) {
      case 1:
        if (!ParseTickerDateTime(line, record.start)) return false;
        break;
      case 2:
        if (!ParseTickerDateTime(line, record.end)) return false;
        break;
      case 3:
        record.displayLimit = ParseTickerInt(line);
        break;
      case 4:
        record.tag = line;
        break;
      default:
        record.text = line;
        records.push_back(std::move(record));
        record = TickerRecord{};
        counter = 0;
        break;
    }
  }
  return true;
}

void StatusBarTicker::BuildTickerText(const std::vector<TickerRecord>& records, int ticksHandled,
                                      std::string& out) const {
  const std::time_t now = Now();
  for (const TickerRecord& record : records) {
    if (ticksHandled >= record.displayLimit) continue;
    if (std::find(tags.begin(), tags.end(), record.tag) == tags.end()) continue;
    std::time_t start = 0, end = 0;
    if (!ToTime(record.start, start) || !ToTime(record.end, end)) continue;
    if (std::difftime(now, start) < 0 || std::difftime(end, now) < 0) continue;
    if (!out.empty()) out += " ... ";
    out += record.text;
  }
}

int RunTickerThread(StatusBarTicker* ticker, const TickerHandOver& handOver) {
  if (ticker == nullptr) return 1;
  std::string text;
  if (!ticker->LoadTickerFile(text)) return 1;
  return HandOverTickerText(*ticker, text, handOver);
}

int HandOverTickerText(StatusBarTicker& ticker, const std::string& text,
                       const TickerHandOver& handOver) {
  std::vector<TickerRecord> records;
  StatusBarTicker::ParseTickerFile(text, records);
  if (records.empty()) {
    ticker.lastError = kTickerFileEmpty;
    return 1;
  }
  if (handOver) handOver(std::move(records));
  return 0;
}

}  // namespace quillon
