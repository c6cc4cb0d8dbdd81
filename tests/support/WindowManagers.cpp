#include "WindowManagers.h"

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "GameWindow.h"
#include "ProcessGroups.h"
#include "ToolRun.h"

namespace testsupport {

namespace {

using namespace std::chrono_literals;

struct Program {
  const char* name;
  const char* path;
  std::vector<std::string> arguments;
  // GNOME's, Xfce's and KDE's managers and their settings services talk over
  // a session bus: each gets one of its own.
  bool sessionBus;
};

Program ProgramOf(WindowManagerKind kind) {
  switch (kind) {
    case WindowManagerKind::Openbox: return {"openbox", "/usr/bin/openbox", {}, false};
    case WindowManagerKind::Mutter: return {"mutter", "/usr/bin/mutter", {"--x11", "--replace"}, true};
    case WindowManagerKind::Fluxbox: return {"fluxbox", "/usr/bin/fluxbox", {}, false};
    case WindowManagerKind::IceWM: return {"icewm", "/usr/bin/icewm", {}, false};
    case WindowManagerKind::Metacity: return {"metacity", "/usr/bin/metacity", {"--replace"}, true};
    case WindowManagerKind::Xfwm4: return {"xfwm4", "/usr/bin/xfwm4", {"--replace"}, true};
    case WindowManagerKind::KWin: return {"kwin_x11", "/usr/bin/kwin_x11", {"--replace"}, true};
    case WindowManagerKind::I3: return {"i3", "/usr/bin/i3", {}, false};
  }
  return {"?", "", {}, false};
}

constexpr const char* kDbusRunSession = "/usr/bin/dbus-run-session";
constexpr const char* kTint2 = "/usr/bin/tint2";
constexpr const char* kI3Msg = "/usr/bin/i3-msg";

// The first line of what xprop tells of a property; empty when it fails.
std::string Property(const std::string& where, const std::string& property) {
  const std::string out = ToolOutput("xprop " + where + " " + property, 5s);
  return out.substr(0, out.find('\n'));
}

// The numbers after " = " in xprop's line, or after "# " for a window.
std::vector<long> Numbers(const std::string& line) {
  std::vector<long> numbers;
  size_t at = line.find(" = ");
  if (at == std::string::npos) at = line.find("# ");
  if (at == std::string::npos) return numbers;
  const char* p = line.c_str() + at + 2;
  while (*p) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 0);
    if (end == p) {
      ++p;
      continue;
    }
    numbers.push_back(n);
    p = end;
  }
  return numbers;
}

// The threads of every process of a process group.
std::vector<pid_t> ThreadsOfGroup(pid_t group) {
  std::vector<pid_t> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // The fields after the command's closing parenthesis: state, parent, group.
    const std::string stat = ReadFile(it->path().string() + "/stat");
    const size_t close = stat.rfind(')');
    char state = 0;
    int parent = 0, processGroup = 0;
    if (close == std::string::npos ||
        std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &parent, &processGroup) != 3 ||
        processGroup != group)
      continue;
    std::error_code taskError;
    for (std::filesystem::directory_iterator task(it->path() / "task", taskError); !taskError && task != end;
         task.increment(taskError))
      found.push_back(static_cast<pid_t>(std::strtol(task->path().filename().c_str(), nullptr, 10)));
  }
  return found;
}

}  // namespace

const char* WindowManagerName(WindowManagerKind kind) { return ProgramOf(kind).name; }

int SomeAllowedCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  const int count = CPU_COUNT(&set);
  if (count == 0) return 0;
  int skip = static_cast<int>(getpid() % count);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set) && skip-- == 0) return cpu;
  return 0;
}

WindowManager::WindowManager(WindowManagerKind kind) : kind_(kind) {}

WindowManager::~WindowManager() { Stop(); }

std::string WindowManager::Missing() const {
  const Program program = ProgramOf(kind_);
  std::vector<std::string> needed = {program.path, kTint2};
  if (program.sessionBus) needed.emplace_back(kDbusRunSession);
  if (kind_ == WindowManagerKind::I3) needed.emplace_back(kI3Msg);
  for (const std::string& path : needed)
    if (access(path.c_str(), X_OK) != 0) return "no " + path + " (scripts/install-deps installs it)";
  return "";
}

