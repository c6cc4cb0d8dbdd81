/*
 * Registers the game's set-up and tear-down pairs with the start-up list, then brings the program
 * up in phases and takes it down again. RegisterGameStartup only records entries; StartKestrova
 * runs after the list and opens devices, folders, preferences, sound, display and assets in that
 * order. Its phases end in EndStartupPhase, which turns into ShutDownKestrova when a shutdown
 * signal is pending. The gPrefsRead flag links the two paths, since it decides whether that ending
 * may save.
 */
#include "GameStartup.h"

#include <cstdlib>

#include "AppCallbacks.h"
#include "AppEvents.h"
#include "AppGlobals.h"
#include "Bundle.h"
#include "Clocks.h"
#include "FileClass.h"
#include "FileSpec.h"
#include "FixedResults.h"
#include "GLFrame.h"
#include "GameAssets.h"
#include "GameGlobals.h"
#include "GamePrefs.h"
#include "GammaFades.h"
#include "InputDevices.h"
#include "InterfaceFrames.h"
#include "KVButton.h"
#include "MainLoop.h"
#include "MainPrefs.h"
#include "MainWindow.h"
#include "PortDrawing.h"
#include "PortText.h"
#include "Ports.h"
#include "Screens/GameScreens.h"
#include "Screens/KeyPanel.h"
#include "ShellServices.h"
#include "SourcePool.h"
#include "Startup.h"
#include "StartupPhases.h"
#include "Strings.h"
#include "Sys.h"
#include "SystemUI.h"
#include "EventPoll.h"

namespace {

void InitGlobalsEntry() { InitGameGlobals(kGameGlobalsConstruct); }
void ExitGlobalsEntry() { InitGameGlobals(kGameGlobalsDestroy); }
void InitButtonEntry() {
  FullScreenButton.Construct();
  FullScreenButtonAlpha = 0;
}
// The title texture is deleted first, while the button still holds it, and only if the button was
// built.
void ExitButtonEntry() {
  if (FullScreenButton.IsBuilt()) DeleteGLImageTexture(&FullScreenButton->titleImage);
  FullScreenButton.Destroy();
}
void InitScreensEntry() { InitGameScreens(1); }
void ExitScreensEntry() { InitGameScreens(0); }
void InitKeyPanelEntry() { InitKeyPanel(1); }
void ExitKeyPanelEntry() { InitKeyPanel(0); }
void InitLoopEntry() {
  QuitRequested = 0;
  NextStepTime = 0;
  AnimationPhase = 0;
  PauseLatch = 0;
  // The timer starts as a blank task; StartKestrova installs it later and ExitLoopEntry stops it.
  AudioTimer = TimerTask{};
}
void ExitLoopEntry() {
  StopTimerTask(&AudioTimer);
  CloseGameTrace();
}

// Set once LoadGamePrefs has read the player's file: a save before that
// would write the defaults over it.
bool gPrefsRead = false;

// Returns only when no signal is pending, because ShutDownKestrova ends the process, so callers
// need no test of their own.
void EndAtShutdownSignal() {
  if (ShutdownSignal() != 0) ShutDownKestrova();
}

}  // namespace

void RegisterGameStartup() {
  AddStartupEntry({"game loop", InitLoopEntry, ExitLoopEntry});
  AddStartupEntry({"game globals", InitGlobalsEntry, ExitGlobalsEntry});
  AddStartupEntry({"game frame sets", InitGameFrameSets, ExitGameFrameSets});
  AddStartupEntry({"game sounds", InitGameSounds, ExitGameSounds});
  AddStartupEntry({"game images", InitGameImages, ExitGameImages});
  // There is no set-up function because StartKestrova loads these images later, through
  // LoadInterfaceFrames.
  AddStartupEntry({"interface frames", nullptr, ExitInterfaceFrames});
  AddStartupEntry({"full-screen button", InitButtonEntry, ExitButtonEntry});
  AddStartupEntry({"game screens", InitScreensEntry, ExitScreensEntry});
  AddStartupEntry({"game prefs", InitGamePrefsGlobals, nullptr});
  AddStartupEntry({"key panel", InitKeyPanelEntry, ExitKeyPanelEntry});
}

