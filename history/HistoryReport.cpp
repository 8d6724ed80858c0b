#include "history/HistoryReport.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>
#include <type_traits>

#include "core/CardNotation.h"
#include "core/TerminalText.h"

namespace quillon::history {
namespace {

std::string Fixed(double value, int digits = 6) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

std::string Percent(double part, std::int64_t whole) {
  if (whole <= 0) return "-";
  return Fixed(100.0 * part / static_cast<double>(whole), 2) + "%";
}

template <typename T>
std::string OrDash(const std::optional<T>& value) {
  if (!value) return "-";
  if constexpr (std::is_same_v<T, std::string>) {
    return *value;
  } else if constexpr (std::is_floating_point_v<T>) {
    return Fixed(*value);
  } else {
    return std::to_string(*value);
  }
}

std::string Padded(std::string text, std::size_t width, bool right = false) {
  if (text.size() >= width) return text;
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

bool ParseUtc(const std::string& utc, std::tm& tm) {
  tm = std::tm{};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (std::sscanf(utc.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) {
    return false;
  }
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return true;
}

// Five cards of a row ("As Kd -- 9c Jk") as a JSON array.
std::string JsonCards(const std::string& cards) {
  std::string out = "[";
  std::size_t start = 0;
  while (start <= cards.size()) {
    const std::size_t end = cards.find(' ', start);
    const std::string card = cards.substr(start, end == std::string::npos ? end : end - start);
    if (out.size() > 1) out += ',';
    out += card == "--" ? "null" : JsonString(card);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out + "]";
}

// Marks ("10010") as a JSON array of 0 and 1.
std::string JsonMarks(const std::string& marks) {
  std::string out = "[";
  for (char c : marks) {
    if (out.size() > 1) out += ',';
    out += c == '1' ? '1' : '0';
  }
  return out + "]";
}

template <typename T>
std::string JsonValue(const std::optional<T>& value) {
  if (!value) return "null";
  if constexpr (std::is_same_v<T, std::string>) {
    return JsonString(*value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return Fixed(*value);
  } else {
    return std::to_string(*value);
  }
}

template <typename T>
std::string CsvValue(const std::optional<T>& value) {
  if (!value) return "";
  if constexpr (std::is_same_v<T, std::string>) {
    return CsvField(*value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return Fixed(*value);
  } else {
    return std::to_string(*value);
  }
}

}  // namespace

Summary Summarize(const std::vector<HandRow>& hands) {
  Summary s;
  for (const HandRow& h : hands) {
    ++s.hands;
    if (!h.complete) {
      ++s.incomplete;
      continue;
    }
    if (h.bet) s.tokensBet += *h.bet;
    if (h.payout && h.bet) {
      s.tokensWon += *h.payout;
      s.betOfPaid += *h.bet;
    } else {
      ++s.payoutUnread;
    }
    if (h.madeValue && h.bestValue && h.bet) {
      s.madeValue += *h.madeValue;
      s.bestValue += *h.bestValue;
      s.betOfValued += *h.bet;
    }
    if (h.cost && *h.cost > 0) {
      ++s.mistakes;
      s.cost += *h.cost;
    }
    if (h.category) {
      for (int c = 0; c < kCategoryCount; ++c) {
        if (*h.category == CategoryLogName(static_cast<HandCategory>(c))) ++s.finals[c];
      }
    }
  }
  return s;
}

std::string LocalTime(const std::string& utc) {
  std::tm tm;
  if (!ParseUtc(utc, tm)) return utc;
#ifdef _WIN32
  const std::time_t t = _mkgmtime(&tm);
#else
  const std::time_t t = timegm(&tm);
#endif
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &t) != 0) return utc;
#else
  if (localtime_r(&t, &local) == nullptr) return utc;
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string IsoTime(const std::string& utc) {
  std::tm tm;
  if (!ParseUtc(utc, tm)) return utc;
  std::string iso = utc;
  iso[10] = 'T';
  return iso + "Z";
}

std::string FormatSessions(const std::vector<SessionListing>& sessions) {
  if (sessions.empty()) return "No sessions recorded.\n";
  std::string out =
      "   id  started              ended                program         strategy"
      "  speed   hands  pay table\n";
  for (const SessionListing& l : sessions) {
    const SessionRow& s = l.session;
    std::string line = Padded(std::to_string(s.id), 5, true) + "  " + LocalTime(s.started) + "  " +
                       Padded(s.ended ? LocalTime(*s.ended) : "-", 19) + "  " +
                       Padded(s.program, 14) + "  " + Padded(s.strategy, 8) + "  " +
                       Padded(s.playSpeedMs ? std::to_string(*s.playSpeedMs) + " ms" : "-", 6) +
                       "  " + Padded(std::to_string(l.hands), 6, true) + "  " + s.payTable;
    if (l.incomplete > 0) line += "  (" + std::to_string(l.incomplete) + " incomplete)";
    // Names come from the user's files: shown escaped.
    out += Printable(line) + "\n";
  }
  return out;
}

std::string FormatSummary(const Summary& s) {
  std::string out;
  out += "Hands:              " + std::to_string(s.hands) + " (" +
         std::to_string(s.hands - s.incomplete) + " complete, " + std::to_string(s.incomplete) +
         " incomplete)\n";
  out += "Tokens bet:         " + std::to_string(s.tokensBet) + "\n";
  out += "Tokens won:         " + std::to_string(s.tokensWon);
  if (s.payoutUnread > 0) {
    out += " (payout not read on " + std::to_string(s.payoutUnread) + " hand" +
           (s.payoutUnread == 1 ? "" : "s") + ")";
  }
  out += "\n";
  out += "Return:             " + Percent(static_cast<double>(s.tokensWon), s.betOfPaid) + "\n";
  out += "Expected return of the holds made: " + Percent(s.madeValue, s.betOfValued) + "\n";
  out += "Expected return of best play:      " + Percent(s.bestValue, s.betOfValued) + "\n";
  out += "Mistakes:           " + std::to_string(s.mistakes) + ", costing " + Fixed(s.cost) +
         " tokens\n";
  out += "Final hands:\n";
  for (int c = kCategoryCount - 1; c >= 0; --c) {
    out += "  " + Padded(CategoryLogName(static_cast<HandCategory>(c)), 22) +
           Padded(std::to_string(s.finals[c]), 8, true) + "\n";
  }
  return out;
}

std::string FormatHandsText(const std::vector<HandRow>& hands) {
  if (hands.empty()) return "No hands.\n";
  std::string out =
      "    id  ses  time                 bet  dealt           held   final           "
      "category              paid  chooser   best   cost\n";
  for (const HandRow& h : hands) {
    out += Padded(std::to_string(h.id), 6, true) + "  " +
           Padded(std::to_string(h.session), 3, true) + "  " + LocalTime(h.time) + "  " +
           Padded(OrDash(h.bet), 3, true) + "  " + Padded(h.dealt, 14) + "  " + h.held + "  " +
           Padded(h.complete ? OrDash(h.final) : "(incomplete)", 14) + "  " +
           Padded(OrDash(h.category), 20) + "  " + Padded(OrDash(h.payout), 4, true) + "  " +
           Padded(h.chooser, 8) + "  " + Padded(OrDash(h.bestHold), 5) + "  " + OrDash(h.cost) +
           "\n";
  }
  return out;
}

std::string FormatHandsCsv(const std::vector<HandRow>& hands, bool spreadsheet) {
  const auto text = [spreadsheet](const std::string& cell) {
    return spreadsheet ? SpreadsheetCsvField(cell) : CsvField(cell);
  };
  const auto optionalText = [&text](const std::optional<std::string>& cell) {
    return cell ? text(*cell) : std::string();
  };
  std::string out =
      "id,session,time,complete,bet,tokens_before,tokens_after,dealt,held,final,category,"
      "payout,chooser,rules_hold,best_hold,best_value,made_value,rules_value,cost\r\n";
  for (const HandRow& h : hands) {
    out += std::to_string(h.id) + ',' + std::to_string(h.session) + ',' + text(IsoTime(h.time)) +
           ',' + (h.complete ? "1" : "0") + ',' + CsvValue(h.bet) + ',' + CsvValue(h.tokensBefore) +
           ',' + CsvValue(h.tokensAfter) + ',' + text(h.dealt) + ',' + text(h.held) + ',' +
           optionalText(h.final) + ',' + optionalText(h.category) + ',' + CsvValue(h.payout) + ',' +
           text(h.chooser) + ',' + optionalText(h.rulesHold) + ',' + optionalText(h.bestHold) +
           ',' + CsvValue(h.bestValue) + ',' + CsvValue(h.madeValue) + ',' +
           CsvValue(h.rulesValue) + ',' + CsvValue(h.cost) + "\r\n";
  }
  return out;
}

std::string FormatHandsJson(const std::vector<HandRow>& hands) {
  std::string out = "[";
  for (const HandRow& h : hands) {
    if (out.size() > 1) out += ',';
    out += "\n  {\"id\":" + std::to_string(h.id) + ",\"session\":" + std::to_string(h.session) +
           ",\"time\":" + JsonString(IsoTime(h.time)) +
           ",\"complete\":" + (h.complete ? "true" : "false") + ",\"bet\":" + JsonValue(h.bet) +
           ",\"tokens_before\":" + JsonValue(h.tokensBefore) +
           ",\"tokens_after\":" + JsonValue(h.tokensAfter) + ",\"dealt\":" + JsonCards(h.dealt) +
           ",\"held\":" + JsonMarks(h.held) +
           ",\"final\":" + (h.final ? JsonCards(*h.final) : "null") +
           ",\"category\":" + JsonValue(h.category) + ",\"payout\":" + JsonValue(h.payout) +
           ",\"chooser\":" + JsonString(h.chooser) +
           ",\"rules_hold\":" + (h.rulesHold ? JsonMarks(*h.rulesHold) : "null") +
           ",\"best_hold\":" + (h.bestHold ? JsonMarks(*h.bestHold) : "null") +
           ",\"best_value\":" + JsonValue(h.bestValue) +
           ",\"made_value\":" + JsonValue(h.madeValue) +
           ",\"rules_value\":" + JsonValue(h.rulesValue) + ",\"cost\":" + JsonValue(h.cost) + "}";
  }
  return out + (hands.empty() ? "]\n" : "\n]\n");
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string SpreadsheetCsvField(const std::string& text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    return CsvField("'" + text);
  }
  return CsvField(text);
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      // A well-formed UTF-8 sequence is kept; anything else becomes U+FFFD.
      int length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
      if (c > 0xF4) length = 0;
      bool ok = length > 0 && i + length <= text.size();
      for (int k = 1; ok && k < length; ++k) {
        ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      }
      if (ok && length >= 3) {
        const auto c1 = static_cast<unsigned char>(text[i + 1]);
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
            (c == 0xF4 && c1 > 0x8F)) {
          ok = false;
        }
      }
      if (ok) {
        out.append(text, i, static_cast<std::size_t>(length));
        i += static_cast<std::size_t>(length);
      } else {
        out += "\xEF\xBF\xBD";
        ++i;
      }
    }
  }
  return out + "\"";
}

}  // namespace quillon::history
