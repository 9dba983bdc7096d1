// The command line of Lumra-dialogs: which dialog to show and everything that shapes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glibmm/ustring.h>

namespace lumra::dialogs {

enum Kind : int32_t {
  None = 0,  // no dialog requested yet
  Info = 1,
  Warning = 2,
  Error = 3,
  Question = 4,
  Progress = 5,
  FileSelection = 6,
  Entry = 7,
  List = 8,
  Scale = 9,
};

struct Args {
  Kind kind = None;
  Glib::ustring title;
  Glib::ustring text;
  Glib::ustring okLabel;
  Glib::ustring cancelLabel;
  int32_t width = -1;   // -1: left to the toolkit
  int32_t height = -1;
  int32_t timeout = 0;  // seconds; 0 or less: none
  bool noWrap = false;
  bool noMarkup = false;
  int32_t percentage = 0;
  bool pulsate = false;
  bool autoClose = false;
  bool noCancel = false;
  bool save = false;
  bool directory = false;
  bool multiple = false;
  bool confirmOverwrite = false;
  Glib::ustring filename;
  std::vector<Glib::ustring> fileFilters;
  Glib::ustring entryText;
  bool hideText = false;
  std::vector<Glib::ustring> columns;
  bool checklist = false;
  bool radiolist = false;
  bool hideHeader = false;
  int32_t printColumn = 1;  // 0: all columns
  std::vector<int32_t> hideColumns;
  std::vector<Glib::ustring> rows;  // every word that is not an option
  double value = 0.0;
  double minValue = 0.0;
  double maxValue = 100.0;
  double step = 1.0;
  Glib::ustring separator = "|";
};

// What the command line asks for. Help, version and errors end the run before any dialog.
struct CommandLine {
  enum class Action { Run, Help, Version, Error, NoKind };
  Action action = Action::Run;
  Args args;            // filled for Run
  std::string message;  // for Error, without the program-name prefix
};

// Reads the words after the program name.
CommandLine readCommandLine(const std::vector<std::string>& words);

// The usage text, every line ended by a newline.
const char* usageText();

}  // namespace lumra::dialogs
