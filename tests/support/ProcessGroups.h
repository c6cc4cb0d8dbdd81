// Programs a test starts in the background and ends itself: window managers,
// panels, compositors. Each leads a process group of its own, with whatever
// it starts in turn (a bus, a settings service, a shell).
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A desktop program's environment: a home and folders of its own under
// `home` (its runtime folder `home`/run), so that no one's settings reach it
// and what it saves goes with the test; no session bus; the test's DISPLAY
// and PATH.
std::vector<std::string> DesktopEnvironment(const std::string& home);

// dbus-run-session's arguments for a session bus that listens in `home`/bus
// (made here, with its configuration beside it): the system's configuration
// puts the socket in /tmp, where a bus killed with its program leaves it for
// good. Empty when the configuration cannot be written.
std::vector<std::string> SessionBusInFolder(const std::string& home);

// Started with exactly that environment ("NAME=value" entries), stdin from
// /dev/null and stdout and stderr appended to `log`; -1 when it cannot fork.
// Where `parentDeathSignal` is a signal, the program gets it when the thread
// that started it ends first: one that stands for another's (a server no run
// of ctest's owns) then outlives no test killed midway.
pid_t SpawnInGroup(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log,
                   int parentDeathSignal = 0);

// Kills every process of the groups and reaps them; those whose parent ended
// are the init process's to reap. Empties the list.
void KillGroups(std::vector<pid_t>& groups);

// Until `ready` holds, for at most 60 s, while `running` says the program
// still runs: a failure tells what never came under it, with its log.
::testing::AssertionResult WaitWhileRunning(const char* program, const char* what,
                                            const std::function<bool()>& running, const std::function<bool()>& ready,
                                            const std::function<std::string()>& log);

}  // namespace testsupport
