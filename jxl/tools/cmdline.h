// The option parser of the JPEG XL programs. A program registers its positionals, value options,
// flags and help headings, each with a verbosity level; Parse walks argv once and stores every
// value straight into the program's own argument record; PrintHelp shows one more level of
// options for every -v given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace jpegxl::tools {

class CommandLineParser {
 public:
  using OptionId = int;  // index of a record in registration order; stable

  class CmdOptionInterface {
   public:
    virtual ~CmdOptionInterface() = default;
    virtual std::string help_flags() const = 0;  // names the record in the help listing
    virtual const char* help_text() const = 0;   // may be null
    virtual int verbosity_level() const = 0;     // listed when the parser's verbosity >= this
    virtual bool matched() const = 0;            // whether the record consumed an argument
    virtual bool Match(const char* arg, bool parse_options) const = 0;
    // Consumes the argument at *i (and possibly its value) and advances *i past them.
    virtual bool Parse(int argc, const char* argv[], int* i) = 0;
    virtual bool positional() const = 0;
    virtual bool required() const = 0;
    virtual bool help_only() const = 0;  // a heading that only prints text
  };

  // A heading line; texts carry their own leading "\n" where a blank line is wanted.
  class CmdHelpText : public CmdOptionInterface {
   public:
    CmdHelpText(const char* text, int verbosity_level)
        : text_(text), verbosity_level_(verbosity_level) {}
    std::string help_flags() const override { return ""; }
    const char* help_text() const override { return text_; }
    int verbosity_level() const override { return verbosity_level_; }
    bool matched() const override { return false; }
    bool Match(const char*, bool) const override { return false; }
    bool Parse(int, const char*[], int*) override { return true; }
    bool positional() const override { return false; }
    bool required() const override { return false; }
    bool help_only() const override { return true; }

   private:
    const char* text_;
    int verbosity_level_;
  };

  class CmdOptionPositional : public CmdOptionInterface {
   public:
    CmdOptionPositional(const char* name, std::string help_text, const char** storage,
                        int verbosity_level, bool required)
        : name_(name),
          help_text_(std::move(help_text)),
          storage_(storage),
          verbosity_level_(verbosity_level),
          required_(required) {}
    std::string help_flags() const override { return name_; }
    const char* help_text() const override { return help_text_.c_str(); }
    int verbosity_level() const override { return verbosity_level_; }
    bool matched() const override { return matched_; }
    bool Match(const char* arg, bool parse_options) const override {
      if (matched_) return false;
      return !parse_options || arg[0] != '-';
    }
    bool Parse(int, const char* argv[], int* i) override {
      *storage_ = argv[*i];
      ++*i;
      matched_ = true;
      return true;
    }
    bool positional() const override { return true; }
    bool required() const override { return required_; }
    bool help_only() const override { return false; }

   private:
    const char* name_;       // the word shown in the usage line, such as "INPUT"
    std::string help_text_;  // owned, so a program may assemble it at run time
    const char** storage_;   // receives the argv pointer itself
    int verbosity_level_;
    bool required_;
    bool matched_ = false;
  };

  // A named option: "-X" and/or "--name"; with a metavar it takes a value ("--name=V" or
  // "--name V"), without one it is a flag.
  template <typename T>
  class CmdOptionFlag : public CmdOptionInterface {
   public:
    using ValueParser = bool (*)(const char*, T*);
    using FlagSetter = bool (*)(T*);

    CmdOptionFlag(char short_name, const char* long_name, const char* metavar,
                  const char* help_text, T* storage, ValueParser parser, int verbosity_level)
        : short_name_(short_name),
          long_name_(long_name),
          long_name_len_(long_name != nullptr ? strlen(long_name) : 0),
          metavar_(metavar),
          help_text_(help_text),
          storage_(storage),
          verbosity_level_(verbosity_level),
          parser_(parser) {}
    CmdOptionFlag(char short_name, const char* long_name, const char* help_text, T* storage,
                  FlagSetter setter, int verbosity_level)
        : short_name_(short_name),
          long_name_(long_name),
          long_name_len_(long_name != nullptr ? strlen(long_name) : 0),
          metavar_(nullptr),
          help_text_(help_text),
          storage_(storage),
          verbosity_level_(verbosity_level),
          setter_(setter) {}

    std::string help_flags() const override {
      std::string flags;
      if (short_name_ != 0) {
        flags += '-';
        flags += short_name_;
        if (metavar_ != nullptr) flags += std::string(" ") + metavar_;
        if (long_name_ != nullptr) flags += ", ";
      }
      if (long_name_ != nullptr) {
        flags += std::string("--") + long_name_;
        if (metavar_ != nullptr) flags += std::string("=") + metavar_;
      }
      return flags;
    }
    const char* help_text() const override { return help_text_; }
    int verbosity_level() const override { return verbosity_level_; }
    bool matched() const override { return matched_; }

