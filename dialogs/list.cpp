// The list: a table of row words, optionally with a check or radio column in front.
#include <cstdio>
#include <memory>

#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "dialogs/dialogs.h"
#include "dialogs/frame.h"
#include "dialogs/list_rows.h"

namespace lumra::dialogs {
namespace {

struct Columns : Gtk::TreeModelColumnRecord {
  // Held by pointer so that growing the vector does not move a column already registered with
  // add().
  std::vector<std::unique_ptr<Gtk::TreeModelColumn<Glib::ustring>>> text;
  Gtk::TreeModelColumn<bool> on;  // added only for toggle lists

  Columns(size_t textColumns, bool toggle) {
    for (size_t k = 0; k < textColumns; ++k) {
      text.push_back(std::make_unique<Gtk::TreeModelColumn<Glib::ustring>>());
      add(*text.back());
    }
    // Last in the model, although the view shows it first; text column k therefore keeps model
    // index k.
    if (toggle) add(on);
  }
};

}  // namespace

int runList(const Args& args) {
  const bool toggle = args.checklist || args.radiolist;
  if (args.columns.empty()) {
    std::fprintf(stderr, "Lumra-dialogs: --list requires --column\n");
    return 255;
  }
  if (toggle && args.columns.size() < 2) {
    std::fprintf(stderr,
                 "Lumra-dialogs: --checklist/--radiolist need a toggle column followed by at least one more\n");
    return 255;
  }
  const size_t n = args.columns.size();
  // The first --column of a toggle list titles the toggle itself: three columns leave two for
  // text.
  const size_t textColumns = toggle ? n - 1 : n;
  Columns columns(textColumns, toggle);
  auto store = Gtk::ListStore::create(columns);
  // Each returned row has exactly textColumns cells, which the inner loop relies on.
  for (const ListRow& row : groupRows(args.rows, n, toggle, args.radiolist)) {
    Gtk::TreeModel::Row r = *store->append();
    for (size_t k = 0; k < textColumns; ++k) r[*columns.text[k]] = row.cells[k];
    if (toggle) r[columns.on] = row.on;
  }

  Gtk::Dialog dialog;
  applyFrame(dialog, args, "Select items from the list");
  if (args.width <= 0 && args.height <= 0) dialog.set_default_size(400, 300);
  dialog.set_resizable(true);
  prepareContent(dialog, args);

  Gtk::TreeView view(store);
  view.set_headers_visible(!args.hideHeader);
  if (toggle) {
    auto* renderer = Gtk::manage(new Gtk::CellRendererToggle());
    renderer->set_radio(args.radiolist);
    renderer->set_activatable(true);
    auto* column = Gtk::manage(new Gtk::TreeViewColumn(args.columns[0], *renderer));
    column->add_attribute(renderer->property_active(), columns.on);
    column->set_expand(false);
    view.append_column(*column);
    // The renderer only reports the click; the mark changes when the model does. The captured
    // locals stay alive because the dialog runs inside this function.
    renderer->signal_toggled().connect([&](const Glib::ustring& path) {
      Gtk::TreeModel::iterator it = store->get_iter(path);
      if (!it) return;
      if (args.radiolist) {
        // Clearing all rows first leaves exactly one on, and clicking the row that is already on
        // keeps it on.
        for (auto& row : store->children()) row[columns.on] = false;
        (*it)[columns.on] = true;
      } else {
        (*it)[columns.on] = !(*it)[columns.on];
      }
    });
  }
  for (size_t k = 0; k < textColumns; ++k) {
    // append_column() returns the new number of columns, so the index is one less. In a toggle
    // list the titles are shifted by one, as title 0 is already used.
    const int index = view.append_column(args.columns[toggle ? k + 1 : k], *columns.text[k]) - 1;
    Gtk::TreeViewColumn* column = view.get_column(index);
    column->set_expand(true);
    column->set_resizable(true);
  }
  for (const int32_t hidden : args.hideColumns) {
    // Numbers start at 1 and count the toggle column, so 1 hides the toggle in such a list.
    // Numbers out of range are ignored. Hidden columns can still be printed, since the answer is
    // read from the model.
    if (hidden >= 1 && static_cast<size_t>(hidden) <= n) view.get_column(hidden - 1)->set_visible(false);
  }
  // In toggle lists the marks are the answer, so the highlighted row needs no multiple mode.
  view.get_selection()->set_mode(!toggle && args.multiple ? Gtk::SELECTION_MULTIPLE : Gtk::SELECTION_SINGLE);
  view.signal_row_activated().connect(
      [&dialog](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) { dialog.response(Gtk::RESPONSE_OK); });

  Gtk::ScrolledWindow scroller;
  scroller.set_shadow_type(Gtk::SHADOW_IN);
  scroller.add(view);
  dialog.get_content_area()->pack_start(scroller, Gtk::PACK_EXPAND_WIDGET);

  addCancelOk(dialog, args);
  const int response = runDialog(dialog, args);
  if (!accepted(response)) return exitStatus(response);

  std::vector<ListRow> chosen;
  // Copies the text cells out of the model; the on field is not needed for the answer.
  const auto take = [&](const Gtk::TreeModel::Row& r) {
    ListRow row;
    for (size_t k = 0; k < textColumns; ++k) row.cells.push_back(r[*columns.text[k]]);
    chosen.push_back(std::move(row));
  };
  if (toggle) {
    for (const auto& r : store->children())
      if (r[columns.on]) take(r);
  } else {
    for (const Gtk::TreePath& path : view.get_selection()->get_selected_rows()) take(*store->get_iter(path));
  }
  // Pointers are collected only once chosen is complete, because a push_back could move its rows.
  std::vector<const ListRow*> pointers;
  for (const ListRow& row : chosen) pointers.push_back(&row);
  // With nothing chosen this prints an empty line and, if that succeeds, returns 0.
  return printAnswer(listAnswer(pointers, args.printColumn, toggle, args.separator));
}

}  // namespace lumra::dialogs
