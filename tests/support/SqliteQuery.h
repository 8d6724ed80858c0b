// What a query on an SQLite file answers, read through SQLite itself rather than the code
// under test: one line per row, columns separated by '|', NULL as "NULL"; "" when the file
// cannot be opened, "error: ..." when the query cannot be run.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace quillon::test {

inline std::string Query(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
      while (sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
          const unsigned char* t = sqlite3_column_text(s, i);
          if (i != 0) out += '|';
          out += t != nullptr ? reinterpret_cast<const char*>(t) : "NULL";
        }
        out += "\n";
      }
    } else {
      out = std::string("error: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

}  // namespace quillon::test
