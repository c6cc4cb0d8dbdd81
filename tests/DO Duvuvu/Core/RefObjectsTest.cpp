/*
 * Checks the reference-counted string, URL and bundle objects, and the routines that can be looked
 * up by name. The tests release what the Create and Copy calls give them, while the string from
 * GetURLString is only read. A path goes from a string into a URL, which may stand relative to
 * another, and comes out again as text or as a FileSpec. The main bundle is worked out from the
 * executable's path, a setting of the whole process that the tests replace. What needs another
 * file system root runs in a child and reports through its output.
 */
#include "RefObjects.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "Sys.h"
#include "TestSupport.h"

namespace {

std::string Path(const URLObject* url, SInt32 size = kPathBufferSize) {
  char buffer[kPathBufferSize];
  if (!GetURLPath(url, 0, buffer, size)) return "<none>";
  return buffer;
}

TEST(RefObjects, CountsAndTypes) {
  StringObject* text = CreateString(nullptr, "abc", GetDefaultTextEncoding());
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(1u, text->refCount);
  EXPECT_EQ(kStringObjectType, text->type);
  // Retaining returns the same object with its count raised, so it needs a release of its own.
  EXPECT_EQ(text, RetainObject(text));
  EXPECT_EQ(2u, text->refCount);
  ReleaseObject(text);
  EXPECT_EQ(1u, text->refCount);
  StringObject* copy = CopyString(nullptr, text);
  // Gives back the last count held under this name. The copy must still be readable afterwards.
  ReleaseObject(text);
  EXPECT_EQ("abc", copy->text);
  ReleaseObject(copy);
  EXPECT_EQ(nullptr, CreateString(nullptr, nullptr, 0));
  EXPECT_EQ(0x500u, GetDefaultTextEncoding());
  EXPECT_EQ(10, GetMaximumSizeForEncoding(5, 0));
}

TEST(RefObjects, TextCopiesNeedRoom) {
  StringObject abc("abc");
  char c[8] = "zzzzzzz";
  // "abc" needs four bytes with its NUL. With three the call refuses and leaves the buffer as it
  // was.
  EXPECT_EQ(0, GetStringCText(&abc, c, 3, 0));
  EXPECT_STREQ("zzzzzzz", c);
  EXPECT_EQ(1, GetStringCText(&abc, c, 4, 0));
  EXPECT_STREQ("abc", c);
  EXPECT_EQ(0, GetStringCText(&abc, c, -1, 0));
  unsigned char p[256] = {9};
  // Here the fourth byte is the length in front, not a NUL at the end.
  EXPECT_EQ(0, GetStringPText(&abc, p, 3, 0));
  EXPECT_EQ(9, p[0]);
  EXPECT_EQ(1, GetStringPText(&abc, p, 4, 0));
  EXPECT_EQ(3, p[0]);
  // A one-byte length cannot tell 300, so the text is refused however large the stated size. 255
  // characters are the most that pass, and with the length byte they fill p exactly.
  StringObject wide(std::string(300, 'w').c_str());
  EXPECT_EQ(0, GetStringPText(&wide, p, 1000, 0));
  StringObject full(std::string(255, 'f').c_str());
  EXPECT_EQ(1, GetStringPText(&full, p, 1000, 0));
  EXPECT_EQ(255, p[0]);
  std::string out;
  StringFromCText(&out, "hello");
  EXPECT_EQ("hello", out);
}

TEST(RefObjects, URLsFromPaths) {
  StringObject game("/Game/");
  // The last argument says that the path is a folder.
  URLObject* url = CreateURLWithPath(nullptr, &game, 0, 1);
  ASSERT_NE(nullptr, url);
  EXPECT_EQ(kURLObjectType, url->type);
  EXPECT_EQ("file:///Game/", GetURLString(url)->text);
  EXPECT_EQ(nullptr, url->base);
  EXPECT_EQ("/Game/", Path(url));
  // Exactly its length leaves no room for the NUL: refused, never cut.
  char tight[6];
  std::memset(tight, 'x', sizeof tight);
  EXPECT_EQ(0, GetURLPath(url, 0, tight, 6));
  // Unlike GetStringCText, a refused GetURLPath does write: it leaves an empty string in the
  // buffer.
  EXPECT_EQ(0, tight[0]);
  EXPECT_EQ("/Game/", Path(url, 7));
  StringObject* copied = CopyURLPathString(url);
  EXPECT_EQ("/Game/", copied->text);
  ReleaseObject(copied);

  StringObject web("http://example.org/x");
  URLObject* remote = CreateURLWithString(nullptr, &web, nullptr);
  EXPECT_EQ("http://example.org/x", remote->string->text);
  // A URL that is not a file URL has no path to give.
  EXPECT_EQ("<none>", Path(remote));

  // Made relative to a folder's file URL, the path is the folder's path and
  // its own text, the scheme left out.
  StringObject leaf("Sounds/");
  URLObject* relative = CreateURLWithString(nullptr, &leaf, url);
  ASSERT_NE(nullptr, relative->base);
  EXPECT_EQ("file:///Game/", relative->base->text);
  EXPECT_EQ("/Game/Sounds/", Path(relative));
  ReleaseObject(relative);
  ReleaseObject(remote);
  ReleaseObject(url);

  testsupport::TempDir dir;
  ASSERT_EQ(0, mkdir((dir / "Sounds").c_str(), 0777));
  // The leaf's text is joined straight onto the folder's, so the folder needs its closing slash.
  StringObject folderText((dir.path() + "/").c_str());
  URLObject* folder = CreateURLWithPath(nullptr, &folderText, 0, 1);
  URLObject* sounds = CreateURLWithString(nullptr, &leaf, folder);
  EXPECT_EQ(dir / "Sounds/", Path(sounds));
  FileSpec spec;
  ASSERT_EQ(1, URLToFileSpec(sounds, &spec));
  // The name in the FileSpec comes without the slash that ends the folder's URL.
  EXPECT_EQ("Sounds", std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]));
  // And a URL relative to that one follows the same road.
  StringObject deeper("Effects/");
  URLObject* effects = CreateURLWithString(nullptr, &deeper, sounds);
  EXPECT_EQ(dir / "Sounds/Effects/", Path(effects));
  ReleaseObject(effects);
  ReleaseObject(sounds);
  ReleaseObject(folder);
}