pid_t WindowManager::Spawn(const std::vector<std::string>& argv, const std::string& log) {
  // Its own home and folders: no one's settings reach it, and what it saves
  // goes with the test. No session bus but the one it may be given.
  const pid_t child = SpawnInGroup(argv, DesktopEnvironment(home_.path()), log);
  if (child > 0) groups_.push_back(child);
  return child;
}

void WindowManager::WriteSettings(int desktops) {
  mkdir((home_ / "run").c_str(), 0700);
  // Their own panels off: the strut in the work area is the tint2 panel's.
  const std::string count = std::to_string(desktops);
  if (kind_ == WindowManagerKind::Fluxbox) {
    mkdir((home_ / ".fluxbox").c_str(), 0700);
    WriteFile(home_ / ".fluxbox/init", "session.screen0.toolbar.visible: false\n" +
                                           (desktops > 0 ? "session.screen0.workspaces: " + count + "\n" : ""));
  } else if (kind_ == WindowManagerKind::IceWM) {
    mkdir((home_ / ".icewm").c_str(), 0700);
    std::string names;
    for (int i = 1; i <= desktops; ++i) names += (i > 1 ? ", \"" : "WorkspaceNames=\"") + std::to_string(i) + "\"";
    WriteFile(home_ / ".icewm/preferences", "ShowTaskBar=0\n" + names + "\n");
  } else if (kind_ == WindowManagerKind::KWin) {
    // Without its compositor, which the tests' X servers could run only on
    // software GL, in the processor time the game's steps need.
    mkdir((home_ / "config").c_str(), 0700);
    WriteFile(home_ / "config/kwinrc",
              "[Compositing]\nEnabled=false\n" + (desktops > 0 ? "[Desktops]\nNumber=" + count + "\n" : ""));
  } else if (kind_ == WindowManagerKind::I3) {
    // No bar, and no key bindings: the test is the player.
    WriteFile(home_ / "i3config", "# i3 config file (v4)\n"
                                  "font pango:DejaVu Sans 8\n"
                                  "ipc-socket " + I3Socket() + "\n");
  }
  WriteFile(home_ / "tint2rc", "panel_size = 100% " + std::to_string(kPanelHeight) +
                                   "\n"
                                   "panel_items = T\n"
                                   "panel_position = bottom center horizontal\n"
                                   "panel_layer = bottom\n"
                                   "panel_monitor = all\n"
                                   "strut_policy = follow_size\n"
                                   "autohide = 0\n"
                                   "taskbar_mode = single_desktop\n");
}

