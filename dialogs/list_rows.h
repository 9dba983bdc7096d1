// The rows of the list dialog and the answer built from the chosen ones, without the toolkit.
#pragma once

#include <vector>

#include <glibmm/ustring.h>

namespace lumra::dialogs {

struct ListRow {
  bool on = false;                   // toggle lists only
  std::vector<Glib::ustring> cells;  // the text columns, in order
};

// Groups the row words by the number of --column values; a short last group is dropped. In a
// toggle list the first word of a group is the toggle; a radio list keeps only its first "on" row.
std::vector<ListRow> groupRows(const std::vector<Glib::ustring>& words, size_t columns, bool toggle,
                               bool radio);

// One row's answer: the cells whose view column is the print column (0: all), joined with the
// separator. In a toggle list the view columns of the cells start at 2; there the default print
// column 1 (the toggle, which holds no text) stands for the first text column.
Glib::ustring rowAnswer(const ListRow& row, int printColumn, bool toggle, const Glib::ustring& separator);

// The answers of the chosen rows on one line, rows joined with the same separator.
Glib::ustring listAnswer(const std::vector<const ListRow*>& chosen, int printColumn, bool toggle,
                         const Glib::ustring& separator);

}  // namespace lumra::dialogs