    bool Match(const char* arg, bool parse_options) const override {
      if (!parse_options) return false;
      if (short_name_ != 0) {
        if (arg[0] != '-') return false;
        if (arg[1] == short_name_ && arg[2] == '\0') return true;
      }
      return MatchesLongName(arg);
    }

    bool Parse(int argc, const char* argv[], int* i) override {
      matched_ = true;
      const char* arg = argv[*i];
      if (MatchesLongName(arg) && arg[2 + long_name_len_] == '=') {
        if (metavar_ == nullptr) {
          fprintf(stderr, "--%s didn't expect any argument passed to it.\n", long_name_);
          return false;
        }
        ++*i;
        return parser_(arg + 3 + long_name_len_, storage_);
      }
      ++*i;
      if (metavar_ == nullptr) return setter_(storage_);
      if (*i >= argc) {
        fprintf(stderr, "%s expected an argument but none passed.\n", arg);
        return false;
      }
      return parser_(argv[(*i)++], storage_);
    }

    bool positional() const override { return false; }
    bool required() const override { return false; }
    bool help_only() const override { return false; }

   private:
    // "--name" exactly or "--name=...": never a prefix of a longer word.
    bool MatchesLongName(const char* arg) const {
      if (long_name_ == nullptr) return false;
      if (arg[0] != '-' || arg[1] != '-') return false;
      if (strncmp(arg + 2, long_name_, long_name_len_) != 0) return false;
      const char next = arg[2 + long_name_len_];
      return next == '\0' || next == '=';
    }

    char short_name_;  // 0: none
    const char* long_name_;  // without the dashes; null: none
    size_t long_name_len_;
    const char* metavar_;  // null: a flag that takes no value
    const char* help_text_;
    T* storage_;
    int verbosity_level_;
    ValueParser parser_ = nullptr;
    FlagSetter setter_ = nullptr;
    bool matched_ = false;  // set as soon as the record is asked to parse
  };

  CommandLineParser() = default;
  CommandLineParser(const CommandLineParser&) = delete;
  CommandLineParser& operator=(const CommandLineParser&) = delete;

  OptionId AddPositional(const char* name, bool required, const std::string& help_text,
                         const char** storage, int verbosity_level = 0) {
    return Append(std::make_unique<CmdOptionPositional>(name, help_text, storage,
                                                        verbosity_level, required));
  }

  template <typename T>
  OptionId AddOptionValue(char short_name, const char* long_name, const char* metavar,
                          const char* help_text, T* storage, bool (*parser)(const char*, T*),
                          int verbosity_level = 0) {
    return Append(std::make_unique<CmdOptionFlag<T>>(short_name, long_name, metavar, help_text,
                                                     storage, parser, verbosity_level));
  }

  template <typename T>
  OptionId AddFlag(char short_name, const char* long_name, const char* help_text, T* storage,
                   bool (*setter)(T*), int verbosity_level = 0) {
    return Append(std::make_unique<CmdOptionFlag<T>>(short_name, long_name, help_text, storage,
                                                     setter, verbosity_level));
  }

  OptionId AddHelpLine(const char* text, int verbosity_level = 0) {
    return Append(std::make_unique<CmdHelpText>(text, verbosity_level));
  }

  // The record behind an id; ask it matched() to tell a given option from a standing default.
  const CmdOptionInterface* OptionAt(OptionId id) const { return option_list_[id].get(); }

  // True when every argument was consumed; stops at the first bad one with its message on
  // standard error.
  bool Parse(int argc, const char* argv[]);
  bool Parse(int argc, char* argv[]) { return Parse(argc, const_cast<const char**>(argv)); }

  // The help text on standard output, up to the current verbosity.
  void PrintHelp() const;

  // printf to standard error (flushed) when verbosity >= level. Never pass a file name or option
  // text as the format.
  void VerbosePrintf(int level, const char* format, ...) const
      __attribute__((format(printf, 3, 4)));

  // argv[0] once Parse has run; null before.
  const char* program_name() const { return program_name_; }

  int verbosity = 0;  // number of -v/--verbose seen
  bool help = false;  // -h/--help seen

 private:
  OptionId Append(std::unique_ptr<CmdOptionInterface> option) {
    option_list_.push_back(std::move(option));
    return static_cast<OptionId>(option_list_.size() - 1);
  }

  const char* program_name_ = nullptr;
  std::vector<std::unique_ptr<CmdOptionInterface>> option_list_;
};

}  // namespace jpegxl::tools
