#pragma once
// Runs the built bildquelle-cli as a program, its output caught in files: the runner that
// every suite driving the command line uses.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "TempFile.h"

namespace bq::test {

struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

enum class Stdout { File, ClosedPipe };

struct Stdin {
  std::string path = "/dev/null";  // a file as standard input
  const std::string* pipeText = nullptr;  // else: this text through a pipe
};

// Runs the program with its output caught in files, so that nothing is lost on either
// stream. A closed pipe as standard output has its reading end closed before the program
// starts, so every write into it fails.
inline Result RunProgram(std::vector<std::string> argv, const Stdin& in, Stdout stdoutKind) {
  const bq::test::TempFile out("", ".out");
  const bq::test::TempFile err("", ".err");
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int inPipe[2] = {-1, -1};
  if (in.pipeText != nullptr) {
    EXPECT_EQ(::pipe(inPipe), 0);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_addclose(&actions, inPipe[0]);
    posix_spawn_file_actions_addclose(&actions, inPipe[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, in.path.c_str(), O_RDONLY, 0);
  }
  int outPipe[2] = {-1, -1};
  if (stdoutKind == Stdout::ClosedPipe) {
    EXPECT_EQ(::pipe(outPipe), 0);
    ::close(outPipe[0]);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_addclose(&actions, outPipe[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out.path().c_str(), O_WRONLY | O_TRUNC, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err.path().c_str(), O_WRONLY | O_TRUNC, 0);
  std::signal(SIGPIPE, SIG_IGN);  // a CLI that refuses before reading closes our pipe
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (outPipe[1] >= 0) ::close(outPipe[1]);
  if (inPipe[0] >= 0) {
    ::close(inPipe[0]);
    // The text goes in while the CLI reads, in blocks as a pipe carries them.
    std::string_view text = spawned == 0 ? std::string_view(*in.pipeText) : std::string_view();
    while (!text.empty()) {
      const ssize_t n = ::write(inPipe[1], text.data(), text.size());
      if (n <= 0) break;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(inPipe[1]);
  }
  Result r;
  if (spawned != 0) return r;
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadAll(out.path());
  r.err = ReadAll(err.path());
  return r;
}

// Runs the CLI (see RunProgram).
inline Result RunCli(const std::vector<std::string>& args, const Stdin& in = {}, Stdout stdoutKind = Stdout::File) {
  std::vector<std::string> argv = {BQ_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, in, stdoutKind);
}

// Runs the CLI as the ordinary user nobody where the tests run as root, who may write
// any file: what protects a file from its user is seen only as an ordinary user. The
// files of the test must be reachable by nobody.
inline Result RunCliAsOrdinaryUser(const std::vector<std::string>& args, const Stdin& in = {}) {
  if (::geteuid() != 0) return RunCli(args, in);
  std::vector<std::string> argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", BQ_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, in, Stdout::File);
}

}  // namespace bq::test
