// The engine's main preferences: the display choices it needs at start-up,
// stored with the audio and the application's own keys in one plist file.
#pragma once

#include "MacTypes.h"

class PlistTag;

// A plain record: the one global instance starts all zero, file name empty.
class MainPrefs {
 public:
  UInt8 fullScreen;
  UInt8 graphicsMode;
  char fileName[256];  // base name without ".plist"
  UInt8 monitorMode;

  void SetFileName(const char* text);
  // 0, or -3 when the file cannot be saved (the old file then stays whole),
  // among them a damaged file Load could not set aside.
  OSErr Save(PlistTag* root);
  // 0, or -3 when there is no file, or it cannot be opened or read (a
  // folder in its place among them), or the reader declines it (the three
  // values become 1). Only a regular file is opened: a named pipe, a socket
  // or a device is never read. Any file that is there but unused is set
  // aside as "<file>.damaged" (the first free name, as SetDamagedFileAside
  // gives it), named in one line on stderr with the system's reason where it
  // could not be read; one that cannot be set aside stays, is named in one
  // line too, and no save of this run writes over it or over what the
  // player puts in its place. So is one the process could not open for now
  // (no descriptor or memory left), never moved, and a path that could not
  // be looked at.
  OSErr Load(PlistTag* root);
  void SetDefaults(UInt8 fullScreenOn);
  PlistTag* GetOnlinePrefs(PlistTag* root);
  // "<preferences folder>/<file name>.plist".
  bool GetFilePath(char* path, UInt32 size) const;
};

extern MainPrefs gMainPrefs;
