/*
 * Starts a program directly with posix_spawnp, collects its output through a pipe and ends it at a
 * deadline. RunTool builds the environment and argument arrays, spawns, drains the pipe and only
 * then calls Reap, with one deadline covering both waits. Draining comes first because a tool
 * blocked on a full pipe would never exit. ToolOutput and ToolSucceeds split a line with
 * SplitWords and go through RunTool; FindOnPath and Python3 look for executables without starting
 * any.
 */
#include "ToolRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace testsupport {

namespace {

// Waits for the child until the deadline; kills it there. Returns its wait status.
int Reap(pid_t child, std::chrono::steady_clock::time_point deadline, bool* timedOut) {
  int status = 0;
  for (;;) {
    // Asked before the clock is, so a tool that has already ended gives its own status even past
    // the deadline.
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) return status;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      *timedOut = true;
      // SIGKILL cannot be caught or ignored, so this wait may block; without it the child would
      // stay a zombie.
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return status;
    }
    usleep(2000);
  }
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                   const std::vector<std::string>& env, bool withStderr) {
  ToolResult result;
  if (argv.empty()) return result;
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    // The name keeps its '=', so an entry for PATH= cannot replace one such as PATHEXT=.
    const std::string_view name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string& e : env) replaced = replaced || std::string_view(e).substr(0, name.size()) == name;
    if (!replaced) environment.emplace_back(text);
  }
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> envp;
  // These pointers reach into the strings of environment, which must not grow or change before the
  // spawn.
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int pipeFds[2];
  // Close-on-exec keeps both original ends out of the tool; the copies dup2 makes on stdout and
  // stderr stay open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  if (withStderr)
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, the read below would never see end of file.
  close(pipeFds[1]);
  // glibc's posix_spawnp reports a program that cannot be run here.
  if (spawned != 0) {
    close(pipeFds[0]);
    return result;
  }

  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Read until the tool closes its output or the time is up; a tool that
  // left a child holding the pipe is not waited for past the deadline.
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[4096];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.out.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  // A tool may close its output and run on, so it gets what is left of the same deadline.
  const int status = Reap(child, deadline, &result.timedOut);
  result.started = true;
  // A tool that a signal ended or that ran out of time keeps the initial -1.
  if (WIFEXITED(status) && !result.timedOut) result.status = WEXITSTATUS(status);
  return result;
}

std::string ToolOutput(std::string_view commandLine, std::chrono::milliseconds limit, bool withStderr) {
  return RunTool(SplitWords(commandLine), limit, {}, withStderr).out;
}

bool ToolSucceeds(std::string_view commandLine, std::chrono::milliseconds limit) {
  return RunTool(SplitWords(commandLine), limit).status == 0;
}

std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  // inWord tells an empty quoted word from no word: '' gives one empty word, blanks alone give
  // none. A closing quote does not end the word, so a'b c'd e becomes "ab cd" and "e".
  bool inWord = false, quoted = false;
  for (const char c : line) {
    if (quoted) {
      if (c == '\'')
        quoted = false;
      else
        word += c;
    } else if (c == '\'') {
      quoted = inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    // An empty entry in PATH means the current folder.
    const std::string program = (folder.empty() ? "." : folder) + "/" + name;
    if (access(program.c_str(), X_OK) == 0) return program;
  }
  return "";
}

std::string Python3() {
  if (access("/usr/bin/python3", X_OK) == 0) return "/usr/bin/python3";
  return FindOnPath("python3");
}

}  // namespace testsupport
