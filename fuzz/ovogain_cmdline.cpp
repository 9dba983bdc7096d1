// ovogain's command line: the first word names the command, whose own parser reads the words
// after it, with argv split from the fuzzer's bytes at NUL bytes. The parse throws where the
// program would print and exit; the command's image work never runs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/ovogain/combine_command.h"
#include "apps/ovogain/convert_command.h"
#include "apps/ovogain/extractgainmap_command.h"
#include "apps/ovogain/printmetadata_command.h"
#include "apps/ovogain/swapbase_command.h"
#include "apps/ovogain/tonemap_command.h"
#include "argparse/src/errors.h"
#include "fuzz/fuzz_support.h"

namespace {

// The command's parser, reached as the command itself reaches it.
class Parsing {
 public:
  virtual ~Parsing() = default;
  virtual void Parse(const std::vector<std::string>& words) = 0;
  virtual void PrintUsage() = 0;
};

template <class Command>
class ParsingCommand : public Command, public Parsing {
 public:
  void Parse(const std::vector<std::string>& words) override {
    this->argparse_.parse_args_throw(words);
  }
  void PrintUsage() override { Command::PrintUsage(); }
};

std::unique_ptr<Parsing> Make(const std::string& name) {
  if (name == "combine") return std::make_unique<ParsingCommand<avif::CombineCommand>>();
  if (name == "convert") return std::make_unique<ParsingCommand<avif::ConvertCommand>>();
  if (name == "tonemap") return std::make_unique<ParsingCommand<avif::TonemapCommand>>();
  if (name == "swapbase") return std::make_unique<ParsingCommand<avif::SwapBaseCommand>>();
  if (name == "extractgainmap") {
    return std::make_unique<ParsingCommand<avif::ExtractGainMapCommand>>();
  }
  if (name == "printmetadata") {
    return std::make_unique<ParsingCommand<avif::PrintMetadataCommand>>();
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumra::fuzz::Argv args("ovogain", data, size);
  if (args.argc() < 2) return 0;
  const std::vector<std::string> words(args.argv() + 2, args.argv() + args.argc());
  std::unique_ptr<Parsing> command = Make(args.argv()[1]);
  if (command == nullptr) return 0;
  try {
    command->Parse(words);
  } catch (const argparse::ArgParseError&) {
    command->PrintUsage();
  } catch (const argparse::ArgParseHelp&) {
    command->PrintUsage();
  } catch (const argparse::ArgParseVersion&) {
  }
  return 0;
}
