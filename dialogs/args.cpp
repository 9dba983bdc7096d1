/*
 * Reads the words after the program name in one left-to-right pass and fills a CommandLine. A
 * Reader splits a word into option name and attached value, then finds the name in tables that
 * point straight at the fields of Args, so a match both picks the conversion and the place to
 * store it. The value helpers may consume the next word by moving the shared index. They report
 * trouble by throwing ParseError, which run() turns into an Error action. Checks that depend on
 * several options wait until the loop has ended.
 */
#include "dialogs/args.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include <glib.h>

namespace lumra::dialogs {
namespace {

// Thrown inside the reader; turned into an Error outcome at its top.
struct ParseError {
  // Copied into CommandLine::message, so it carries no program name.
  std::string message;
};

// Command-line bytes become the toolkit's UTF-8 strings; bytes that are not UTF-8 are replaced
// rather than handed to the toolkit, which would warn and show garbage.
Glib::ustring toUtf8(const std::string& bytes) {
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return bytes;
  // GLib returns a newly allocated string here; it is freed only after the ustring has taken its
  // own copy.
  gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  Glib::ustring text(valid);
  g_free(valid);
  return text;
}

// Repeating the same type is harmless: "--info --info" stays Info, while "--info --error" throws.
void setKind(Args& args, Kind kind) {
  if (args.kind != None && args.kind != kind) throw ParseError{"only one dialog type can be given"};
  args.kind = kind;
}

// strtol's acceptance rule, narrowed to 32 bits: a value that does not fit is refused instead of
// wrapping (a --timeout of 2^31 would otherwise turn negative and mean "never").
bool toInt32(const std::string& text, int32_t& out) {
  // strtol consumes nothing from an empty string and leaves end on the terminator, so the test
  // below would accept it as 0.
  if (text.empty()) return false;
  // strtol sets errno only on failure, so an ERANGE left by an earlier call would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // "12abc" stops at 'a' and is refused. The explicit limits matter where long has 64 bits:
  // 3000000000 converts without ERANGE but does not fit. On refusal, out is left unchanged.
  if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// strtod's acceptance rule, finite values only: the toolkit's ranges and increments cannot take an
// infinity or a NaN.
bool toDouble(const std::string& text, double& out) {
  // As in toInt32, empty text would otherwise pass as 0. Unlike there, out is written even when
  // the result is false, so callers must test the result first.
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return *end == '\0' && std::isfinite(out);
}

// The largest width or height a window can have.
constexpr int32_t kMaxWindowSize = 32767;

// For error messages: %g drops trailing zeros, so 100.0 reads "100", and its six significant
// digits fit easily in the buffer.
std::string formatNumber(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Parses one command line. name_, attached_ and hasValue_ describe the current option and are set
// before a helper runs; the helpers take no arguments and depend on that state.
class Reader {
 public:
  explicit Reader(const std::vector<std::string>& words) : words_(words) {}

  CommandLine run() {
    // The tables below hold addresses inside this object, so it has to stay in place until the
    // loop is done.
    CommandLine result;
    Args& a = result.args;
    const std::map<std::string, Kind> kinds = {
        {"info", Info},         {"warning", Warning},
        {"error", Error},       {"question", Question},
        {"progress", Progress}, {"file-selection", FileSelection},
        {"entry", Entry},       {"list", List},
        {"scale", Scale}};
    const std::map<std::string, bool*> flags = {
        {"no-wrap", &a.noWrap},       {"no-markup", &a.noMarkup},
        {"pulsate", &a.pulsate},      {"auto-close", &a.autoClose},
        {"no-cancel", &a.noCancel},   {"save", &a.save},
        {"directory", &a.directory},  {"multiple", &a.multiple},
        {"confirm-overwrite", &a.confirmOverwrite},
        {"hide-text", &a.hideText},   {"checklist", &a.checklist},
        {"radiolist", &a.radiolist},  {"hide-header", &a.hideHeader}};
    const std::map<std::string, Glib::ustring*> strings = {
        {"title", &a.title},         {"text", &a.text},
        {"ok-label", &a.okLabel},    {"cancel-label", &a.cancelLabel},
        {"filename", &a.filename},   {"separator", &a.separator},
        {"entry-text", &a.entryText}};
    const std::map<std::string, int32_t*> integers = {{"timeout", &a.timeout},
                                                      {"percentage", &a.percentage}};
    // Kept apart from the other integers because these go through windowSize() and its upper
    // limit.
    const std::map<std::string, int32_t*> sizes = {{"width", &a.width}, {"height", &a.height}};
    const std::map<std::string, double*> numbers = {
        {"value", &a.value}, {"min-value", &a.minValue}, {"max-value", &a.maxValue},
        {"step", &a.step}};
    // Accepted for compatibility with callers that pass them; they change nothing.
    const char* const ignoredFlags[] = {"auto-kill", "modal", "ellipsize", "no-selection"};
    // These must be listed apart from the flags above: their value has to be consumed, or in
    // "--name foo" the word foo would become a list row.
    const char* const ignoredValues[] = {"window-icon", "icon-name", "icon",  "display",
                                         "class",       "name",      "attach", "width-chars"};

    try {
      // The index is a member so that string() can step over a value word.
      for (i_ = 0; i_ < words_.size(); ++i_) {
        const std::string& word = words_[i_];
        // A lone "--" is too short to be an option and becomes a row, as do "-5" and "-x"; it does
        // not end the options.
        if (word.size() <= 2 || word.compare(0, 2, "--") != 0) {
          a.rows.push_back(toUtf8(word));
          continue;
        }
        name_ = word.substr(2);
        // Cleared for each option, so that a value attached to the previous one cannot carry over.
        hasValue_ = false;
        attached_.clear();
        // Only the first '=' splits: "--text=a=b" gives the name "text" and the value "a=b".
        // "--text=" counts as having a value, an empty one.
        if (const auto eq = name_.find('='); eq != std::string::npos) {
          attached_ = name_.substr(eq + 1);
          name_.erase(eq);
          hasValue_ = true;
        }

        // Ends the reading at once: later words are not checked, but an error in an earlier word
        // has already won.
        if (name_ == "help" || name_ == "usage" || name_ == "help-all") {
          result.action = CommandLine::Action::Help;
          return result;
        }
        if (name_ == "version") {
          result.action = CommandLine::Action::Version;
          return result;
        }
        if (auto k = kinds.find(name_); k != kinds.end()) {
          // Refuses an attached value before anything is stored.
          flag();
          setKind(a, k->second);
        } else if (auto f = flags.find(name_); f != flags.end()) {
          flag();
          *f->second = true;
        } else if (auto s = strings.find(name_); s != strings.end()) {
          *s->second = toUtf8(string());
        } else if (auto n = integers.find(name_); n != integers.end()) {
          *n->second = integer();
        } else if (auto n = sizes.find(name_); n != sizes.end()) {
          *n->second = windowSize();
        } else if (auto d = numbers.find(name_); d != numbers.end()) {
          *d->second = number();
          // The page increment is ten steps; it must stay finite too.
          if (name_ == "step" && !std::isfinite(10 * a.step)) throw invalidNumber();
        } else if (name_ == "file-filter") {
          a.fileFilters.push_back(toUtf8(string()));
        } else if (name_ == "column") {
          a.columns.push_back(toUtf8(string()));
        } else if (name_ == "hide-column") {
          a.hideColumns.push_back(integer());
        } else if (name_ == "print-column") {
          // Only ALL can store 0; a typed 0 or a negative number is refused. "3" stores 3. The
          // text is kept locally because the error message here does not go through
          // invalidNumber().
          const std::string v = string();
          int32_t column = 0;
          if (v == "ALL" || v == "all") {
            a.printColumn = 0;
          } else if (toInt32(v, column) && column >= 1) {
            a.printColumn = column;
          } else {
            throw ParseError{"invalid value for --print-column: " + v};
          }
        } else if (isIn(ignoredFlags)) {
          flag();
        } else if (isIn(ignoredValues)) {
          // Called for its effect on the index; the value itself is dropped.
          string();
        } else {
          throw ParseError{"unknown option --" + name_};
        }
      }
    } catch (const ParseError& e) {
      // Args may be partly filled at this point, so only the action and the message count.
      result.action = CommandLine::Action::Error;
      result.message = e.message;
      return result;
    }
    if (a.kind == None) result.action = CommandLine::Action::NoKind;
    // Tested after the loop because the two limits can come in either order. Equal limits pass; a
    // minimum of 5 with a maximum of 2 is an error. The defaults take part too, so --min-value=200
    // alone fails against 100.
    if (a.kind == Scale && a.minValue > a.maxValue) {
      result.action = CommandLine::Action::Error;
      result.message = "the minimum value " + formatNumber(a.minValue) +
                       " is greater than the maximum value " + formatNumber(a.maxValue);
    }
    return result;
  }

 private:
  template <size_t N>
  bool isIn(const char* const (&names)[N]) const {
    // Comparing with a std::string compares characters, not pointers.
    for (const char* n : names)
      if (name_ == n) return true;
    return false;
  }

  void flag() const {
    // "--save=" fails as well, since hasValue_ records the '=' and not whether text follows it.
    if (hasValue_) throw ParseError{"option --" + name_ + " does not take a value"};
  }

  // The value is the attached one, else the next word whatever it looks like.
  std::string string() {
    if (hasValue_) return attached_;
    if (i_ + 1 >= words_.size()) throw ParseError{"option --" + name_ + " requires a value"};
    // Moves the index onto the value word; the loop's own increment then passes it.
    return words_[++i_];
  }

  int32_t integer() {
    // Stored before the conversion because invalidNumber() quotes it.
    value_ = string();
    int32_t out = 0;
    if (!toInt32(value_, out)) throw invalidNumber();
    return out;
  }

  // Negative sizes keep their meaning (left to the toolkit); a window cannot be wider or higher.
  int32_t windowSize() {
    // integer() leaves the text in value_, so a size of 32768 is quoted as typed when it is
    // refused; 32767 passes.
    const int32_t size = integer();
    if (size > kMaxWindowSize) throw invalidNumber();
    return size;
  }

  double number() {
    value_ = string();
    double out = 0.0;
    if (!toDouble(value_, out)) throw invalidNumber();
    return out;
  }

  // About the value just read.
  ParseError invalidNumber() const { return ParseError{"invalid number for --" + name_ + ": " + value_}; }

  // Refers to the caller's vector, which must outlive the Reader.
  const std::vector<std::string>& words_;
  size_t i_ = 0;
  std::string name_;
  // Meaningful only while hasValue_ is true.
  std::string attached_;
  std::string value_;  // the last value read as a number
  bool hasValue_ = false;
};

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& words) { return Reader(words).run(); }

// Returns a string literal, so the caller must not free it. The exit statuses listed at its end
// have to agree with exitStatus() and printAnswer().
const char* usageText() {
  return "Usage: Lumra-dialogs <dialog> [options] [rows...]\n"
         "\n"
         "Shows one dialog of the Lumra photo editor and reports the answer. Dialogs:\n"
         "  --info | --warning | --error | --question   message dialogs\n"
         "  --progress        read percentages (\"NN\") and labels (\"# text\") on stdin\n"
         "  --file-selection  print the chosen path(s) to stdout\n"
         "  --entry           print the entered text to stdout\n"
         "  --list            print the selected row(s) to stdout\n"
         "  --scale           print the chosen value to stdout\n"
         "\n"
         "Common options: --title= --text= --width= --height= --ok-label=\n"
         "  --cancel-label= --timeout= --no-wrap --no-markup\n"
         "--progress:  --percentage= --pulsate --auto-close --auto-kill --no-cancel\n"
         "--file-selection:  --save --directory --multiple --separator= --filename=\n"
         "  --file-filter=\"Name | *.ext *.ext2\" (repeatable) --confirm-overwrite\n"
         "--entry:  --entry-text= --hide-text\n"
         "--list:  --column= (repeatable) --checklist --radiolist --multiple\n"
         "  --print-column=N|ALL --hide-column=N --hide-header --separator=\n"
         "--scale:  --value= --min-value= --max-value= --step=\n"
         "\n"
         "Exit status: 0 OK/yes, 1 cancel/no/closed, 5 timeout, 255 error.\n";
}

}  // namespace lumra::dialogs