TEST(RefObjects, AppendingComponentsNeedsAFolder) {
  testsupport::TempDir dir;
  ASSERT_EQ(0, mkdir((dir / "Fonts").c_str(), 0777));
  // No closing slash this time: the URL is made as a folder, and appending a component still puts
  // a slash between the two.
  StringObject folderText(dir.path().c_str());
  URLObject* folder = CreateURLWithPath(nullptr, &folderText, 0, 1);
  StringObject fonts("Fonts");
  URLObject* sub = CreateURLAppendingComponent(nullptr, folder, &fonts, 1);
  ASSERT_NE(nullptr, sub);
  // The last argument of 1 marked the component as a folder, which gives the path its closing
  // slash.
  EXPECT_EQ(dir / "Fonts/", Path(sub));
  StringObject file("file.ttf");
  URLObject* item = CreateURLAppendingComponent(nullptr, sub, &file, 0);
  EXPECT_EQ(dir / "Fonts/file.ttf", Path(item));
  // The item was made with 0, so it is a file, and nothing can be appended to it.
  EXPECT_EQ(nullptr, CreateURLAppendingComponent(nullptr, item, &file, 0));
  FileSpec spec;
  ASSERT_EQ(1, URLToFileSpec(item, &spec));
  EXPECT_EQ("file.ttf", std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]));
  // The way back: the FileSpec must lead to the same path it was taken from.
  URLObject* back = CreateURLFromFileSpec(nullptr, &spec);
  EXPECT_EQ(dir / "Fonts/file.ttf", Path(back));
  ReleaseObject(back);
  ReleaseObject(item);
  ReleaseObject(sub);
  ReleaseObject(folder);
}

