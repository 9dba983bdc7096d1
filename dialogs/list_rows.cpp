/*
 * Converts between the flat list of row words and table rows, without touching any widget.
 * groupRows() cuts the words into rows before the dialog; listAnswer() joins the chosen rows
 * afterwards, using rowAnswer() for the cells. Both sides keep the toggle word out of the cells.
 */
#include "dialogs/list_rows.h"

namespace lumra::dialogs {

std::vector<ListRow> groupRows(const std::vector<Glib::ustring>& words, size_t columns, bool toggle,
                               bool radio) {
  std::vector<ListRow> rows;
  // A step of zero would never end the loop below.
  if (columns == 0) return rows;
  bool radioTaken = false;
  // An incomplete last row is dropped: seven words in three columns give two rows.
  for (size_t start = 0; start + columns <= words.size(); start += columns) {
    ListRow row;
    size_t first = start;
    if (toggle) {
      const Glib::ustring& word = words[start];
      row.on = word == "TRUE" || word == "true" || word == "1";
      if (radio) {
        // Only the first row marked on stays on in a radio list.
        row.on = row.on && !radioTaken;
        radioTaken = radioTaken || row.on;
      }
      ++first;
    }
    row.cells.assign(words.begin() + static_cast<std::ptrdiff_t>(first),
                     words.begin() + static_cast<std::ptrdiff_t>(start + columns));
    rows.push_back(std::move(row));
  }
  return rows;
}

Glib::ustring rowAnswer(const ListRow& row, int printColumn, bool toggle, const Glib::ustring& separator) {
  const int firstColumn = toggle ? 2 : 1;
  // Column 1 is the toggle, which has no text, so the default of 1 means the first text column:
  // cells "a" and "b" print "a" for 1 or 2, and "b" for 3.
  const int wanted = toggle && printColumn == 1 ? 2 : printColumn;
  Glib::ustring out;
  bool any = false;
  for (size_t k = 0; k < row.cells.size(); ++k) {
    const int viewColumn = firstColumn + static_cast<int>(k);
    if (wanted != 0 && wanted != viewColumn) continue;
    if (any) out += separator;
    out += row.cells[k];
    any = true;
  }
  return out;
}

Glib::ustring listAnswer(const std::vector<const ListRow*>& chosen, int printColumn, bool toggle,
                         const Glib::ustring& separator) {
  Glib::ustring out;
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (i > 0) out += separator;
    out += rowAnswer(*chosen[i], printColumn, toggle, separator);
  }
  return out;
}

}  // namespace lumra::dialogs
