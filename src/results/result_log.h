// The output operations every run and listing writes through: the result table, the recent
// list, the status lines, and the date, size and attribute texts of one file.
#pragma once

#include <string>
#include <string_view>

#include "state/session.h"

namespace sumbra {

// Empties rows 1 to (row count - 1) only when ResultRow is above 1; ResultRow := 1 always.
void ClearResults(Session& s);
// Column 0 of row ResultRow := text; ResultRow += 1.
void AddResultLine(Session& s, std::string_view text);
// Columns 0 to 3 of row ResultRow; ResultRow += 1.
void AddResultRow(Session& s, std::string_view path, std::string_view date, std::string_view size,
                  std::string_view attr);
// Row count := ResultRow + 2; the table is handed over to be shown (the results window
// comes up).
void ShowResults(Session& s);
// Keeps the last 7 lines.
void AddRecent(Session& s, std::string text);
void ClearRecent(Session& s);
// Label6 and Label7 neutral and empty.
void ClearStatus(Session& s);
// Label8 and Label9 neutral and empty.
void ClearScriptStatus(Session& s);
// TotalBytes grouped by three with ','; 0 gives the empty text.
std::string FormatTotal(const Session& s);
// FileInfo from SearchRec; adds the size to TotalBytes.
void FileDisp(Session& s);

}  // namespace sumbra