// The executable lives in "Contents/MacOS/" of the bundle's folder; a bundle
// whose "Contents/" lies at the root has "/" for its folder.
TEST(RefObjects, MainBundleAndResources) {
  struct Row {
    const char* executable;
    const char* bundle;  // nullptr: no bundle is made
    const char* text;
  };
  const Row rows[] = {
      {"/opt/T/Kestrova/Contents/MacOS/Kestrova", "/opt/T/Kestrova/", "file:///opt/T/Kestrova/"},
      {"/Contents/MacOS/Kestrova", "/", "file:///"},
      {"/MacOS/Kestrova", nullptr, nullptr},
      {"/x/y", nullptr, nullptr},
  };
  // The path belongs to the whole process, so it is kept here and put back after the rows.
  std::string saved = ExecutablePath();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.executable);
    SetExecutablePathForTesting(row.executable);
    EXPECT_STREQ(row.executable, GetAppExePath());
    BundleObject* bundle = CFBundleGetMainBundle();
    if (!row.bundle) {
      EXPECT_EQ(nullptr, bundle);
      continue;
    }
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(kBundleObjectType, bundle->type);
    URLObject* url = CopyBundleURL(bundle);
    EXPECT_EQ(row.text, GetURLString(url)->text);
    EXPECT_EQ(row.bundle, Path(url));
    URLObject* resources = CFBundleCopyResourcesDirectoryURL(bundle);
    // The URL's own text is only the part below the bundle; the full path appears once it is
    // joined with the bundle's folder.
    EXPECT_EQ("Contents/Resources/", resources->string->text);
    EXPECT_EQ(std::string(row.bundle) + "Contents/Resources/", Path(resources));
    ReleaseObject(resources);
    ReleaseObject(url);
    ReleaseObject(bundle);
  }
  SetExecutablePathForTesting(saved);
}

// Runs body in a child whose file system root is the folder, as a bundle
// installed at "/" sees it: root may change its root, anyone else in a user
// namespace of their own. Empty when the system allows neither.
std::optional<testsupport::ChildResult> RunWithRootAt(const std::string& folder, const std::function<void()>& body) {
  testsupport::ChildResult child = testsupport::RunInChild([&] {
    // The plain chroot comes first and is enough for root. Only when it fails does the child enter
    // a user namespace, where it may try again.
    if (chroot(folder.c_str()) != 0 && (unshare(CLONE_NEWUSER) != 0 || chroot(folder.c_str()) != 0)) {
      std::printf("no chroot\n");
      // _exit does not flush stdio, so without this the line could be lost and the parent would
      // take the child for one that ran body.
      std::fflush(nullptr);
      _exit(0);
    }
    // chroot leaves the working directory where it was, outside the new root, until this moves it.
    if (chdir("/") != 0) _exit(2);
    body();
    // Nothing of /proc here for the leak check at exit.
    std::fflush(nullptr);
    _exit(0);
  });
  // This has to match the line printed above to the letter, as the exit status is 0 in both cases.
  if (child.stdoutText == "no chroot\n") return std::nullopt;
  return child;
}

