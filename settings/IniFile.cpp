#include "settings/IniFile.h"

#include <algorithm>
#include <limits>

namespace quillon {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// A stray carriage return counts as a blank, so that a line reads the same whether or not
// it is later given a line break.
std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

// The name of the section a line opens, or nullopt when it is not a header.
std::optional<std::string_view> HeaderName(std::string_view body, bool firstLine) {
  if (firstLine && body.starts_with(kBom)) body.remove_prefix(kBom.size());
  body = Trim(body);
  if (!body.starts_with('[')) return std::nullopt;
  body.remove_prefix(1);
  const std::size_t close = body.find(']');
  if (close != std::string_view::npos) body = body.substr(0, close);
  return Trim(body);
}

// Key and value of an entry line ("key=value"), or nullopt for anything else.
std::optional<std::pair<std::string_view, std::string_view>> SplitEntry(std::string_view body) {
  const std::size_t eq = body.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::pair{Trim(body.substr(0, eq)), Trim(body.substr(eq + 1))};
}

std::string_view OneLine(std::string_view value) {
  const std::size_t cut = value.find_first_of(std::string_view("\r\n\0", 3));
  return cut == std::string_view::npos ? value : value.substr(0, cut);
}

}  // namespace

IniFile::IniFile(std::string_view text) {
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    Line line;
    if (nl == std::string_view::npos) {
      line.body = std::string(text);
      text = {};
    } else {
      line.body = std::string(text.substr(0, nl));
      line.eol = '\n';
      text.remove_prefix(nl + 1);
      if (!line.body.empty() && line.body.back() == '\r') {
        line.body.pop_back();
        line.eol = "\r\n";
      }
    }
    lines_.push_back(std::move(line));
  }
}

std::size_t IniFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto name = HeaderName(lines_[i].body, i == 0);
    if (name && EqualsNoCase(*name, section)) return i;
  }
  return std::string::npos;
}

std::size_t IniFile::SectionEnd(std::size_t header) const {
  std::size_t i = header + 1;
  while (i < lines_.size() && !HeaderName(lines_[i].body, false)) ++i;
  return i;
}

std::size_t IniFile::FindKey(std::size_t header, std::string_view key) const {
  const std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const auto entry = SplitEntry(lines_[i].body);
    if (entry && EqualsNoCase(entry->first, key)) return i;
  }
  return std::string::npos;
}

std::optional<std::string> IniFile::GetString(std::string_view section,
                                              std::string_view key) const {
  const std::size_t header = FindSection(section);
  if (header == std::string::npos) return std::nullopt;
  const std::size_t at = FindKey(header, key);
  if (at == std::string::npos) return std::nullopt;
  return std::string(SplitEntry(lines_[at].body)->second);
}

std::int32_t IniFile::ParseInt(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Accumulate as a negative number so that INT32_MIN fits.
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::max(kMin - 1, value * 10 - (c - '0'));
  }
  if (negative) return static_cast<std::int32_t>(std::max(value, kMin));
  return static_cast<std::int32_t>(std::min(-value, -(kMin + 1)));
}

std::int32_t IniFile::GetInt(std::string_view section, std::string_view key,
                             std::int32_t def) const {
  const auto text = GetString(section, key);
  return text ? ParseInt(*text) : def;
}

std::string IniFile::DefaultEol() const {
  for (const Line& line : lines_)
    if (!line.eol.empty()) return line.eol;
  return "\n";
}

void IniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view asGiven = value;  // a value read from the file may hold a lone CR or NUL
  value = OneLine(value);
  const std::string eol = DefaultEol();
  const std::string entry = std::string(key) + "=" + std::string(value);

  const std::size_t header = FindSection(section);
  if (header == std::string::npos) {
    if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = eol;
    std::string header(1, '[');
    (header += section) += ']';
    lines_.push_back({std::move(header), eol});
    lines_.push_back({entry, eol});
    return;
  }

  const std::size_t at = FindKey(header, key);
  if (at != std::string::npos) {
    // Keep the entry's own spelling of the key and its spacing before the value.
    std::string& body = lines_[at].body;
    if (SplitEntry(body)->second == Trim(asGiven)) return;
    const std::size_t eq = body.find('=');
    std::size_t keep = eq + 1;
    while (keep < body.size() && (body[keep] == ' ' || body[keep] == '\t')) ++keep;
    body = body.substr(0, keep) + std::string(value);
    return;
  }

  // After the last non-blank line of the section, so trailing blank lines stay between it
  // and the next section.
  std::size_t after = header;
  const std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i)
    if (!Trim(lines_[i].body).empty()) after = i;
  if (lines_[after].eol.empty()) lines_[after].eol = eol;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1), Line{entry, eol});
}

void IniFile::SetInt(std::string_view section, std::string_view key, std::int32_t value) {
  SetString(section, key, std::to_string(value));
}

std::string IniFile::Text() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.body;
    out += line.eol;
  }
  return out;
}

}  // namespace quillon
