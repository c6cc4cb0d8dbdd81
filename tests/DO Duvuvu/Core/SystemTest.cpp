/*
 * Checks byte moves, process serials, program exit, beeps, the pending request slot and the Apple
 * event idle callback. Several output variables start with values no right answer would leave,
 * such as 7 or 9, so a call that writes nothing is caught. The exit test runs in a child process
 * because the call under test ends its process. Beeps and the pending request outlive a single
 * call, so those tests compare with an earlier count or empty the slot again.
 */
#include "System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Memory.h"
#include "TestSupport.h"

namespace {

TEST(ByteMovesTest, MoveAndZeroIgnoreCountsBelowOne) {
  char buffer[8] = "abcdefg";
  // The first argument is the source: bytes 0 to 3 land on 2 to 5. A plain forward byte loop would
  // reread bytes it had just written and give "abababg".
  MoveBytes(buffer, buffer + 2, 4);  // overlapping
  EXPECT_STREQ(buffer, "ababcdg");
  MoveBytes(buffer + 4, buffer, 0);
  MoveBytes(buffer + 4, buffer, -5);
  EXPECT_STREQ(buffer, "ababcdg");

  ZeroBytes(77, buffer + 1, 2);
  // Compares all 8 bytes, since a string comparison would stop at the first cleared byte.
  EXPECT_EQ(0, std::memcmp(buffer, "a\0\0bcdg", 8));
  ZeroBytes(0, buffer, -1);
  EXPECT_EQ(buffer[0], 'a');
}

TEST(ByteMovesTest, SwapAlternateBytes) {
  struct Case {
    const char* before;
    SInt32 length;
    const char* after;
  };
  // An odd index swaps with its mirror from the far end until the two cross. Length 10 swaps 1<->8
  // and 3<->6; the next pair, 5 and 4, has crossed and stays.
  const Case cases[] = {
      {"abcdefgh", 8, "agcedfbh"},  // 1<->6, 3<->4
      {"abcdefg", 7, "aecdbfg"},    // rounded down to 6: 1<->4
      {"abcd", 4, "acbd"},          // 1<->2
      {"ab", 2, "ab"},              // not above 2: unchanged
      {"abcdefghij", 10, "aicgefdhbj"},
  };
  for (const Case& c : cases) {
    std::string text = c.before;
    SwapAlternateBytes(text.data(), c.length);
    EXPECT_EQ(text, c.after) << c.before;
  }

  // Length 0 takes the block's recorded size.
  Ptr block = NewPtrBlock(6);
  std::memcpy(block, "uvwxyz", 6);
  SwapAlternateBytes(block, 0);
  EXPECT_EQ(0, std::memcmp(block, "uywxvz", 6));
  DisposePtrBlock(block);
}

TEST(ProcessSerialTest, CurrentAndFrontAreTheSameProcess) {
  ProcessSerialNumber current{7, 7}, front{9, 9};
  EXPECT_EQ(GetCurrentProcessSerial(&current), 0);
  EXPECT_EQ(GetFrontProcessSerial(&front), 0);
  EXPECT_EQ(current.high, 0u);
  Boolean same = 9;
  EXPECT_EQ(SameProcessSerial(&current, &front, &same), 0);
  EXPECT_EQ(same, 1);

  const ProcessSerialNumber one{1, 5};
  EXPECT_EQ(SameProcessSerial(&one, &one, &same), 0);
  EXPECT_EQ(same, 0);  // equal, but not with high words 0
  const ProcessSerialNumber other{0, 6}, five{0, 5};
  // Both high words are 0 here, so the low words, 6 and 5, decide.
  SameProcessSerial(&other, &five, &same);
  EXPECT_EQ(same, 0);
}

TEST(ProcessTest, ExitProgramEndsWithStatusZeroAndRunsExitHandlers) {
  testsupport::ChildResult result = testsupport::RunInChild([] {
    // The text appears only if the program ends through the normal exit path; an immediate end
    // such as _Exit would skip the handler.
    std::atexit([] { std::fputs("handler ran\n", stderr); });
    ExitProgram();
  });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.stderrText.find("handler ran"), std::string::npos);
}

TEST(ProcessTest, BeepAndDebugText) {
  int before = BeepCount();
  SystemBeep();
  EXPECT_EQ(BeepCount(), before + 1);
  // A text longer than a length-prefixed string is cut to one (the sanitizer
  // sees more).
  const std::string longText(300, 'd');
  DebugText(longText.c_str());
  // There is no debugger to show it: nothing is written.
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  DebugText("nothing to see");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(PendingRequestTest, KeepsTheFirstPostAndGivesItOnce) {
  UInt32 number = 0, second = 0;
  Str31 text = {};
  // The slot must start empty, so no earlier test in the same process may leave a request behind.
  // The last take below keeps that true for a repeat.
  EXPECT_EQ(TakePendingRequest(&number, text, &second), 0);

  const Str31 empty = {0};
  PostPendingRequest(1, empty, 2);  // an empty text leaves the slot empty
  EXPECT_EQ(TakePendingRequest(&number, text, &second), 0);

  const Str31 first = {5, 'f', 'i', 'r', 's', 't'};
  const Str31 later = {5, 'l', 'a', 't', 'e', 'r'};
  PostPendingRequest(10, first, 20);
  PostPendingRequest(30, later, 40);
  EXPECT_EQ(TakePendingRequest(&number, text, &second), 1);
  EXPECT_EQ(number, 10u);
  EXPECT_EQ(second, 20u);
  // Six bytes: the length byte and five characters.
  EXPECT_EQ(0, std::memcmp(text, first, 6));
  EXPECT_EQ(TakePendingRequest(&number, text, &second), 0);

  // Once emptied the slot takes a new request.
  PostPendingRequest(30, later, 40);
  EXPECT_EQ(TakePendingRequest(&number, text, &second), 1);
  EXPECT_EQ(number, 30u);
}

TEST(AppleEventIdleTest, NullEventsSleepZero) {
  struct ClassicEvent {
    UInt16 what;
    UInt32 message;
  };
  UInt32 sleep = 60;
  ClassicEvent keyDown{3, 0};
  // An event whose what is 3 leaves the sleep time at 60; only the one with 0 below clears it.
  EXPECT_EQ(AppleEventIdleCallback(&keyDown, &sleep, nullptr), 0);
  EXPECT_EQ(sleep, 60u);
  ClassicEvent null{0, 0};
  EXPECT_EQ(AppleEventIdleCallback(&null, &sleep, nullptr), 0);
  EXPECT_EQ(sleep, 0u);
}

}  // namespace
