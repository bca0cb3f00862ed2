/*
 * Renders one worksheet as an HTML preview: a note with the sheet name, then a table of its first
 * rows. Absent rows give only a note that the sheet is empty, while a present but empty list still
 * gives a table, without rows. The name and cells pass through escapeHtml before they enter the
 * markup.
 */
#include "tarvel/files/sheet.hpp"

#include <algorithm>

#include "tarvel/files/limits.hpp"
#include "tarvel/text/html.hpp"

namespace tarvel::files {

std::string sheetFragment(std::string_view name,
                          const std::optional<std::vector<std::vector<std::string>>>& rows,
                          std::size_t sheetCount) {
  const std::string escapedName = text::escapeHtml(name);
  if (!rows) return "<p class=\"sheet-note\">Werkblad «" + escapedName + "» is leeg.</p>";
  const std::size_t shown = std::min(rows->size(), kSheetMaxRows);
  // Starts at 1 so that a row without cells still gets one. Only shown rows count towards the
  // width.
  std::size_t columns = 1;
  for (std::size_t r = 0; r < shown; ++r) columns = std::max(columns, (*rows)[r].size());
  columns = std::min(columns, kSheetMaxColumns);

  std::string html = "<p class=\"sheet-note\"><strong>Werkblad</strong> " + escapedName;
  if (sheetCount > 1) html += " · " + std::to_string(sheetCount) + " werkbladen";
  if (rows->size() > kSheetMaxRows) {
    html += " · eerste " + std::to_string(kSheetMaxRows) + " rijen in deze preview";
  }
  html += "</p><table><tbody>";
  for (std::size_t r = 0; r < shown; ++r) {
    const auto& row = (*rows)[r];
    html += "<tr>";
    for (std::size_t c = 0; c < columns; ++c) {
      html += "<td>";
      // Short rows are padded: lengths 2 and 3 both give three cells.
      if (c < row.size()) html += text::escapeHtml(row[c]);
      html += "</td>";
    }
    html += "</tr>";
  }
  html += "</tbody></table>";
  return html;
}

}  // namespace tarvel::files
