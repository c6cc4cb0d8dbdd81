// Preferences files the property-list reader declines, as a user may meet
// them in the preferences' place. Where a file can hold values they differ
// from the defaults, so a test sees when any of them is taken: windowed,
// monitor mode 0, graphics mode off, player 1's left key on the "a" key (0)
// and the sound volume 64.
#pragma once

#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

// The values above as the entries of a root dict.
inline const char kOtherThanDefaultPrefs[] =
    "<key>Full Screen</key><false/><key>Monitor Mode</key><integer>0</integer><key>Graphics Mode</key><false/>"
    "<key>Custom Keys</key><dict><key>Player 0</key><dict><key>Key 0</key><integer>0</integer></dict></dict>"
    "<key>Audio Prefs</key><dict><key>Sound Volume</key><integer>64</integer></dict>";

struct UnreadablePrefsFile {
  std::string what;
  std::string bytes;
};

// DUVUVU_TESTS_DIR is the tests folder, for the binary file: the values
// above written by python3's plistlib in its binary format.
inline std::vector<UnreadablePrefsFile> UnreadablePrefsFiles() {
  const std::string root = "<plist version=\"1.0\">\r<dict>\r" + std::string(kOtherThanDefaultPrefs);
  return {
      {"empty", ""},
      {"a binary property list", ReadFile(std::string(DUVUVU_TESTS_DIR) + "/DO Duvuvu/Core/data/binary-prefs.plist")},
      {"an array at the root",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n\t<string>Full "
       "Screen</string>\n\t<false/>\n</array>\n</plist>\n"},
      {"cut inside a comment", root + "\r<!-- kept by hand"},
      // Both keys are cut to the 31 bytes a name holds, and those agree.
      {"two keys alike in their first 31 bytes",
       root + "<key>one byte entity with text before</key><string>a</string>"
              "<key>one byte entity with text before &amp; after</key><string>b</string>\r</dict>\r</plist>\r"},
  };
}

}  // namespace testsupport
