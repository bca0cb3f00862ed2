#pragma once
// One sheet of a spreadsheet as the HTML fragment the viewer shows: a note and a table.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::files {

// `rows` holds the sheet's cells as formatted text (nothing for a sheet the workbook lacks); at
// most kSheetMaxRows rows and kSheetMaxColumns columns are shown, every text escaped.
std::string sheetFragment(std::string_view name,
                          const std::optional<std::vector<std::vector<std::string>>>& rows,
                          std::size_t sheetCount);

}  // namespace tarvel::files