// The phase is marked before the signal is tested, so a finished phase is on record even when the
// program ends here.
void EndStartupPhase(const char* name) {
  MarkStartupPhase(name);
  EndAtShutdownSignal();
}

void StartKestrova() {
  InitDefaultDirectory();
  InitFontLibrary();
  InitPerformanceClock();
  InitDirectInputMouse();
  InitDirectInputKeyboard();
  InitStartupServices();
  EndStartupPhase("devices");

  CToPStr("Kestrova", ApplicationName);
  ApplicationCreator = FOUR_CHAR_CODE("KSTV");
  // The text is made from ApplicationCreator, so the code must be assigned first.
  CodeToPStr(ApplicationCreatorText, ApplicationCreator);

  gMainPrefs.SetFileName("Kestrova Preferences");
  gScores->SetFileName("Kestrova Scores");
  gScores->SetSize(15, 2);

  AppCallbacks.menuSetup = SetupEditMenu;
  AppCallbacks.menuUpdate = UpdateGameMenus;
  AppCallbacks.handleEvent = HandleAppEvent;
  AppCallbacks.about = HandleAboutCommand;
  EngineSettings[kSettingGameOwnsScreen] = 1;
  EngineSettings[kSettingDepth] = 16;
  EngineSettings[kSettingSecondDepth] = 16;
  EngineSettings[kSettingThirdDepth] = 16;

  CalibrateClock();
  EndStartupPhase("clock calibration");
  BindSystemUIFunctions();
  StartURLService();
  InitApplicationFolders();
  OpenEngineNib();
  EndStartupPhase("folders");
  GetApplicationVersion(&gApplicationVersion, gApplicationVersionLong, 0);
  // Works from the gApplicationVersion that the call above fills in, so the two must stay in this
  // order.
  VersionToString(gApplicationVersion, gApplicationVersionShort, 0);
  InitEngineGraphics();
  EndStartupPhase("engine graphics");
  ApplySeedFromEnvironment();
  OpenGameTrace();

  LoadGamePrefs();
  gPrefsRead = true;
  // Only once they are loaded: saving the defaults would lose the file.
  SetDisplayLostSave(SaveGamePrefs);
  LoadScoresFile();
  EndStartupPhase("prefs and scores");
  InstallTimerTask(&AudioTimer, AudioTimerTask, 30, 0);

  StartOpenAL();
  // The open stops waiting for the sound device at a shutdown signal; the
  // start ends then, before any box about the sound is shown.
  EndAtShutdownSignal();
  if (CreateSourcePool() == 0) ShowOpenALRequired();
  EndStartupPhase("OpenAL");

  ClearDisplaysReady();
  StartDisplaySystem();
  EndStartupPhase("display system");
  EnableVSync();
  ApplyGammaTable(GetOrigGammaTable(), 0);
  EndStartupPhase("vsync and gamma");

  // The three loads are separate phases, so a shutdown signal is noticed between them and not just
  // after the last.
  LoadGameResources();
  EndStartupPhase("game resources");
  LoadInterfaceFrames();
  EndStartupPhase("interface frames");
  LoadGameAssets();
  EndStartupPhase("game assets");
  // The sound field is the whole screen, including the 32-pixel strip that SetupGame later takes
  // off the play field.
  SetSoundFieldRect(&ScreenRect);
}

// Also the way out of a start cut short by a signal, so that case ends with status 0 as well.
void ShutDownKestrova() {
  // Shared with a lost display's end: a display lost in what follows (or cut
  // by a shutdown signal's grace) saves nothing more.
  if (gPrefsRead) RunEndingSave();
  EndIfDisplaysCut();
  CloseDisplays();
  ShutdownApplication(0);
  // ShutdownApplication(0) ends the process; this is never reached.
  std::exit(0);
}
