#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/output_file.h"
#include "common/report_stream.h"
#include "common/standard_output.h"

namespace lumra {
namespace {

enum class Target { kFullDevice, kPipe, kClosed };

struct Outcome {
  int status = -1;
  std::string out;  // what arrived on the pipe (kPipe only)
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  char block[4096];
  ssize_t n;
  while ((n = read(fd, block, sizeof block)) > 0) text.append(block, static_cast<size_t>(n));
  return text;
}

// Runs `body` in a child whose standard output is `target`, with the exit check installed as a
// program does it; the child then exits with `status` through exit(), as main's return does.
Outcome RunChild(Target target, const std::function<void()>& body, int status = 0) {
  int err_pipe[2], out_pipe[2];
  if (pipe(err_pipe) != 0 || pipe(out_pipe) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err_pipe[1], STDERR_FILENO);
    if (target == Target::kFullDevice) {
      const int full = open("/dev/full", O_WRONLY);
      dup2(full, STDOUT_FILENO);
      close(full);
    } else if (target == Target::kPipe) {
      dup2(out_pipe[1], STDOUT_FILENO);
    } else {
      close(STDOUT_FILENO);
    }
    close(err_pipe[0]);
    close(err_pipe[1]);
    close(out_pipe[0]);
    close(out_pipe[1]);
    CheckStandardOutputAtExit("prog", 7);
    body();
    std::exit(status);
  }
  close(err_pipe[1]);
  close(out_pipe[1]);
  Outcome outcome;
  outcome.out = ReadAll(out_pipe[0]);
  outcome.err = ReadAll(err_pipe[0]);
  close(err_pipe[0]);
  close(out_pipe[0]);
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return outcome;
}

const std::string kNoSpace = "prog: cannot write to standard output: No space left on device\n";

TEST(StandardOutput, LostOutputFailsTheRunWithTheReason) {
  struct Case {
    const char* name;
    Target target;
    std::function<void()> body;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"printf kept in the buffer", Target::kFullDevice, [] { std::printf("report line\n"); }, kNoSpace},
      {"std::endl flushing each line", Target::kFullDevice,
       [] { std::cout << "one" << std::endl << "two" << std::endl; }, kNoSpace},
      {"many lines past the buffer", Target::kFullDevice,
       [] {
         for (int i = 0; i < 2000; ++i) std::printf("line %d of a long help page\n", i);
       },
       kNoSpace},
      {"a closed descriptor", Target::kClosed, [] { std::printf("x\n"); },
       "prog: cannot write to standard output: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunChild(c.target, c.body);
    EXPECT_EQ(outcome.status, 7) << c.name;
    EXPECT_EQ(outcome.err, c.err) << c.name;
  }
}

TEST(StandardOutput, ABlockWrittenPastTheBufferStillFails) {
  // The C library writes a large block directly and forgets the error once it is dropped.
  const Outcome outcome = RunChild(Target::kFullDevice, [] {
    const std::string block(1 << 16, 'x');
    std::fwrite(block.data(), 1, block.size(), stdout);
  });
  EXPECT_EQ(outcome.status, 7);
  EXPECT_EQ(outcome.err.rfind("prog: cannot write to standard output: ", 0), 0u) << outcome.err;
}

TEST(StandardOutput, OutputThatArrivesKeepsTheStatusAndTheOrder) {
  const Outcome outcome = RunChild(
      Target::kPipe,
      [] {
        std::printf("a\n");
        std::cout << "b" << std::endl;
        std::printf("c\n");
        std::cout << "d\n";
      },
      4);
  EXPECT_EQ(outcome.status, 4);
  EXPECT_EQ(outcome.out, "a\nb\nc\nd\n");
  EXPECT_EQ(outcome.err, "");
  // Nothing written to a closed standard output is nothing lost.
  const Outcome quiet = RunChild(Target::kClosed, [] {}, 0);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

TEST(StandardOutput, AFailureTheProgramReportedIsNotReportedAgain) {
  const Outcome outcome = RunChild(Target::kFullDevice, [] {
    std::printf("answer\n");
    std::string reason;
    if (!StandardOutputWritten(&reason)) {
      std::fprintf(stderr, "own message: %s\n", reason.c_str());
      std::exit(3);
    }
  });
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(outcome.err, "own message: No space left on device\n");
  // An adopted standard output reports through the same check.
  const Outcome adopted = RunChild(Target::kFullDevice, [] {
    OutputFile out;
    out.Adopt(stdout);
    out.Write("bytes", 5);
    std::exit(out.Close() ? 0 : 1);
  });
  EXPECT_EQ(adopted.status, 1);
  EXPECT_EQ(adopted.err, "");
}

TEST(StandardOutput, WritingLeavesErrnoAlone) {
  // A message such as `std::cout << "failed: " << strerror(errno)` must see the caller's errno.
  const Outcome outcome = RunChild(Target::kFullDevice, [] {
    errno = ENOENT;
    std::cout << "failed: " << std::endl;
    std::fprintf(stderr, errno == ENOENT ? "kept\n" : "changed\n");
  });
  EXPECT_EQ(outcome.status, 7);  // the check still sees the lost line
  EXPECT_EQ(outcome.err, "kept\n" + kNoSpace);
}

TEST(ReportStream, ReportsLeaveAStandardOutputThatIsTheOutput) {
  struct Case {
    const char* output;
    bool moved;
  };
  const std::vector<Case> cases = {
      {"/dev/stdout", true},
      {"/dev/fd/1", true},
      {"/proc/self/fd/1", true},
      {"/nonexistent/out.avif", false},
      {"/dev/null", false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunChild(Target::kPipe, [&] {
      KeepReportsOutOfOutputs({nullptr, c.output});
      std::printf("a\n");
      std::cout << "b" << std::endl;
      std::fprintf(stderr, "warning\n");
      std::printf("c\n");
    });
    const char* name = c.output != nullptr ? c.output : "(null)";
    EXPECT_EQ(outcome.status, 0) << name;
    // Moved, the reports stay in order with what the program writes to standard error.
    EXPECT_EQ(outcome.out, c.moved ? "" : "a\nb\nc\n") << name;
    EXPECT_EQ(outcome.err, c.moved ? "a\nb\nwarning\nc\n" : "warning\n") << name;
  }
}

// Asks about each of `names` with descriptor 1 pointed at `path`, then puts it back; the answers
// are checked after, since a failed expectation prints on standard output.
std::vector<bool> WithStandardOutputAt(const char* path, const std::vector<const char*>& names) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int target = open(path, O_WRONLY | O_CREAT, 0600);
  dup2(target, STDOUT_FILENO);
  close(target);
  std::vector<bool> named;
  for (const char* name : names) named.push_back(NamesStandardOutput(name));
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return named;
}

TEST(ReportStream, OnlyTheSameFileOfAKindThatMixesCounts) {
  const std::string dir = ::testing::TempDir();
  const std::string file = dir + "/report-stream-target.bin";
  const std::string other = dir + "/report-stream-other.bin";
  const std::string link = dir + "/report-stream-link.bin";
  std::fclose(std::fopen(other.c_str(), "wb"));
  unlink(link.c_str());
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  // A regular file counts by any of its names, links followed; any other file does not.
  EXPECT_EQ(WithStandardOutputAt(file.c_str(), {file.c_str(), "/dev/stdout", link.c_str(),
                                                other.c_str(), "", nullptr}),
            (std::vector<bool>{true, true, true, false, false, false}));
  // A character device never does, so output and reports thrown away there stay as they are.
  EXPECT_EQ(WithStandardOutputAt("/dev/null", {"/dev/null", "/dev/stdout"}),
            (std::vector<bool>{false, false}));
  unlink(file.c_str());
  unlink(other.c_str());
  unlink(link.c_str());
}

}  // namespace
}  // namespace lumra