// The panel's windows (a dock's, with a strut) by their ids.
static std::vector<std::string> PanelWindows() {
  std::vector<std::string> panels;
  std::istringstream ids(ToolOutput("xdotool search --class tint2", 5s));
  for (std::string id; std::getline(ids, id);)
    if (Property("-id " + id, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DOCK") != std::string::npos)
      panels.push_back(id);
  return panels;
}

// Asks again for the map of each of the panel's windows still unmapped;
// how many there were.
static int MapUnmappedPanels() {
  int asked = 0;
  for (const std::string& id : PanelWindows()) {
    if (ToolOutput("xwininfo -id " + id, 5s).find("Map State: IsUnMapped") == std::string::npos) continue;
    if (RunXdotool("windowmap " + id)) ++asked;
  }
  return asked;
}

// What the work area and the panel stood at when the strut never came.
static std::string PanelReport(pid_t panel) {
  const std::string stat = ReadFile("/proc/" + std::to_string(panel) + "/stat");
  const size_t state = stat.rfind(") ");
  const bool runs = state != std::string::npos && stat.compare(state + 2, 1, "Z") != 0;
  std::string report = "the root's " + Property("-root", "_NET_WORKAREA") + "\n" +
                       Property("-root", "_NET_CLIENT_LIST") + "\ntint2 " + (runs ? "runs" : "has ended") +
                       "; its windows:\n";
  for (const std::string& id : PanelWindows())
    report += ToolOutput("xprop -id " + id + " _NET_WM_STRUT_PARTIAL _NET_WM_WINDOW_TYPE WM_STATE _NET_WM_DESKTOP", 5s) +
              ToolOutput("xwininfo -id " + id, 5s);
  return report;
}

::testing::AssertionResult WindowManager::WaitFor(const char* what, const std::function<bool()>& ready) {
  return WaitWhileRunning(name(), what, [this] { return Running(); }, ready, [this] { return Log(); });
}

::testing::AssertionResult WindowManager::Start(const WindowManagerSettings& settings) {
  Stop();
  WriteSettings(settings.desktops);
  const Program program = ProgramOf(kind_);
  std::vector<std::string> argv = {program.path};
  argv.insert(argv.end(), program.arguments.begin(), program.arguments.end());
  if (kind_ == WindowManagerKind::Fluxbox) argv.insert(argv.end(), {"-rc", home_ / ".fluxbox/init"});
  if (kind_ == WindowManagerKind::I3) {
    if (settings.desktops > 0)
      return ::testing::AssertionFailure() << "i3 makes its workspaces as they are used: ask for 0 desktops";
    argv.insert(argv.end(), {"-c", home_ / "i3config"});
  }
  if (program.sessionBus) {
    const std::vector<std::string> bus = SessionBusInFolder(home_.path());
    if (bus.empty()) return ::testing::AssertionFailure() << "cannot write the session bus's configuration";
    argv.insert(argv.begin(), bus.begin(), bus.end());
  }
  windowManager_ = Spawn(argv, home_ / "wm.log");
  if (windowManager_ <= 0) return ::testing::AssertionFailure() << "cannot start " << name();

  // Named on the root by a window that names itself too: a live one.
  ::testing::AssertionResult named = WaitFor("it named itself on the root window", [] {
    const std::vector<long> root = Numbers(Property("-root", "_NET_SUPPORTING_WM_CHECK"));
    if (root.size() != 1) return false;
    const std::vector<long> own = Numbers(Property("-id " + std::to_string(root[0]), "_NET_SUPPORTING_WM_CHECK"));
    return own.size() == 1 && own[0] == root[0];
  });
  if (!named) return named;
  if (kind_ == WindowManagerKind::I3) {
    ::testing::AssertionResult answers = WaitFor("it answered on its IPC socket", [this] {
      return I3Message({"-t", "get_version"}).find("\"major\":4") != std::string::npos;
    });
    if (!answers) return answers;
  }

  const Geometry screen = ReadGeometry("-root");
  if (settings.panel) {
    const pid_t panel = Spawn({kTint2, "-c", home_ / "tint2rc"}, home_ / "tint2.log");
    if (panel <= 0) return ::testing::AssertionFailure() << "cannot start tint2";
    const std::vector<long> area = {0, 0, screen.width, screen.height - kPanelHeight};
    const std::string workspace = "\"rect\":{\"x\":0,\"y\":0,\"width\":" + std::to_string(screen.width) +
                                  ",\"height\":" + std::to_string(screen.height - kPanelHeight) + "}";
    // openbox on a busy machine at times drops the map of the panel that
    // tint2 asks as it starts: the panel stays unmapped and unmanaged, its
    // strut named but never applied. Its map is asked again now and then.
    auto askedAt = std::chrono::steady_clock::now();
    int asked = 0;
    ::testing::AssertionResult strut = WaitFor("the panel's strut in the work area", [&] {
      if (kind_ == WindowManagerKind::I3) {
        if (I3Message({"-t", "get_workspaces"}).find(workspace) != std::string::npos) return true;
      } else {
        const std::vector<long> named = Numbers(Property("-root", "_NET_WORKAREA"));
        if (named.size() >= 4 && std::vector<long>(named.begin(), named.begin() + 4) == area) return true;
      }
      if (std::chrono::steady_clock::now() - askedAt >= 5s) {
        asked += MapUnmappedPanels();
        askedAt = std::chrono::steady_clock::now();
      }
      return false;
    });
    if (!strut) return strut << "\n" << PanelReport(panel) << "its map asked again " << asked << " times\n";
  }
  // Asked again until it holds: some managers set the count of their
  // settings after they have named themselves, undoing an earlier request.
  if (settings.desktops > 0) {
    const std::string count = std::to_string(settings.desktops);
    ::testing::AssertionResult desktops = WaitFor("the desktops asked for", [&] {
      const std::vector<long> named = Numbers(Property("-root", "_NET_NUMBER_OF_DESKTOPS"));
      if (named.size() == 1 && named[0] == settings.desktops) return true;
      RunXdotool("set_num_desktops " + count);
      std::this_thread::sleep_for(200ms);
      return false;
    });
    if (!desktops) return desktops;
  }
  // Only once it is ready: started so, it might take minutes to be.
  if (settings.cpu >= 0 || settings.niceness != 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (settings.cpu >= 0) CPU_SET(settings.cpu, &set);
    // (A thread that ended meanwhile is no failure.)
    for (const pid_t thread : ThreadsOfGroup(windowManager_)) {
      if (settings.cpu >= 0 && sched_setaffinity(thread, sizeof set, &set) != 0 && errno != ESRCH)
        return ::testing::AssertionFailure() << "cannot pin " << name() << " to CPU " << settings.cpu;
      if (settings.niceness != 0 && setpriority(PRIO_PROCESS, thread, settings.niceness) != 0 && errno != ESRCH)
        return ::testing::AssertionFailure() << "cannot set " << name() << "'s niceness";
    }
  }
  return ::testing::AssertionSuccess();
}

void WindowManager::Hold(bool held) {
  if (windowManager_ > 0) kill(-windowManager_, held ? SIGSTOP : SIGCONT);
}

bool WindowManager::Running() {
  if (windowManager_ <= 0) return false;
  if (waitpid(windowManager_, nullptr, WNOHANG) == 0) return true;
  windowManager_ = -1;
  return false;
}

void WindowManager::Stop() {
  // Its helpers left behind (a bus, a settings service) are in the groups too.
  KillGroups(groups_);
  windowManager_ = -1;
}

std::string WindowManager::I3Message(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv = {kI3Msg, "-s", I3Socket()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunTool(argv, 10s).out;
}

::testing::AssertionResult WindowManager::PlayersFullScreen(const std::string& window, bool on) {
  if (kind_ == WindowManagerKind::I3) {
    // Its key toggles; the player presses it with the window in the state
    // it is to leave.
    const std::string answer = I3Message({"[id=" + window + "] fullscreen toggle"});
    if (answer.find("\"success\":true") != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "i3 answered the full-screen toggle with: " << answer;
  }
  if (ToolSucceeds("wmctrl -i -r " + window + " -b " + (on ? "add" : "remove") + ",fullscreen", 10s))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "wmctrl failed to ask " << name() << " for full screen " << (on ? "on" : "off");
}

::testing::AssertionResult WindowManager::PlayersMove(const std::string& window, int x, int y, int width, int height) {
  if (kind_ == WindowManagerKind::I3) {
    const std::string answer = I3Message(
        {"[id=" + window + "] move position " + std::to_string(x) + " px " + std::to_string(y) + " px"});
    if (answer.find("\"success\":true") != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "i3 answered the move with: " << answer;
  }
  if (ToolSucceeds("wmctrl -i -r " + window + " -e 0," + std::to_string(x) + "," + std::to_string(y) + "," +
                       std::to_string(width) + "," + std::to_string(height),
                   10s))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "wmctrl failed to ask " << name() << " to move the window";
}

::testing::AssertionResult WindowManager::Floats(const std::string& window) {
  if (kind_ != WindowManagerKind::I3) return ::testing::AssertionSuccess();
  // The window's own node names no others: the next "floating" is its own
  // ("auto_on" or "user_on" where it floats).
  const std::string tree = I3Message({"-t", "get_tree"});
  const std::string named = "\"window\":" + std::to_string(std::strtoul(window.c_str(), nullptr, 16)) + ",";
  const size_t at = tree.find(named);
  const size_t floating = at == std::string::npos ? at : tree.find("\"floating\":\"", at);
  if (floating == std::string::npos) return ::testing::AssertionFailure() << "i3 names no window " << window;
  const std::string value = tree.substr(floating + 12, tree.find('"', floating + 12) - floating - 12);
  if (value.size() > 3 && value.compare(value.size() - 3, 3, "_on") == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "i3 tiles window " << window << " (floating " << value << ")";
}

std::string WindowManager::Log() const {
  return ReadFile(home_ / "wm.log").substr(0, 4000) + ReadFile(home_ / "tint2.log").substr(0, 2000);
}

}  // namespace testsupport
