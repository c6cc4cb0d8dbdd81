// A shutdown signal during the real program's start. The start is held in
// one of its phases under gdb (a breakpoint at that phase's work), the signal
// is delivered there, and the program must end once that phase is over: with
// status 0, the preferences saved when they had been read, and the player's
// files untouched when they had not. Two signals together do the same. And
// a second one well after the first, while the end is held up, ends the
// program at once, though never in the middle of a save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "ToolRun.h"

namespace {

const std::string kProgram = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";

// The start's phases in the order the program marks them: the start-up list's
// entries, then StartKestrova's own steps and the logo screen. Each row finds
// the phase before it marked just before its own, so a phase added to the
// start fails the row after it until it has a row of its own.
struct Phase {
  const char* name;  // as MarkStartupPhase has it
  // Where the start is held: the phase's first call (an entry's init; in
  // StartKestrova the first past its settings), or nil for an entry with no
  // init, held at its own mark.
  const char* function;
};

constexpr Phase kPhases[] = {
    {"Base64 alphabet", "InitBase64Alphabet"},
    {"Executable path", "InitExecutablePath"},
    {"Directory IDs and default directory", "InitDirectoryIDTable"},
    {"Open-file map", "InitOpenFileMap"},
    {"FileClass globals and working folders", "InitFileClassGlobals"},
    {"Window sizes and bundle flag", "InitBundleDefaults"},
    {"Window class", "RegisterWindowClass"},
    {"EventRec stack", "InitEventRecStack"},
    {"Dialog defaults", "InitDialogDefaults"},
    {"Link cursor", "InitLinkCursor"},
    {"Nib handlers", "InitNibHandlers"},
    {"Joystick lists", "InitJoystickLists"},
    {"Replay", "InitReplay"},
    {"Blitter", "StartBlitter"},
    {"Graphics display services", "InstallGraphicsDisplayServices"},
    {"GWorld stack", "InitGWorldStack"},
    {"Pixmap list", "InitPixMapList"},
    {"Display list", "InitDisplayList"},
    {"Text params stack", "InitTextParamStack"},
    {"Port fonts", "InitPortTextTables"},
    {"Display services", "StartDisplayServices"},
    {"GUIState", "InitGUIState"},
    {"OpenAL", nullptr},
    {"Audio globals", "InitAudioGlobals"},
    {"Global sound sample", "InitGlobalSoundSample"},
    {"game loop", "InitLoopEntry"},
    {"game globals", "InitGlobalsEntry"},
    {"game frame sets", "InitGameFrameSets"},
    {"game sounds", "InitGameSounds"},
    {"game images", "InitGameImages"},
    {"interface frames", nullptr},
    {"full-screen button", "InitButtonEntry"},
    {"game screens", "InitScreensEntry"},
    {"game prefs", "InitGamePrefsGlobals"},
    {"key panel", "InitKeyPanelEntry"},
    {"devices", "InitDefaultDirectory"},
    {"clock calibration", "CalibrateClock"},
    {"folders", "BindSystemUIFunctions"},
    {"engine graphics", "GetApplicationVersion"},
    {"prefs and scores", "ApplySeedFromEnvironment"},
    {"OpenAL", "InstallTimerTask"},
    {"display system", "ClearDisplaysReady"},
    {"vsync and gamma", "EnableVSync"},
    {"game resources", "LoadGameResources"},
    {"interface frames", "LoadInterfaceFrames"},
    {"game assets", "LoadGameAssets"},
    {"logo screen", "SetSoundFieldRect"},
};
constexpr int kPhaseCount = sizeof kPhases / sizeof kPhases[0];

// The first phase of that name.
constexpr int PhaseNamed(std::string_view name) {
  for (int i = 0; i < kPhaseCount; ++i)
    if (kPhases[i].name == name) return i;
  return -1;
}
// The first of StartKestrova's own.
constexpr int kStartKestrovaPhase = PhaseNamed("devices");
// The phase that reads the preferences; from its end on, a shut-down saves them.
constexpr int kPrefsPhase = PhaseNamed("prefs and scores");
static_assert(kStartKestrovaPhase > 0 && kPrefsPhase > kStartKestrovaPhase);

struct Row {
  int phase;  // in kPhases
  const char* signal;
  // Another that comes with it, as a log-out's SIGHUP after its SIGTERM; nil
  // for none.
  const char* together = nullptr;
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (int i = 0; i < kPhaseCount; ++i) rows.push_back({i, "SIGTERM"});
  // A closed terminal and Ctrl+C, before and after the preferences are read.
  rows.push_back({PhaseNamed("Replay"), "SIGHUP"});
  rows.push_back({PhaseNamed("game images"), "SIGINT"});
  rows.push_back({PhaseNamed("display system"), "SIGINT"});
  // A log-out's pair, before and after the preferences are read.
  rows.push_back({PhaseNamed("Replay"), "SIGTERM", "SIGHUP"});
  rows.push_back({PhaseNamed("display system"), "SIGTERM", "SIGHUP"});
  return rows;
}

// A phase's first call as a gdb breakpoint's place: called from the start
// itself, where the way out may call it too (StopTimerTask is an
// InstallTimerTask).
std::string WorkOf(int phase) {
  return std::string(kPhases[phase].function) + " if $_caller_is(\"" +
         (phase < kStartKestrovaPhase ? "RunStartup" : "StartKestrova") + "\")";
}

// The first place the start could go on to after this phase: the next
// phase's work, or the loop.
std::string NextWork(int phase) {
  for (int i = phase + 1; i < kPhaseCount; ++i)
    if (kPhases[i].function) return WorkOf(i);
  return "RunMainLoop if $_caller_is(\"main\")";
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name = kPhases[info.param.phase].name;
  // Two phases share a name with an entry of the list; the later is StartKestrova's.
  for (int i = 0; i < info.param.phase; ++i)
    if (name == kPhases[i].name) name = "start " + name;
  if (std::string_view(info.param.signal) != "SIGTERM" || info.param.together)
    name += std::string(" ") + info.param.signal;
  if (info.param.together) name += std::string(" and ") + info.param.together;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// How the program ended, as gdb prints it for ReadGdbOutput.
constexpr const char* kGdbHowItEnded =
    "if !$_isvoid($_exitcode)\n"
    "  printf \"exit code: %d\\n\", $_exitcode\n"
    "end\n"
    "if !$_isvoid($_exitsignal)\n"
    "  printf \"exit signal: %d\\n\", $_exitsignal\n"
    "end\n";

// A signal sent to the program as kill sends it, to come in when it goes on;
// gdb passes it on without a word.
std::string PendingSignal(const std::string& signal) {
  return "handle " + signal +
         " nostop noprint pass\n"
         "python import os, signal; os.kill(gdb.selected_inferior().pid, signal." +
         signal + ")\n";
}

// gdb's commands: every mark printed; the start held at the row's phase; the
// signal delivered; the next phase's work reported if reached; how it ended.
std::string GdbCommands(const Row& row) {
  const Phase& phase = kPhases[row.phase];
  const std::string next = NextWork(row.phase);
  std::string c = std::string(testsupport::kGdbBatchSettings) +
                  "set $held = 0\n"
                  "break MarkStartupPhase\n"
                  "commands\n"
                  "  silent\n"
                  "  printf \"mark: %s\\n\", name\n";
  // An entry with no init is held at its mark, the first by that name.
  c += std::string("  if $held == 0 && $_streq(name, \"") + (phase.function ? "" : phase.name) +
       "\")\n"
       "    set $held = 1\n"
       "    printf \"held\\n\"\n"
       "  else\n"
       "    continue\n"
       "  end\n"
       "end\n";
  if (phase.function)
    c += "tbreak " + WorkOf(row.phase) +
         "\n"
         "commands\n"
         "  silent\n"
         "  set $held = 1\n"
         "  printf \"held\\n\"\n"
         "end\n";
  c += "run\n"
       "info proc\n";
  // The next phase's work: found, then never to be reached.
  c += "break " + next +
       "\n"
       "commands\n"
       "  silent\n"
       "  printf \"entered: %s\\n\", \"" +
       next.substr(0, next.find(' ')) +
       "\"\n"
       "  continue\n"
       "end\n";
  // A default action taken for either would end the program by it, not
  // stop it in gdb.
  if (row.together) c += "handle " + std::string(row.signal) + " nostop noprint pass\n" + PendingSignal(row.together);
  c += std::string("signal ") + row.signal + "\n" + kGdbHowItEnded;
  return c;
}

// A player's regular file in the data folder, as the test compares it.
struct FileState {
  std::string bytes;
  ino_t inode;
  int64_t modified;  // ns
  bool operator==(const FileState&) const = default;
};

std::map<std::string, FileState> RegularFiles(const std::string& folder) {
  std::map<std::string, FileState> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat info;
    if (lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    files[entry.path().lexically_relative(folder)] = {
        testsupport::ReadFile(entry.path()), info.st_ino,
        static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
  }
  return files;
}

std::string Describe(const std::map<std::string, FileState>& files) {
  std::string text;
  for (const auto& [name, state] : files)
    text += "  " + name + " (" + std::to_string(state.bytes.size()) + " bytes, inode " +
            std::to_string(state.inode) + ", modified " + std::to_string(state.modified) + ")\n";
  return text.empty() ? "  nothing\n" : text;
}

// What gdb told of the run.
struct Told {
  std::vector<std::string> marksBefore;  // up to the hold
  std::vector<std::string> marksAfter;
  bool held = false;
  std::string entered;  // the next phase's work, when reached
  std::vector<std::string> stops;  // where the end was held
  std::optional<int> exitCode;
  std::optional<int> exitSignal;
  pid_t program = 0;
};

Told ReadGdbOutput(const std::string& path) {
  Told told;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("mark: ", 0) == 0) {
      (told.held ? told.marksAfter : told.marksBefore).push_back(line.substr(6));
    } else if (line == "held") {
      told.held = true;
    } else if (line.rfind("entered: ", 0) == 0) {
      told.entered = line.substr(9);
    } else if (line.rfind("stopped: ", 0) == 0) {
      told.stops.push_back(line.substr(9));
    } else if (line.rfind("exit code: ", 0) == 0) {
      told.exitCode = std::atoi(line.c_str() + 11);
    } else if (line.rfind("exit signal: ", 0) == 0) {
      told.exitSignal = std::atoi(line.c_str() + 13);
    } else if (line.rfind("process ", 0) == 0 && !told.program) {
      told.program = static_cast<pid_t>(std::atol(line.c_str() + 8));
    }
  }
  return told;
}

// The preferences as a player's earlier run left them (shortened).
constexpr const char* kPrefs =
    "<dict>\r\t<key>Last Command</key>\r\t<string>held start</string>\r\t<key>First Play</key>\r\t<false/>\r</dict>\r";

// The program run under gdb, from its start to its end.
struct GdbRun {
  bool ended = false;
  Told told;
  std::string errors;  // the program's stderr
  std::string said;    // and gdb's output, for a failure
};

// Runs the program under gdb with these commands, `home` its data folder.
void RunUnderGdb(const std::string& commands, const testsupport::TempDir& home, GdbRun* result) {
  const std::string gdb = testsupport::FindOnPath("gdb");
  if (gdb.empty()) GTEST_SKIP() << "gdb is not installed (scripts/install-deps installs it)";
  ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram;
  ASSERT_EQ(kProgram.find('\''), std::string::npos) << kProgram;
  testsupport::TempDir run;  // gdb's commands and what it and the program say
  ASSERT_TRUE(testsupport::WriteFile(run / "commands.gdb", commands));
  const std::string told = run / "gdb.txt";
  const std::string errors = run / "stderr.txt";
  // StartBundleProgram starts one program with no arguments: this starts gdb
  // with the real one, which gets the same environment.
  const std::string wrapper = run / "under-gdb";
  // The rows of one test process share gdb's index of the program, made by
  // the first: making it costs more than the rest of a row's gdb.
  static const testsupport::TempDir indexCache;
  ASSERT_TRUE(testsupport::WriteFile(
      wrapper, "#!/bin/sh\nexec '" + gdb + "' -batch -nx -iex 'set index-cache directory " + indexCache.path() +
                   "' -iex 'set index-cache enabled on' -x '" + run.path() + "/commands.gdb' --args '" + kProgram +
                   "' >'" + told + "'\n"));
  ASSERT_EQ(chmod(wrapper.c_str(), 0700), 0);
  // LeakSanitizer cannot scan a process that gdb traces.
  const pid_t child = testsupport::StartBundleProgram(
      wrapper, home.path(), {"KESTROVA_TRACE=" + run / "trace.txt", "LSAN_OPTIONS=detect_leaks=0"}, errors);
  ASSERT_GE(child, 0);

  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  while (!(result->ended = waitpid(child, &status, WNOHANG) == child) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  result->told = ReadGdbOutput(told);
  if (!result->ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    // gdb gone, the program would go on untraced.
    if (result->told.program > 0) kill(result->told.program, SIGKILL);
  }
  result->errors = testsupport::ReadFile(errors);
  result->said = "gdb said:\n" + testsupport::ReadFile(told) + "\nstderr:\n" + result->errors;
}

// What gdb and the program said, shown once below any failure.
struct ShownOnFailure {
  const std::string& text;
  ~ShownOnFailure() {
    if (::testing::Test::HasFailure()) std::cout << text;
  }
};

class StartupSignalTest : public ::testing::TestWithParam<Row> {};

TEST_P(StartupSignalTest, EndsTheProgramOnceItsPhaseIsOver) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  const Row& row = GetParam();
  const Phase& phase = kPhases[row.phase];

  testsupport::TempDir home;  // the player's data folder
  const std::string prefs = home / "Kestrova Preferences.plist";
  const std::string scores = home / "Kestrova Scores.plist";
  ASSERT_TRUE(testsupport::WriteFile(prefs, kPrefs));
  const std::map<std::string, FileState> before = RegularFiles(home.path());

  GdbRun ran;
  RunUnderGdb(GdbCommands(row), home, &ran);
  if (HasFatalFailure() || IsSkipped()) return;
  const ShownOnFailure shown{ran.said};
  const Told& result = ran.told;
  ASSERT_TRUE(ran.ended) << "gdb and the program still ran after 240 s";
  ASSERT_TRUE(result.held) << "the start never came to " << (phase.function ? phase.function : phase.name);

  // The table is the program's own order: the phase before comes just before.
  std::vector<std::string> upTo = result.marksBefore;
  if (!phase.function) {
    ASSERT_FALSE(upTo.empty());
    EXPECT_EQ(upTo.back(), phase.name);
    upTo.pop_back();
  }
  ASSERT_FALSE(upTo.empty());
  EXPECT_EQ(upTo.back(), row.phase > 0 ? kPhases[row.phase - 1].name : "main")
      << "the start's phases are not the table's";

  // It ends once the phase is over, if not sooner: at most the phase's own
  // mark comes after the signal (gdb reports a mark held at twice: the
  // handler's return meets the breakpoint again).
  EXPECT_EQ(result.entered, "") << "after " << row.signal << " in " << phase.name
                                << ", the start went on into the next phase";
  const std::vector<std::string> atMost = {phase.name};
  EXPECT_TRUE(result.marksAfter.empty() || result.marksAfter == atMost)
      << "the phases marked after " << row.signal << " in " << phase.name << ": "
      << ::testing::PrintToString(result.marksAfter);
  ASSERT_FALSE(result.exitSignal.has_value()) << "the program ended by signal " << *result.exitSignal;
  ASSERT_TRUE(result.exitCode.has_value()) << "the program did not end by itself";
  EXPECT_EQ(*result.exitCode, 0);
  EXPECT_EQ(ran.errors.find("runtime error"), std::string::npos);
  EXPECT_EQ(ran.errors.find("Sanitizer"), std::string::npos);

  const std::map<std::string, FileState> after = RegularFiles(home.path());
  if (row.phase < kPrefsPhase) {
    // Nothing was read yet: nothing is written, made or replaced.
    EXPECT_TRUE(after == before) << "the player's files before:\n"
                                 << Describe(before) << "and after:\n"
                                 << Describe(after);
  } else {
    // Saved as the loop's end saves them, with what was read in them.
    const std::string saved = testsupport::ReadFile(prefs);
    EXPECT_NE(saved.find("<string>held start</string>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<key>Custom Keys</key>"), std::string::npos) << saved;
    EXPECT_TRUE(std::filesystem::is_regular_file(scores));
    EXPECT_EQ(after.size(), 2u) << "left beside the saved files:\n" << Describe(after);
  }
}

INSTANTIATE_TEST_SUITE_P(Phases, StartupSignalTest, ::testing::ValuesIn(Rows()), RowName);

// Where the end is held when a second signal comes, well after the first.
enum class HeldEnd { kAtTheShutDown, kInTheSave };

// The start held where it reads the preferences, and SIGTERM delivered: the
// phase ends and the shut-down begins. It is held there, or in its save of
// the preferences, for longer than signals that come together are apart
// (that gap is what is tried); then SIGHUP comes.
std::string LateSignalCommands(HeldEnd held) {
  std::string c = testsupport::kGdbBatchSettings;
  c += "handle SIGHUP nostop noprint pass\n";
  c += "tbreak " + WorkOf(kPrefsPhase) + "\n";
  c += "run\n"
       "info proc\n"
       "printf \"held\\n\"\n"
       "break ShutDownKestrova\n"
       "commands\n"
       "  silent\n"
       "  printf \"stopped: ShutDownKestrova\\n\"\n"
       "end\n"
       "signal SIGTERM\n";
  if (held == HeldEnd::kInTheSave)
    c += "tbreak SafeSave::Commit\n"
         "commands\n"
         "  silent\n"
         "  printf \"stopped: SafeSave::Commit\\n\"\n"
         "end\n"
         "continue\n";
  c += "shell sleep 1.5\n"
       "signal SIGHUP\n";
  c += kGdbHowItEnded;
  return c;
}

// It ends by that signal at once, before the save when held before it; held
// in the save, once the save is whole in its place. No temporary file is left.
void ALateSecondSignalEndsTheProgramAtOnce(const HeldEnd& held) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  const std::string prefsName = "Kestrova Preferences.plist";
  // gdb 13 can fail with an internal error of its own ("wait returned
  // unexpected status") when the program it traces dies by a signal just as
  // a thread or child of it is made: that tells nothing of the program, so
  // the row runs once more, in a fresh folder.
  std::optional<testsupport::TempDir> home;
  FileState before{};
  GdbRun ran;
  for (int run = 0; run < 2; ++run) {
    home.emplace();
    ASSERT_TRUE(testsupport::WriteFile(*home / prefsName, kPrefs));
    before = RegularFiles(home->path())[prefsName];
    ran = GdbRun{};
    RunUnderGdb(LateSignalCommands(held), *home, &ran);
    if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
    if (ran.errors.find("internal-error") == std::string::npos) break;
  }
  const ShownOnFailure shown{ran.said};
  ASSERT_TRUE(ran.ended) << "gdb and the program still ran after 240 s";
  ASSERT_TRUE(ran.told.held) << "the start never came to " << kPhases[kPrefsPhase].function;
  std::vector<std::string> stops = {"ShutDownKestrova"};
  if (held == HeldEnd::kInTheSave) stops.push_back("SafeSave::Commit");
  ASSERT_EQ(ran.told.stops, stops) << "the end was not held where it should be";
  ASSERT_TRUE(ran.told.exitSignal.has_value())
      << "the program ended with " << ran.told.exitCode.value_or(-1) << ", not by the late signal";
  EXPECT_EQ(*ran.told.exitSignal, SIGHUP);

  std::map<std::string, FileState> after = RegularFiles(home->path());
  const FileState prefs = after[prefsName];
  if (held == HeldEnd::kAtTheShutDown) {
    EXPECT_TRUE(prefs == before) << "the preferences were saved after all";
  } else {
    EXPECT_NE(prefs.bytes.find("<string>held start</string>"), std::string::npos) << prefs.bytes;
    EXPECT_NE(prefs.bytes.find("<key>Custom Keys</key>"), std::string::npos) << prefs.bytes;
  }
  after.erase(prefsName);
  after.erase("Kestrova Scores.plist");
  EXPECT_TRUE(after.empty()) << "left beside the player's files:\n" << Describe(after);
}

[[maybe_unused]] const bool kLateSignalRows = testsupport::RegisterRowCases<HeldEnd>(
    "StartupSignalTest", "ALateSecondSignalEndsTheProgramAtOnce",
    {{"held at the shut-down", HeldEnd::kAtTheShutDown}, {"held in the save", HeldEnd::kInTheSave}},
    ALateSecondSignalEndsTheProgramAtOnce, __FILE__, __LINE__);

}  // namespace