// Its frameworks folder is "/Contents/MacOS/", and the display start-up binds
// its routines through it: refused, the program ended at every start.
TEST(RefObjects, ABundleAtTheRootLoadsItsFrameworks) {
  testsupport::TempDir root;
  // Only the two folders are made. The framework itself does not exist on disk, and loading it
  // must succeed all the same.
  ASSERT_EQ(0, mkdir((root / "Contents").c_str(), 0777));
  ASSERT_EQ(0, mkdir((root / "Contents/MacOS").c_str(), 0777));
  const std::optional<testsupport::ChildResult> child = RunWithRootAt(root.path(), [] {
    SetExecutablePathForTesting("/Contents/MacOS/Kestrova");
    StringObject name("ApplicationServices.framework");
    BundleObject* framework = nullptr;
    // 0 means the framework was loaded. The results are printed because the child's variables
    // never reach the parent.
    std::printf("load=%d\n", static_cast<int>(LoadFrameworkBundle(&name, &framework)));
    URLObject* url = CopyBundleURL(framework);
    std::printf("path=%s\n", Path(url).c_str());
    ReleaseObject(url);
    ReleaseObject(framework);
  });
  if (!child) GTEST_SKIP() << "no root of its own can be given to a child here";
  EXPECT_TRUE(child->exited) << child->stderrText;
  EXPECT_EQ(child->exitStatus, 0) << child->stderrText;
  EXPECT_EQ(child->stdoutText, "load=0\npath=/Contents/MacOS/ApplicationServices.framework\n") << child->stderrText;
}

TEST(RefObjects, LookupByWholeName) {
  StringObject exact("AudioDeviceGetProperty");
  // Begins with the whole of the name before it, so a lookup that compared only a prefix would
  // find it.
  StringObject longer("AudioDeviceGetPropertyX");
  StringObject display("CGDisplayCapture");
  EXPECT_EQ(reinterpret_cast<ProcPtr>(&AudioDeviceGetProperty), LookupFunctionByName(nullptr, &exact));
  EXPECT_EQ(nullptr, LookupFunctionByName(nullptr, &longer));
  EXPECT_EQ(nullptr, LookupFunctionByName(nullptr, &display));

  double rate = 0;
  // The rate is a double, so 8 bytes are asked for. With 4 the call answers "!siz" and must leave
  // rate alone, which the 1 set beforehand shows.
  UInt32 size = 8;
  EXPECT_EQ(noErr, AudioDeviceGetProperty(0, 0, 0, FOUR_CHAR_CODE("nsrt"), &size, &rate));
  EXPECT_EQ(44100.0, rate);
  rate = 1;
  size = 4;
  EXPECT_EQ(static_cast<OSStatus>(FOUR_CHAR_CODE("!siz")),
            AudioDeviceGetProperty(0, 0, 0, FOUR_CHAR_CODE("nsrt"), &size, &rate));
  EXPECT_EQ(1.0, rate);
  EXPECT_EQ(static_cast<OSStatus>(FOUR_CHAR_CODE("who?")),
            AudioDeviceGetProperty(0, 0, 0, FOUR_CHAR_CODE("abcd"), &size, &rate));
  UInt32 device = 9;
  size = 4;
  EXPECT_EQ(noErr, AudioHardwareGetProperty(FOUR_CHAR_CODE("dOut"), &size, &device));
  EXPECT_EQ(0u, device);
  EXPECT_EQ(noErr, AudioDeviceSetProperty(0, nullptr, 0, 0, FOUR_CHAR_CODE("nsrt"), 8, &rate));
  EXPECT_EQ(static_cast<OSStatus>(FOUR_CHAR_CODE("!siz")),
            AudioDeviceSetProperty(0, nullptr, 0, 0, FOUR_CHAR_CODE("nsrt"), 4, &rate));
}

TEST(RefObjects, MouseAssociationIsOnlyRecorded) {
  StringObject name("CGAssociateMouseAndMouseCursorPosition");
  // The lookup gives an untyped routine pointer, which has to be cast to the routine's true
  // signature before the call.
  auto associate = reinterpret_cast<SInt32 (*)(SInt32)>(LookupFunctionByName(nullptr, &name));
  ASSERT_NE(nullptr, associate);
  // The counter runs on through the whole process, so the test compares against its value from
  // before the two calls.
  int calls = PointerAssociationCallsForTesting();
  associate(0);
  EXPECT_FALSE(IsPointerAssociated());
  associate(1);
  EXPECT_TRUE(IsPointerAssociated());
  EXPECT_EQ(calls + 2, PointerAssociationCallsForTesting());
}

}  // namespace
