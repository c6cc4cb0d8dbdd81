// The game's options, its preferences file and its scores file.
#pragma once

#include "Bundle.h"
#include "MacTypes.h"

// The window comes in these sizes only, smallest first.
inline constexpr WindowSizePair kWindowSizes[] = {{640, 480}, {1024, 768}};

extern UInt8 SparksOn;
extern UInt8 FirstPlay;
extern SInt8 AdScreen;
extern Str31 LastPlayerName[2];
extern Str255 LastCommand;

// The options' start values; a start-up entry (nothing to take down).
void InitGamePrefsGlobals();

void LoadGamePrefs();
void SaveGamePrefs();
// Makes a blank file first where nothing is there, and repairs a damaged
// one, or one that is there but cannot be opened or read, a named pipe, a
// socket or a device among them, which are never read (kept beside it under
// the first free name of "<file>.damaged", "<file>.damaged 2", ..., named in
// one line on stderr, with the system's reason where it could not be read;
// one that cannot be kept aside stays as it is, named in one line too, the
// table in memory is blank, and no save of this run writes over it or over
// what the player puts in its place). A file the process could not open for
// now (no descriptor or memory left) is held so too, never moved, and so is
// a path that could not be looked at. Scores outside 0 ... 2^31 - 1
// read as 0, and the rows are ordered by score, highest first (rows of one
// score keep their order). Fatal when no blank file can be made and read
// where there was none; the message names the file and the system's reason.
void LoadScoresFile();
// 0, or -36 with one alert when the file could not be written (the old file
// then stays whole and the table in memory is left as it was).
OSErr SaveScoresFile();
OSErr WriteBlankScoresFile();
// The name, cut to 31 bytes, into the row the player's result took; the file
// is written and read back (not read back when the write failed).
void RecordPlayerName(SInt8 player, const char* name);
