// ovogain: works on AVIF images with gain maps through subcommands.
#include <algorithm>
#include <iomanip>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/ovogain/combine_command.h"
#include "apps/ovogain/convert_command.h"
#include "apps/ovogain/extractgainmap_command.h"
#include "apps/ovogain/printmetadata_command.h"
#include "apps/ovogain/program_command.h"
#include "apps/ovogain/swapbase_command.h"
#include "apps/ovogain/tonemap_command.h"
#include "avif/io/dump.h"
#include "common/report_stream.h"
#include "common/standard_descriptors.h"
#include "common/standard_output.h"

namespace avif {
namespace {

// Dispatch answers "help" itself; only "help help" reaches this command's own help.
class HelpCommand : public ProgramCommand {
 public:
  HelpCommand() : ProgramCommand("help", "Print a command's usage", "") {}
  // Needed because Run is pure virtual in the base. Main handles the word "help" before its Run
  // call, so this result is not used; the class is registered so that the listing shows it and
  // Find can resolve it.
  avifResult Run() override { return AVIF_RESULT_OK; }
};

using CommandList = std::vector<std::unique_ptr<ProgramCommand>>;

void PrintUsage(const CommandList& commands) {
  std::cout << "\nTool to manipulate AVIF images with HDR gain maps.\n\n"
            << "usage: ovogain <command> [options] [arguments...]\n\n"
            << "Available commands:\n";
  // Two passes: the longest name sets the column width, so the descriptions line up. With names of
  // 4 and 15 characters, the shorter one gets 11 blanks of padding.
  size_t width = 0;
  for (const auto& command : commands) width = std::max(width, command->name().size());
  for (const auto& command : commands) {
    // setw applies to the next item only, so it is repeated for each name, while left stays in
    // force on the stream.
    std::cout << "  " << std::left << std::setw(static_cast<int>(width)) << command->name()
              << "  " << command->short_description() << "\n";
  }
  std::cout << "\n";
  std::cout
      << "General concepts:\n"
         "  Gain maps allow creating HDR (High Dynamic Range) images that look good on any "
         "display,\n"
         "  including SDR (Standard Dynamic Range) displays. Images with gain maps are also "
         "backward\n"
         "  compatible with viewers that do not support gain maps.\n"
         "\n"
         "  An image with a gain map consists of a \"base image\", and a \"gain map image\". The "
         "gain map\n"
         "  image contains information used to \"tone map\" the base image, in order to adapt it "
         "to displays\n"
         "  with different HDR capabilities. Fully applying the gain map results in a different "
         "image\n"
         "  called the \"alternate image\". The gain map can also be applied partially, giving a "
         "result in\n"
         "  between the base image and the alternate image.\n"
         "\n"
         "  Typically, either the base image or the alternate image is SDR, and the other one is "
         "HDR.\n"
         "  Both images have a target \"HDR headroom\" that they are meant to be displayed on.\n"
         "  The HDR headroom is the ratio between the maximum brightness of white that the "
         "display can\n"
         "  produce, and the standard SDR white brightness. This value is usually expressed in "
         "log2.\n"
         "  An SDR display has an HDR headroom of 0. An HDR display with a headroom of 1 can "
         "produce white\n"
         "  that is twice as bright as SDR white.\n"
         "\n"
         "  Viewers that support gain maps will show the base image, or the alternate image, or "
         "something\n"
         "  in between, depending on the display's current HDR headroom and the target headroom "
         "of the base\n"
         "  image and alternate image. Viewers that do not support gain maps will always show the "
         "base image.\n"
         "\n";
  // Hands over the buffered text first, so the order holds even if avifPrintVersions writes to
  // standard output by another route than std::cout.
  std::cout << std::flush;
  avifPrintVersions();
}

// Exact, case-sensitive match. The returned pointer is borrowed from the list and valid only while
// the list lives; nullptr means no such command.
ProgramCommand* Find(const CommandList& commands, const std::string& name) {
  for (const auto& command : commands) {
    if (command->name() == name) return command.get();
  }
  return nullptr;
}

int Main(int argc, char** argv) {
  CommandList commands;
  // The order here is the order of the usage listing. Every command is constructed on each run,
  // whichever one is then chosen.
  commands.push_back(std::make_unique<HelpCommand>());
  commands.push_back(std::make_unique<CombineCommand>());
  commands.push_back(std::make_unique<ConvertCommand>());
  commands.push_back(std::make_unique<TonemapCommand>());
  commands.push_back(std::make_unique<SwapBaseCommand>());
  commands.push_back(std::make_unique<ExtractGainMapCommand>());
  commands.push_back(std::make_unique<PrintMetadataCommand>());

  if (argc < 2) {
    std::cerr << "Command name missing\n";
    PrintUsage(commands);
    return 1;
  }
  const std::string name = argv[1];
  if (name == "help") {
    // A bare "help" is a request and ends with 0, while a missing command name above is an error
    // and ends with 1.
    if (argc < 3) {
      PrintUsage(commands);
      return 0;
    }
    ProgramCommand* command = Find(commands, argv[2]);
    if (command == nullptr) {
      std::cerr << "Unknown command " << argv[2] << "\n";
      PrintUsage(commands);
      return 1;
    }
    command->PrintUsage();
    return 0;
  }
  ProgramCommand* command = Find(commands, name);
  if (command == nullptr) {
    std::cerr << "Unknown command " << name << "\n";
    PrintUsage(commands);
    return 1;
  }
  try {
    // Dropping the program name makes the command name word 0: "ovogain tonemap in.avif out.png"
    // has argc 4 and passes 3 words starting at "tonemap".
    avifResult result = command->ParseArgs(argc - 1, argv + 1);
    if (result == AVIF_RESULT_OK) {
      // Has to stand between the two calls: the output name is known only after parsing, and Run
      // may write that file. The pointer belongs to a temporary string that lives until the end of
      // this statement.
      lumra::KeepReportsOutOfOutputs({command->OutputFilename().c_str()});
      result = command->Run();
    }
    // Covers both ParseArgs and Run. For example, extractgainmap on a file without a gain map
    // returns this code and gets the command's help; other failures only change the exit status.
    if (result == AVIF_RESULT_INVALID_ARGUMENT) command->PrintUsage();
    return result == AVIF_RESULT_OK ? 0 : 1;
  } catch (const std::invalid_argument& e) {
    // Only std::invalid_argument is turned into a message and status 1 here; other exception types
    // leave Main.
    std::cerr << e.what() << "\n\n";
    command->PrintUsage();
    return 1;
  }
}

}  // namespace
}  // namespace avif

int main(int argc, char** argv) {
  // Comes before anything opens a file: POSIX gives a new file the lowest free descriptor, so with
  // descriptor 1 closed an image file could become standard output.
  lumra::FillClosedStandardDescriptors();
  // Set up before Main because ParseArgs can end the process itself, for help or a parse error,
  // and a check placed after Main would miss those runs.
  lumra::CheckStandardOutputAtExit("ovogain", 1);
  return avif::Main(argc, argv);
}
