// The preferences file from an untrusted text, through the game's own load:
// the engine's display keys, the audio dictionary, the window size and the
// custom keys. What it takes must survive a save and a second load, and every
// key must be one a keyboard gives: a key the file names validly keeps that
// code, a key it does not mention keeps its own default, and a key that falls
// back holds one of the ten defaults that no other action holds. A text the
// property-list reader declines gives the defaults and is kept aside whole.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "AudioPrefs.h"
#include "AudioPrefsHooks.h"
#include "Bundle.h"
#include "FuzzPrefsFolder.h"
#include "GameGlobals.h"
#include "GamePrefs.h"
#include "KeyTables.h"
#include "MainPrefs.h"
#include "PlistTag.h"
#include "Screens/KeyPanel.h"
#include "TextBuffer.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const char* made = MakeFuzzPrefsFolder();
    // No output device (a wave driver with no file): the device query then
    // answers at once instead of waiting on a sound source each run.
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", "/dev/null", 1);
    setenv("ALSOFT_LOGLEVEL", "0", 1);
    gMainPrefs.SetFileName("Kestrova Preferences");
    SetAudioPrefsHooks(WriteAudioPrefs, ReadAudioPrefs);
    return std::string(made);
  }();
  return folder;
}

void WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

// What the file says for an action: nothing (no integer for it), a code a
// keyboard gives, or a value that is no such code. A valid value is one
// decimal number, blanks around it allowed, that fits a signed or unsigned
// byte.
enum class Named { kNothing, kValid, kInvalid };

Named FileNames(PlistTag* prefs, int player, int key, UInt8* code) {
  PlistTag* keys = PlistTag::FindTag(prefs, "dict", "Custom Keys", 0);
  const std::string playerName = "Player " + std::to_string(player);
  PlistTag* dict = keys ? PlistTag::FindTag(keys, "dict", playerName.c_str(), 0) : nullptr;
  const std::string keyName = "Key " + std::to_string(key);
  PlistTag* tag = dict ? PlistTag::FindTag(dict, "integer", keyName.c_str(), 0) : nullptr;
  if (!tag) return Named::kNothing;
  const std::string text(reinterpret_cast<const char*>(tag->value + 1), tag->value[0]);
  const size_t first = text.find_first_not_of(" \t\r\n");
  const size_t last = text.find_last_not_of(" \t\r\n");
  if (first == std::string::npos) return Named::kInvalid;
  std::string number = text.substr(first, last - first + 1);
  bool negative = false;
  if (number[0] == '+' || number[0] == '-') {
    negative = number[0] == '-';
    number.erase(0, 1);
  }
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return Named::kInvalid;
  number.erase(0, std::min(number.find_first_not_of('0'), number.size() - 1));
  if (number.size() > 3) return Named::kInvalid;
  const int value = (negative ? -1 : 1) * std::atoi(number.c_str());
  if (value < -128 || value > 255) return Named::kInvalid;
  *code = static_cast<UInt8>(value & 0xFF);
  return KeyCodeToKeyBit(*code) == kNoKeyCode ? Named::kInvalid : Named::kValid;
}

bool IsADefault(UInt8 code) {
  for (int a = 0; a < 10; ++a)
    if (DefaultKeyCode(a / 5, a % 5) == code) return true;
  return false;
}

struct Taken {
  UInt8 keys[2][5];
  WindowSizePair window;
  UInt8 firstPlay;
  SInt8 adScreen;
  bool operator==(const Taken& other) const {
    return std::memcmp(keys, other.keys, sizeof keys) == 0 && window.width == other.window.width &&
           window.height == other.window.height && firstPlay == other.firstPlay && adScreen == other.adScreen;
  }
};

Taken Current() {
  Taken taken;
  std::memcpy(taken.keys, KeyBindings, sizeof taken.keys);
  taken.window = gWindowSizes[1];
  taken.firstPlay = FirstPlay;
  taken.adScreen = AdScreen;
  return taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::string path = Folder() + "/Kestrova Preferences.plist";
  WriteWhole(path, data, size);
  InitGamePrefsGlobals();
  SetDefaultKeys();
  gWindowSizes[1] = WindowSizePair{640, 480};
  LoadGamePrefs();

  const WindowSizePair window = gWindowSizes[1];
  if (!(window.width == 640 && window.height == 480) && !(window.width == 1024 && window.height == 768))
    std::abort();
  TextBuffer buffer;
  buffer.SetData(data, static_cast<SInt32>(size));
  PlistTag prefs;
  // A text the reader declines reads as no file, every key its default, and
  // is kept aside whole; none other is.
  const std::string aside = path + ".damaged";
  if (PlistTag::ReadBuffer(&prefs, &buffer) != 0) {
    PlistTag::DeleteChildren(&prefs);
    FILE* kept = std::fopen(aside.c_str(), "rb");
    if (!kept) std::abort();
    std::string bytes(size + 1, '\0');
    const size_t read = std::fread(bytes.data(), 1, bytes.size(), kept);
    std::fclose(kept);
    if (read != size || (size && std::memcmp(bytes.data(), data, size) != 0)) std::abort();
    std::filesystem::remove(aside);
  } else if (std::filesystem::exists(aside)) {
    std::abort();
  }
  const UInt8* const binding = &KeyBindings[0][0];
  for (int a = 0; a < 10; ++a) {
    const UInt8 code = binding[a];
    if (KeyCodeToKeyBit(code) == kNoKeyCode) std::abort();
    UInt8 named = 0;
    switch (FileNames(&prefs, a / 5, a % 5, &named)) {
      case Named::kValid:
        if (code != named) std::abort();
        break;
      case Named::kNothing:
        if (code != DefaultKeyCode(a / 5, a % 5)) std::abort();
        break;
      case Named::kInvalid:
        if (!IsADefault(code)) std::abort();
        for (int other = 0; other < 10; ++other)
          if (other != a && binding[other] == code) std::abort();
        break;
    }
  }

  const Taken loaded = Current();
  SaveGamePrefs();
  InitGamePrefsGlobals();
  SetDefaultKeys();
  gWindowSizes[1] = WindowSizePair{640, 480};
  LoadGamePrefs();
  if (!(Current() == loaded)) std::abort();
  return 0;
}
