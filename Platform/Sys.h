// The seam between the engine and the operating system. Platform/ alone
// includes SDL2 and owns message boxes, the process (exit, environment,
// executable path, thread id, the limit of open files), the clocks, the
// pointer, the window and input back ends, the GL context and the external
// opener (fork/exec).
// Two layers call the system directly, on purpose:
// - Core's file layer (FileSpec, FileClass, FileManager, SafeSave,
//   SafeSaveStream) uses POSIX stat, mkdir, chdir/getcwd, opendir/readdir,
//   open/fsync/rename. Those routines are themselves the engine's file
//   records; a second wrapper here would only repeat them. Elsewhere files
//   go through that layer or the C library's stdio.
// - Audio (the engine's channels and the game's Kestrova/GameSound.cpp) calls
//   OpenAL and libvorbisfile, and Graphics calls OpenGL, libpng and FreeType:
//   portable libraries with no OS-specific code behind them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Message boxes --------------------------------------------------------------

// A sink receives every message box. The default one copies the box to stderr
// and, when SDL video is up and DUVUVU_MESSAGE_BOX is not "stderr", shows it.
using MessageBoxSink = void (*)(const char* caption, const char* text, void* context);

void ShowMessageBox(const char* caption, const char* text);
// Installs a sink (nil restores the default); returns the previous one.
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink, void* context);
void DefaultMessageBoxSink(const char* caption, const char* text, void* context);
// The window a box is shown over (an SDL_Window*, nil for none).
void SetMessageBoxOwnerWindow(void* window);
// Asks with OK (Return) and Cancel (Escape); true for OK. The question goes
// through the current sink like any box; the default one shows it when it may
// and answers OK when it cannot ask, so start-up never waits on a missing box.
bool ShowQuestionBox(const char* caption, const char* text);
// What a question answers while a test's sink is installed (OK by default).
void SetQuestionAnswerForTesting(bool ok);

// Process ---------------------------------------------------------------------

// Flushes stdout and stderr only: another stream may be held for good by a
// writer blocked in it (a sound backend's file whose reader stopped reading).
void FlushStandardStreams();
// Flushes the standard streams and leaves through exit(), so atexit handlers
// run (exit flushes the other streams after them).
[[noreturn]] void ExitProcess(int status);
// Leaves at once with the status ExitProcess was given (1 when the process
// was not ending through it): the standard streams flushed, no atexit
// handler or destructor run. For an exit held up by something that may never
// let go.
[[noreturn]] void AbandonExit();
// Whether ExitProcess has been called: the process is on its way out.
bool IsProcessEnding();
// BEL on stderr when it is a terminal.
void Beep();
int BeepCount();
std::optional<std::string> GetEnvironment(const char* name);
// The running executable's full path, read once.
const std::string& ExecutablePath();
void SetExecutablePathForTesting(const std::string& path);
uint32_t CurrentThreadId();
// How many more files the process may open, counted up to `needed`; where
// fewer are free, the soft limit of open files is first raised toward the
// hard one to make room for them.
int MakeRoomForOpenFiles(int needed);
// The left mouse button anywhere on the desktop; 0 while video is down.
bool IsLeftMouseButtonDown();
// SIGTERM, SIGINT and SIGHUP ask for the normal shut-down: the first only
// records the signal for the loop to see, and any that come within a second
// of it are the same request. One that comes later ends the process at once,
// as the signal does by default; while a file is being written, once the last
// write ends. Half a second after the first, and each quarter second after,
// the display's connections are cut (DisplayLoss.h): a loop or a start held
// in a wait on a display that does not answer then ends as for a lost
// display, saved where the preferences were read. Called on the main
// thread, which those rounds interrupt.
void CatchShutdownSignals();
// The signal that asked for the shut-down; 0 while none has.
int ShutdownSignal();
// Around the writing of a file, from its first byte until it is whole in its
// place or gone: no shutdown signal ends the process in between. Nest.
void BeginFileWrite();
void EndFileWrite();
// What to save when the display connection or our window is lost and no
// normal shut-down can follow: a file operation only, no X or GL call. The
// program then ends with status 0. Nil saves nothing.
void SetDisplayLostSave(void (*save)());
// Runs what SetDisplayLostSave named the first time an end asks, and never
// again: the loop's own shut-down and a lost display's end share it, so an
// end that loses the display after the loop saved saves nothing more.
void RunEndingSave();
// After the ending save: once a shutdown signal's grace has cut the display's
// connections, no normal shut-down can follow, and this ends the program as
// a lost display does. Nothing otherwise.
void EndIfDisplaysCut();

// Clocks ----------------------------------------------------------------------

// What a test puts in place of the system's clocks.
struct ClockSource {
  uint64_t (*monotonicNanoseconds)(void* context);
  int64_t (*wallSeconds)(void* context);       // seconds since 1970, UTC
  int32_t (*localOffsetSeconds)(void* context);  // local time minus UTC
  void (*sleepMilliseconds)(void* context, uint32_t ms);
  void* context;
};

uint64_t MonotonicNanoseconds();
uint32_t MonotonicMilliseconds();
int64_t WallClockSeconds();
int32_t LocalTimeOffsetSeconds();
void SleepMilliseconds(uint32_t ms);
// Gives the rest of the time slice to other processes. Nothing under a
// test's clock source: its steps wait on no real time, and on a busy machine
// each yield can cost a whole slice.
void YieldTimeSlice();
// Nil restores the system's clocks.
void SetClockSource(const ClockSource* source);

// Pointer ---------------------------------------------------------------------

// Records whether the pointer moves with the mouse (1) or is held in place
// (0). Only recorded: nothing confines or grabs the pointer.
void SetPointerAssociated(bool associated);
bool IsPointerAssociated();
int PointerAssociationCallsForTesting();
