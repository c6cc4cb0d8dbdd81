#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FileClass.h"
#include "Memory.h"
#include "PlistTag.h"
#include "PlistText.h"
#include "PlistTrees.h"
#include "ResultCodes.h"
#include "Strings.h"
#include "TestSupport.h"
#include "TextBuffer.h"

namespace {

const std::string kDataDir = std::string(DUVUVU_TESTS_DIR) + "/DO Duvuvu/Core/data/";

std::string Text(ConstStringPtr s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// One line per node: depth, type, name, value and data text.
void Dump(const PlistTag* tag, int depth, std::string* out) {
  *out += std::to_string(depth) + " " + Text(tag->type) + " [" + Text(tag->name) + "] = [" + Text(tag->value) + "]";
  if (tag->data) *out += " data " + std::string(tag->data, static_cast<size_t>(GetPtrBlockSize(tag->data)));
  *out += "\n";
  for (UInt32 i = 0; i < tag->child.count; ++i) Dump(tag->child.data[i], depth + 1, out);
}

std::string Dump(const PlistTag& root) {
  std::string out;
  Dump(&root, 0, &out);
  return out;
}

std::string Write(PlistTag* root) {
  TextBuffer buffer;
  PlistTag::WriteBuffer(root, &buffer);
  return std::string(reinterpret_cast<const char*>(buffer.GetDataPtr()), buffer.GetLength());
}

SInt32 Read(PlistTag* root, const std::string& text) {
  TextBuffer buffer;
  buffer.SetData(text.data(), static_cast<SInt32>(text.size()));
  return PlistTag::ReadBuffer(root, &buffer);
}

// Saved and read again, the tree is the same: no value is lost.
void ExpectSavesAndReadsAgain(PlistTag* root) {
  PlistTag again;
  ASSERT_EQ(Read(&again, Write(root)), 0);
  EXPECT_EQ(Dump(again), Dump(*root));
}

// The body, read inside a root dict over a stale entry, answers result and
// gives tree below the root's line; a tree it reads whole also saves whole.
void ExpectBodyReads(const std::string& body, SInt32 result, const std::string& tree) {
  PlistTag root;
  PlistTag::NewTag(&root, "string", "stale", "");
  EXPECT_EQ(Read(&root, "<dict>" + body + "</dict>"), result);
  EXPECT_EQ(Dump(root), "0 dict [] = []\n" + tree);
  if (result == 0) ExpectSavesAndReadsAgain(&root);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

void BuildExample(PlistTag* root) {
  PlistTag::NewTag(root, "integer", "Monitor Mode", "1");
  PlistTag::NewTag(root, "boolean", "Full Screen", "true/");
  PlistTag* scores = PlistTag::NewTag(root, "array", "Scores", "");
  PlistTag* row = PlistTag::NewTag(scores, "dict", "", "");
  PlistTag::NewTag(row, "string", "Name", "Ann");
  PlistTag::NewTag(row, "integer", "Score", "1200");
  PlistTag::SetData(root, "Icon", "\x01\x02\x03", 3, 0);
}

// data/example.plist holds the expected 17 lines, CR-separated.
TEST(PlistFormatTest, WritesTheGoldenExampleAndReadsItBack) {
  PlistTag root;
  BuildExample(&root);
  const std::string golden = testsupport::ReadFile(kDataDir + "example.plist");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(Write(&root), golden);

  PlistTag again;
  ASSERT_EQ(Read(&again, golden), 0);
  EXPECT_EQ(Dump(again), Dump(root));
  EXPECT_EQ(Write(&again), golden);

  // Another writer's framing and line ends read into the same tree.
  const std::string framed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<plist version=\"1.0\">\r\n" +
                             ReplaceAll(golden, "\r", "\r\n") + "\r\n</plist>\r\n";
  PlistTag wrapped;
  ASSERT_EQ(Read(&wrapped, framed), 0);
  EXPECT_EQ(Dump(wrapped), Dump(root));

  PlistTag empty;
  EXPECT_EQ(Write(&empty), "<dict>\r</dict>");
}

// data/python-plistlib.plist was written once by Debian's python3 3.11
// plistlib: plistlib.dumps(tree, fmt=plistlib.FMT_XML, sort_keys=False) of a
// dict holding exactly the tree expected below (the blob is bytes(range(100)),
// the date datetime(2024, 5, 6, 7, 8, 9)).
TEST(PlistFormatTest, ReadsAnotherWritersFile) {
  const std::string text = testsupport::ReadFile(kDataDir + "python-plistlib.plist");
  ASSERT_FALSE(text.empty());
  PlistTag root;
  ASSERT_EQ(Read(&root, text), 0);
  const std::string expected =
      "0 dict [] = []\n"
      "1 dict [Empty Dict] = []\n"
      "1 array [Empty Array] = []\n"
      "1 string [Empty String] = []\n"
      "1 string [Markup] = [R&D <1> & \"q\"]\n"
      "1 data [Blob] = [] data "
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEy"
      "MzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiYw==\n"
      "1 real [Pi] = [3.25]\n"
      "1 date [When] = [2024-05-06T07:08:09Z]\n"
      "1 boolean [Off] = [false/]\n"
      "1 boolean [On] = [true/]\n"
      "1 integer [Count] = [42]\n"
      "1 array [Grid] = []\n"
      "2 array [] = []\n"
      "3 integer [] = [1]\n"
      "3 integer [] = [2]\n"
      "2 array [] = []\n"
      "3 string [] = [a]\n"
      "3 array [] = []\n"
      "1 dict [Nested] = []\n"
      "2 dict [Inner] = []\n"
      "3 string [Deep] = [yes]\n";
  EXPECT_EQ(Dump(root), expected);

  Ptr block = nullptr;
  SInt32 length = 0;
  ASSERT_EQ(PlistTag::GetData(&root, "Blob", &block, &length, 0), 0);
  ASSERT_EQ(length, 100);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(static_cast<UInt8>(block[i]), i);
  DisposePtrBlock(block);

  // Written back in this dialect (nested arrays included), it reads the same.
  PlistTag again;
  ASSERT_EQ(Read(&again, Write(&root)), 0);
  EXPECT_EQ(Dump(again), expected);
}

TEST(PlistFormatTest, EscapesMarkupLineEndsAndHighBytes) {
  PlistTag root;
  PlistTag::NewTag(&root, "string", "R&D", "a<b>&c");
  PlistTag::NewTag(&root, "string", "Lines", "one\ttwo\nthree\rfour");
  PlistTag::NewTag(&root, "string", "Caf\xE9", "\x01 bell");
  const std::string text = Write(&root);
  EXPECT_NE(text.find("<key>R&amp;D</key>"), std::string::npos) << text;
  EXPECT_NE(text.find("<string>a&lt;b&gt;&amp;c</string>"), std::string::npos) << text;
  EXPECT_NE(text.find("<string>one&#9;two&#10;three&#13;four</string>"), std::string::npos) << text;
  EXPECT_NE(text.find("<key>Caf&#233;</key>"), std::string::npos) << text;
  EXPECT_NE(text.find("<string> bell</string>"), std::string::npos) << "control bytes cannot be XML";

  PlistTag back;
  ASSERT_EQ(Read(&back, text), 0);
  EXPECT_EQ(Text(PlistTag::FindTag(&back, "string", "R&D", 0)->value), "a<b>&c");
  EXPECT_EQ(Text(PlistTag::FindTag(&back, "string", "Lines", 0)->value), "one\ttwo\nthree\rfour");
  EXPECT_NE(PlistTag::FindTag(&back, "string", "Caf\xE9", 0), nullptr);
  EXPECT_EQ(Write(&back), text) << "writing twice gives the same text";

  // A name whose escaped text passes 31 characters is still written whole.
  PlistTag longKey;
  const std::string name = std::string(27, 'k') + "&&&&";
  PlistTag::NewTag(&longKey, "integer", name.c_str(), "1");
  PlistTag longBack;
  ASSERT_EQ(Read(&longBack, Write(&longKey)), 0);
  EXPECT_NE(PlistTag::FindTag(&longBack, "integer", name.c_str(), 0), nullptr);
}

TEST(PlistFormatTest, DecodesEntitiesOneByteACharacter) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
      {"&#38;&#x26;&#233;", "&&\xE9"},
      {"&#8364;", "?"},
      {"\xE9 raw", "\xE9 raw"},
  };
  for (const Case& c : cases) {
    PlistTag root;
    ASSERT_EQ(Read(&root, std::string("<dict><key>k</key><string>") + c.text + "</string></dict>"), 0);
    PlistTag* tag = PlistTag::FindTag(&root, "string", "k", 0);
    ASSERT_NE(tag, nullptr) << c.text;
    EXPECT_EQ(Text(tag->value), c.value);
  }
}

// Text is UTF-8 when each high byte belongs to a well-formed sequence, else
// Latin-1 as the bytes stand; references keep naming one byte each.
TEST(PlistFormatTest, ReadsUtf8TextAsLatin1) {
  struct Case {
    const char* what;
    const char* text;
    const char* value;
  } cases[] = {
      {"two-byte characters", "Zo\xC3\xAB \xC3\x86r\xC3\xB8", "Zo\xEB \xC6r\xF8"},
      {"beyond Latin-1", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xE2\x82\xAC", "?? ? ?"},
      {"references as written by the engine", "Zo&#195;&#171;", "Zo\xC3\xAB"},
      {"references beside UTF-8", "\xC3\xA9&#233;&amp;", "\xE9\xE9&"},
      {"Latin-1 byte", "Caf\xE9", "Caf\xE9"},
      {"Latin-1 byte beside UTF-8", "\xC3\xA9 \xE9", "\xC3\xA9 \xE9"},
      {"cut sequence", "Caf\xC3", "Caf\xC3"},
      {"stray continuation", "\x80" "a", "\x80" "a"},
      {"overlong", "\xC0\xA9 \xE0\x80\xA9", "\xC0\xA9 \xE0\x80\xA9"},
      {"surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlistTag root;
    ASSERT_EQ(Read(&root, std::string("<dict><key>k") + c.text + "</key><string>" + c.text + "</string></dict>"), 0);
    ASSERT_EQ(root.child.count, 1u);
    EXPECT_EQ(Text(root.child.data[0]->name), std::string("k") + c.value);
    EXPECT_EQ(Text(root.child.data[0]->value), c.value);
  }

  // 254 characters of two bytes each all fit the value.
  std::string wide;
  for (int i = 0; i < 254; ++i) wide += "\xC3\xA9";
  PlistTag root;
  ASSERT_EQ(Read(&root, "<dict><key>k</key><string>" + wide + "</string></dict>"), 0);
  EXPECT_EQ(Text(root.child.data[0]->value), std::string(254, '\xE9'));
}

// Even where the text is taken for UTF-8, a byte that starts no sequence is
// one Latin-1 byte. A step of no length would never end: a child runs it.
TEST(PlistFormatTest, DecodeTextTakesAByteStartingNoSequenceAsLatin1) {
  struct Case {
    const char* text;
    const char* decoded;
  } cases[] = {
      {"\xC3&amp;\xA9", "\xC3&\xA9"},
      {"\xC3\xA9\x80" "a", "\xE9\x80" "a"},
      {"Caf\xC3", "Caf\xC3"},
      {"\xC0\xA9 \xED\xA0\x80 \xF4\x90\x80\x80", "\xC0\xA9 \xED\xA0\x80 \xF4\x90\x80\x80"},
  };
  const auto child = testsupport::RunInChild(
      [&] {
        for (const Case& c : cases) {
          const auto* text = reinterpret_cast<const UInt8*>(c.text);
          std::printf("%s\n", plisttext::DecodeText(text, text + std::strlen(c.text), true).c_str());
        }
      },
      120000);
  ASSERT_FALSE(child.timedOut);
  std::string expected;
  for (const Case& c : cases) expected += std::string(c.decoded) + "\n";
  EXPECT_EQ(child.stdoutText, expected);
}

// A key keeps the tab and line ends its references name, and the writer
// writes them back as references. (A control byte, which the writer cannot
// keep, is damage.)
TEST(PlistFormatTest, KeysReadAsTheWriterWritesThem) {
  PlistTag root;
  ASSERT_EQ(Read(&root, "<dict><key>Score</key><integer>75</integer>"
                        "<key>Tab&#9;Line&#10;</key><string>kept</string></dict>"),
            0);
  EXPECT_EQ(Dump(root), "0 dict [] = []\n1 integer [Score] = [75]\n1 string [Tab\tLine\n] = [kept]\n");
  PlistTag back;
  ASSERT_EQ(Read(&back, Write(&root)), 0);
  EXPECT_EQ(Dump(back), Dump(root));
}

// XML holds no control byte but tab and the line ends, not even as a
// reference; npos when the text has none.
size_t FirstControlByte(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<UInt8>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return i;
  }
  return std::string::npos;
}

// A file read and saved must read as it did, and the save must be XML.
TEST(PlistFormatTest, ReadWriteAndReadGiveTheSameTree) {
  struct Case {
    const char* what;
    std::string text;
    const char* tree;
  } cases[] = {
      {"a reference between the bytes of a UTF-8 sequence",
       "<dict><key>k\xC3&amp;\xA9</key><string>\xC3&amp;\xA9</string></dict>",
       "0 dict [] = []\n1 string [k\xC3&\xA9] = [\xC3&\xA9]\n"},
      // An unnamed value after a named one of its type must not take that
      // one's name at the next read.
      {"an empty key after a named sibling",
       "<dict><key>Score</key><integer>100</integer><key></key><integer>999999</integer></dict>",
       "0 dict [] = []\n1 integer [Score] = [100]\n1 integer [] = [999999]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlistTag read;
    ASSERT_EQ(Read(&read, c.text), 0);
    EXPECT_EQ(Dump(read), c.tree);
    const std::string written = Write(&read);
    EXPECT_EQ(FirstControlByte(written), std::string::npos) << written;
    EXPECT_EQ(written.find("<?"), std::string::npos) << written;
    EXPECT_EQ(written.find("<!"), std::string::npos) << written;
    PlistTag again;
    ASSERT_EQ(Read(&again, written), 0);
    EXPECT_EQ(Dump(again), Dump(read));
  }

  // The scores file the fuzzer found, whole: its "?xml" element lost the rows
  // after it once saved.
  {
    SCOPED_TRACE("the fuzzer's scores file");
    const std::string found = testsupport::ReadFile(std::string(DUVUVU_TESTS_DIR) +
                                                    "/../fuzz/corpus/ScoresFile/element-named-xml-once-control-bytes-drop");
    ASSERT_FALSE(found.empty());
    PlistTag read;
    Read(&read, found);
    const std::string written = Write(&read);
    EXPECT_EQ(written.find("<?"), std::string::npos) << written;
    PlistTag again;
    Read(&again, written);
    EXPECT_EQ(Dump(again), Dump(read));
  }

  // Nor does a tree made in memory put one in an element name, or write an
  // instruction or a comment for a node.
  PlistTag root;
  PlistTag::NewTag(&root, "int\x01" "eger", "Odd", "7");
  PlistTag::NewTag(&root, "boolean", "Flag", "true\x02/");
  PlistTag::NewTag(&root, "\x01?xml", "Pi", "x");
  PlistTag::NewTag(&root, "boolean", "Note", "!--/");
  PlistTag::NewTag(&root, "string", "Last", "kept");
  const std::string written = Write(&root);
  EXPECT_EQ(FirstControlByte(written), std::string::npos) << written;
  EXPECT_EQ(written.find("<?"), std::string::npos) << written;
  EXPECT_EQ(written.find("<!"), std::string::npos) << written;
  PlistTag back;
  ASSERT_EQ(Read(&back, written), 0);
  EXPECT_NE(PlistTag::FindTag(&back, "string", "Last", 0), nullptr) << written;
}

TEST(PlistFormatTest, ReaderCutsLongTextsToTheirFields) {
  PlistTag root;
  const std::string value(255, 'v');
  const std::string key(300, 'k');
  ASSERT_EQ(Read(&root, "<dict><key>" + key + "</key><string>" + value + "</string></dict>"), 0);
  ASSERT_EQ(root.child.count, 1u);
  EXPECT_EQ(Text(root.child.data[0]->name), std::string(31, 'k'));
  EXPECT_EQ(Text(root.child.data[0]->value), std::string(254, 'v'));
}

// A CDATA section's bytes are text as they stand, in keys and in every value,
// joined with the text around them; one with no end is damage.
TEST(PlistFormatTest, ReadsCdataSectionsAsLiteralText) {
  std::string printable;
  for (char c = ' '; c <= '~'; ++c) printable += c;
  struct Case {
    const char* what;
    std::string body;  // inside the root dict
    SInt32 result;
    std::string tree;  // below the root's line
  } cases[] = {
      {"a key, and a string's middle holding every printable character",
       "<key><![CDATA[cdata&key]]></key><string>before <![CDATA[" + printable + "]]> after</string>", 0,
       "1 string [cdata&key] = [before " + printable + " after]\n"},
      {"at the start and at the end of a value",
       "<key>k</key><string><![CDATA[<a>]]>tail</string><key>j</key><string>head<![CDATA[</string>]]></string>", 0,
       "1 string [k] = [<a>tail]\n1 string [j] = [head</string>]\n"},
      {"references kept as written", "<key>k</key><string><![CDATA[&amp;&#65;&lt;]]>&amp;</string>", 0,
       "1 string [k] = [&amp;&#65;&lt;&]\n"},
      {"adjacent sections", "<key>k</key><string><![CDATA[a]]]]><![CDATA[>b]]></string>", 0,
       "1 string [k] = [a]]>b]\n"},
      {"empty sections", "<key><![CDATA[]]></key><string>x<![CDATA[]]>y</string><key>e</key><string><![CDATA[]]></string>",
       0, "1 string [] = [xy]\n1 string [e] = []\n"},
      {"brackets inside", "<key>k</key><string><![CDATA[]]]]></string><key>j</key><string><![CDATA[a]b]>c]]></string>",
       0, "1 string [k] = []]]\n1 string [j] = [a]b]>c]\n"},
      // Line ends are read as XML reads them, in a section too.
      {"a section over lines", "<key>k</key><string><![CDATA[line one\r\n\tline two\rthree\n]]></string>", 0,
       "1 string [k] = [line one\n\tline two\nthree\n]\n"},
      {"UTF-8 inside and beside a section",
       "<key><![CDATA[Zo\xC3\xAB]]></key><string><![CDATA[\xC3\x86r\xC3\xB8]]> \xC3\xA9</string>", 0,
       "1 string [Zo\xEB] = [\xC6r\xF8 \xE9]\n"},
      {"numbers and dates",
       "<key>i</key><integer><![CDATA[4]]>2</integer><key>r</key><real><![CDATA[1.5]]></real>"
       "<key>d</key><date><![CDATA[2024-05-06T07:08:09Z]]></date>",
       0, "1 integer [i] = [42]\n1 real [r] = [1.5]\n1 date [d] = [2024-05-06T07:08:09Z]\n"},
      {"Base64 data", "<key>b</key><data><![CDATA[QU]]>JD\n</data>", 0, "1 data [b] = [] data QUJD\n"},
      {"markup in a section between entries",
       "<![CDATA[<key>X</key><string>hidden</string>]]><key>A</key><string>a</string>", 0, "1 string [A] = [a]\n"},
      // Whatever followed an open section was taken for its text: the file is
      // declined, nothing of it kept.
      {"no end in a value",
       "<key>A</key><string>a</string><key>B</key><string>b<![CDATA[c</string><key>C</key><string>c</string>", -1,
       ""},
      {"no end in a key", "<key>A</key><string>a</string><key><![CDATA[B</key><string>b</string>", -1, ""},
      {"no end between entries", "<key>A</key><string>a</string><![CDATA[ <key>B</key><string>b</string>", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectBodyReads(c.body, c.result, c.tree);
  }
}

// A comment or instruction inside a key or value is dropped and the text
// around it joined, as around a CDATA section; one with no end is damage.
TEST(PlistFormatTest, ReadsCommentsAndInstructionsInsideText) {
  struct Case {
    const char* what;
    std::string body;  // inside the root dict
    SInt32 result;
    std::string tree;  // below the root's line
  } cases[] = {
      {"a comment in a string", "<key>k</key><string>a<!--c-->b</string>", 0, "1 string [k] = [ab]\n"},
      {"an instruction in a key", "<key>x<?pi?>y</key><string>v</string>", 0, "1 string [xy] = [v]\n"},
      {"in numbers and dates",
       "<key>i</key><integer>1<!-- -->2</integer><key>r</key><real>1.<?p x?>5</real>"
       "<key>d</key><date>2024-05-06<!--t-->T07:08:09Z</date>",
       0, "1 integer [i] = [12]\n1 real [r] = [1.5]\n1 date [d] = [2024-05-06T07:08:09Z]\n"},
      {"in Base64 data", "<key>b</key><data>QU<!-- x -->J<?p?>D</data>", 0, "1 data [b] = [] data QUJD\n"},
      {"at the start and the end, and alone",
       "<key><!--a-->k<?b?></key><string><?c?>v<!--d--></string><key>e</key><string><!--only--></string>", 0,
       "1 string [k] = [v]\n1 string [e] = []\n"},
      {"markup inside them",
       "<key>k</key><string>a<!-- </string><key>B</key><string>b --><?pi </string> > ?>c</string>", 0,
       "1 string [k] = [ac]\n"},
      {"over lines", "<key>k</key><string>one<!--\r\nnote\r\n-->two</string>", 0, "1 string [k] = [onetwo]\n"},
      {"beside CDATA sections, in any order",
       "<key>a</key><string><![CDATA[x]]><!--c-->y</string><key>b</key><string>x<!--c--><![CDATA[y]]></string>"
       "<key>c</key><string><?p?><![CDATA[<x>]]><!--c-->y<![CDATA[z]]><?q?></string>"
       "<key><![CDATA[k]]><!--c-->e<?p?>y</key><integer><!--c-->4<![CDATA[2]]></integer>",
       0, "1 string [a] = [xy]\n1 string [b] = [xy]\n1 string [c] = [<x>yz]\n1 integer [key] = [42]\n"},
      {"comment text in a CDATA section is text", "<key>k</key><string><![CDATA[<!--x-->]]><!--y--></string>", 0,
       "1 string [k] = [<!--x-->]\n"},
      {"a Latin-1 byte in a comment beside UTF-8 text", "<key>k</key><string>Zo\xC3\xAB<!-- Caf\xE9 --></string>", 0,
       "1 string [k] = [Zo\xEB]\n"},
      // An open comment or instruction hid the rest of the file: declined.
      {"a comment with no end in a value",
       "<key>A</key><string>a</string><key>B</key><string>b<!-- c</string><key>C</key><string>c</string>", -1, ""},
      {"an instruction with no end in a value",
       "<key>A</key><string>a</string><key>B</key><integer>1<?p 2</integer><key>C</key><string>c</string>", -1, ""},
      {"a comment with no end in a key", "<key>A</key><string>a</string><key>B<!--</key><string>b</string>", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectBodyReads(c.body, c.result, c.tree);
  }
}

// Each line end written in a key or value (CR LF, CR or LF) is one LF, as XML
// reads it; a reference to CR keeps it.
TEST(PlistFormatTest, ReadsLineEndsAsXmlDoes) {
  struct Case {
    const char* what;
    std::string value;  // of a string, and of a key before it
    const char* read;
  } cases[] = {
      {"LF", "a\nb", "a\nb"},
      {"CR LF", "a\r\nb", "a\nb"},
      {"CR", "a\rb", "a\nb"},
      {"blank lines of each kind", "\r\n\r\n\r\r\n\n", "\n\n\n\n\n"},
      {"LF CR", "a\n\rb", "a\n\nb"},
      {"at the ends", "\r\na\r", "\na\n"},
      {"references", "a&#13;&#10;b&#13;c&#xD;", "a\r\nb\rc\r"},
      {"references beside line ends", "&#13;\r\n\r&#13;", "\r\n\n\r"},
      {"in a CDATA section", "<![CDATA[a\r\nb\rc]]>\r\n", "a\nb\nc\n"},
      {"either side of a comment", "a\r<!--c-->\nb", "a\n\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlistTag root;
    ASSERT_EQ(Read(&root, "<dict><key>k" + c.value + "</key><string>" + c.value + "</string></dict>"), 0);
    ASSERT_EQ(root.child.count, 1u);
    EXPECT_EQ(Text(root.child.data[0]->name), std::string("k") + c.read);
    EXPECT_EQ(Text(root.child.data[0]->value), c.read);
    ExpectSavesAndReadsAgain(&root);
  }
}

// A file another writer made with CDATA sections, loaded and saved, reads in
// plistlib as the original does.
TEST(PlistFormatTest, ASavedCdataFileKeepsEveryValue) {
  std::string printable;
  for (char c = ' '; c <= '~'; ++c) printable += c;
  testsupport::TempDir dir;
  const std::string original = dir / "original.plist";
  const std::string saved = dir / "saved.plist";
  ASSERT_TRUE(testsupport::WriteFile(
      original, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                "\t<key><![CDATA[cdata&key]]></key>\n\t<string>before <![CDATA[" + printable + "]]> after</string>\n"
                "\t<key>Count</key>\n\t<integer><![CDATA[4]]>2</integer>\n"
                "\t<key>Blob</key>\n\t<data><![CDATA[QUJD]]></data>\n"
                "\t<key>Lines</key>\n\t<string><![CDATA[one\n]]>two<![CDATA[ & ]]]]><![CDATA[> three]]></string>\n"
                "</dict>\n</plist>\n"));
  FILE* in = std::fopen(original.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  PlistTag root;
  ASSERT_EQ(PlistTag::ReadStdFile(&root, in), 0);
  std::fclose(in);
  FILE* out = std::fopen(saved.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(PlistTag::WriteStdFile(&root, out), 0);
  ASSERT_EQ(std::fclose(out), 0);

  const char* expression = "sorted(d.items())";
  const testsupport::PlistlibResult before = testsupport::ReadWithPlistlib(original, expression);
  if (!before.available) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(before.status, 0) << before.out;
  ASSERT_NE(before.out.find("cdata&key"), std::string::npos) << before.out;
  const testsupport::PlistlibResult after = testsupport::ReadWithPlistlib(saved, expression);
  ASSERT_EQ(after.status, 0) << after.out;
  EXPECT_EQ(after.out, before.out) << testsupport::ReadFile(saved);
}

// Keys are held in 31 bytes, and characters beyond Latin-1 as '?'. Two keys of
// one dict that become one name there would merge, the second value taking
// the first's place: such a file is damage. One long key alone is cut.
TEST(PlistFormatTest, KeysThatBecomeOneNameAreDamage) {
  const std::string k31(31, 'k');
  const std::string a30(30, 'a');
  const std::string x40(40, 'x');
  const std::string x30y = std::string(30, 'x') + "y" + std::string(9, 'x');
  struct Case {
    const char* what;
    std::string body;  // inside the root dict
    SInt32 result;
    std::string tree;  // below the root's line
  } cases[] = {
      {"two long keys sharing their first 31 bytes",
       "<key>one byte entity with text before</key><string>1</string>"
       "<key>one byte entity with text before &amp; after</key><string>2</string>",
       -1, ""},
      {"one long key", "<key>one byte entity with text before</key><string>1</string>", 0,
       "1 string [one byte entity with text befor] = [1]\n"},
      {"long keys differing within their first 31 bytes",
       "<key>" + x40 + "</key><integer>1</integer><key>" + x30y + "</key><integer>2</integer>", 0,
       "1 integer [" + x40.substr(0, 31) + "] = [1]\n1 integer [" + x30y.substr(0, 31) + "] = [2]\n"},
      {"a key of 31 bytes, then one of 32 beginning so",
       "<key>" + k31 + "</key><integer>1</integer><key>" + k31 + "k</key><integer>2</integer>", -1, ""},
      {"a key of 32 bytes, then its first 31",
       "<key>" + k31 + "k</key><integer>1</integer><key>" + k31 + "</key><integer>2</integer>", -1, ""},
      // An entry is its type and name: keys that come to one name under two
      // types stay two entries, as they always read.
      {"values of different types",
       "<key>" + k31 + "a</key><integer>1</integer><key>" + k31 + "b</key><string>2</string>", 0,
       "1 integer [" + k31 + "] = [1]\n1 string [" + k31 + "] = [2]\n"},
      {"a dict and a value",
       "<key>" + k31 + "a</key><dict><key>A</key><integer>1</integer></dict><key>" + k31 +
           "b</key><string>2</string>",
       0, "1 dict [" + k31 + "] = []\n2 integer [A] = [1]\n1 string [" + k31 + "] = [2]\n"},
      {"characters beyond Latin-1 under two types",
       "<key>\xE6\x97\xA5</key><integer>1</integer><key>\xE4\xB8\xAD</key><real>2</real>", 0,
       "1 integer [?] = [1]\n1 real [?] = [2]\n"},
      {"a true and a false", "<key>" + k31 + "a</key><true/><key>" + k31 + "b</key><false/>", -1, ""},
      {"a boolean written open and closed, and one self-closing",
       "<key>" + k31 + "a</key><true></true><key>" + k31 + "b</key><false/>", -1, ""},
      {"in a nested dict",
       "<key>A</key><dict><key>" + k31 + "a</key><integer>1</integer><key>" + k31 + "b</key><integer>2</integer></dict>",
       -1, ""},
      {"in a row of an array",
       "<key>L</key><array><dict><key>" + k31 + "a</key><integer>1</integer><key>" + k31 +
           "b</key><integer>2</integer></dict></array>",
       -1, ""},
      {"across two entries of one dict",
       "<key>A</key><dict><key>" + k31 + "a</key><integer>1</integer></dict>"
       "<key>A</key><dict><key>" + k31 + "b</key><integer>2</integer></dict>",
       -1, ""},
      {"a UTF-8 character at the cut",
       "<key>" + a30 + "\xC3\xA9x</key><integer>1</integer><key>" + a30 + "\xC3\xA9y</key><integer>2</integer>", -1,
       ""},
      {"UTF-8 characters differing at the cut",
       "<key>" + a30 + "\xC3\xA9</key><integer>1</integer><key>" + a30 + "\xC3\xA8</key><integer>2</integer>", 0,
       "1 integer [" + a30 + "\xE9] = [1]\n1 integer [" + a30 + "\xE8] = [2]\n"},
      {"characters beyond Latin-1",
       "<key>\xE6\x97\xA5</key><integer>1</integer><key>\xE4\xB8\xAD</key><integer>2</integer>", -1, ""},
      {"a question mark, then a character beyond Latin-1",
       "<key>A?</key><integer>1</integer><key>A&#8364;</key><integer>2</integer>", -1, ""},
      // One key twice updates its entry, as a second value after a key does.
      {"the same long key twice",
       "<key>" + k31 + "kk</key><integer>1</integer><key>" + k31 + "kk</key><integer>2</integer>", 0,
       "1 integer [" + k31 + "] = [2]\n"},
      {"a long key before two values", "<key>" + k31 + "kk</key><integer>1</integer><integer>2</integer>", -1, ""},
      {"one key written two ways", "<key>R&amp;D</key><integer>1</integer><key>R&#38;D</key><integer>2</integer>", 0,
       "1 integer [R&D] = [2]\n"},
      {"one character beyond Latin-1 written two ways",
       "<key>\xE2\x82\xAC</key><integer>1</integer><key>&#8364;</key><integer>2</integer>", 0,
       "1 integer [?] = [2]\n"},
      {"one cut name in two dicts",
       "<key>A</key><dict><key>" + k31 + "a</key><integer>1</integer></dict>"
       "<key>B</key><dict><key>" + k31 + "b</key><integer>2</integer></dict>",
       0, "1 dict [A] = []\n2 integer [" + k31 + "] = [1]\n1 dict [B] = []\n2 integer [" + k31 + "] = [2]\n"},
      {"keys in an array",
       "<key>L</key><array><key>" + k31 + "a</key><integer>1</integer><key>" + k31 +
           "b</key><integer>2</integer></array>",
       -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectBodyReads(c.body, c.result, c.tree);
  }
}

TEST(PlistFormatTest, ReaderForms) {
  struct Case {
    const char* text;
    SInt32 result;
    const char* tree;
  } cases[] = {
      {"<dict><key>A</key><integer>5</integer></dict>", 0, "0 dict [] = []\n1 integer [A] = [5]\n"},
      {"no root here", -1, "0 dict [] = []\n"},
      {"a<dict>b<key>A</key><integer>5</integer>", -1, "0 dict [] = []\n"},
      {"<plist><dict/></plist>", 0, "0 dict [] = []\n"},
      {"<dict><key></key><string>x</string></dict>", 0, "0 dict [] = []\n1 string [] = [x]\n"},
      {"<dict><key>A</key><true /><key>B</key><false/></dict>", 0,
       "0 dict [] = []\n1 boolean [A] = [true/]\n1 boolean [B] = [false/]\n"},
      // A second pair of one key updates the first; a second value after one
      // key has no key of its own, and a key in an array names nothing.
      {"<dict><key>A</key><integer>1</integer><key>A</key><integer>2</integer></dict>", 0,
       "0 dict [] = []\n1 integer [A] = [2]\n"},
      {"<dict><key>A</key><integer>1</integer><integer>2</integer></dict>", -1, "0 dict [] = []\n"},
      {"<dict><key>L</key><array><key>x</key><integer>1</integer></array></dict>", -1, "0 dict [] = []\n"},
      // Text that ends inside containers is not the whole list.
      {"<dict><key>D</key><dict><key>A</key><string>par", -1, "0 dict [] = []\n"},
      {"<dict><!-- <key>C</key> --><?pi x?><key>A</key><data/><key>S</key><string/></dict>", 0,
       "0 dict [] = []\n1 data [A] = []\n1 string [S] = []\n"},
      // An instruction, comment or declaration still open at the end hid
      // whatever followed it.
      {"<dict><key>A</key><string>a</string><?pi x <key>B</key><string>b</string></dict>", -1, "0 dict [] = []\n"},
      {"<dict><key>A</key><string>a</string><!-- <key>B</key><string>b</string></dict>", -1, "0 dict [] = []\n"},
      {"<dict><key>A</key><dict><key>B</key><string>b</string><!DOCTYPE", -1, "0 dict [] = []\n"},
      // Entries after the root belong to no list.
      {"<dict>\r\n\t<key>A&amp;B</key>\r\n\t<string>x</string></dict><key>after</key><string>y</string>", -1,
       "0 dict [] = []\n"},
      {"<dict>\r\n\t<key>A&amp;B</key>\r\n\t<string>x</string></dict>\r\n<!-- after -->\r\n", 0,
       "0 dict [] = []\n1 string [A&B] = [x]\n"},
      // A root in a comment or instruction before the list is an old
      // version or a note, not the list.
      {"<!-- <dict><key>Old</key><string>gone</string></dict> --><dict><key>New</key><string>kept</string></dict>", 0,
       "0 dict [] = []\n1 string [New] = [kept]\n"},
      {"<?app <dict/> ?><!--<dict>--><!-- <dict> --><dict><key>New</key><string>kept</string></dict>", 0,
       "0 dict [] = []\n1 string [New] = [kept]\n"},
      {"<!-- <dict/> --><dict><key>A</key><integer>1</integer></dict>", 0, "0 dict [] = []\n1 integer [A] = [1]\n"},
      {"<!-- <dict> --><plist><dict/></plist><dict><key>A</key><integer>1</integer></dict>", -1, "0 dict [] = []\n"},
      {"<!-- <dict> -->", -1, "0 dict [] = []\n"},
      {"<!-- no end <dict><key>A</key><integer>1</integer></dict>", -1, "0 dict [] = []\n"},
      {"<?pi no end <dict><key>A</key><integer>1</integer></dict>", -1, "0 dict [] = []\n"},
      // A quoted attribute value may hold a '>', never a '<'.
      {"<dict><key>A</key><string note=\"a>b\">v</string><key>B</key><true x='/>'/></dict>", 0,
       "0 dict [] = []\n1 string [A] = [v]\n1 boolean [B] = [true/]\n"},
      {"<dict><key>A</key><string note=\"a>v</string><key>B</key><integer>1</integer></dict>", -1,
       "0 dict [] = []\n"},
      // Written open and closed, a boolean is the same element.
      {"<dict><key>A</key><true></true><key>B</key><false>\r\n</false><key>C</key><string>c</string></dict>", 0,
       "0 dict [] = []\n1 boolean [A] = [true/]\n1 boolean [B] = [false/]\n1 string [C] = [c]\n"},
  };
  for (const Case& c : cases) {
    PlistTag root;
    PlistTag::NewTag(&root, "string", "stale", "");
    EXPECT_EQ(Read(&root, c.text), c.result) << c.text;
    EXPECT_EQ(Dump(root), c.tree) << c.text;
  }
}

TEST(PlistFormatTest, DamagedInputBreakingALimitEmptiesTheRoot) {
  std::string deep;
  for (int i = 0; i < 600; ++i) deep += "<dict><key>d</key>";
  PlistTag root;
  EXPECT_EQ(Read(&root, deep), kErrFailed);
  EXPECT_EQ(root.child.count, 0u);

  std::string wide = "<dict>";
  for (int i = 0; i < 40000; ++i) wide += "<key>" + std::to_string(i) + "</key><true/>";
  wide += "</dict>";
  EXPECT_EQ(Read(&root, wide), kErrFailed);
  EXPECT_EQ(root.child.count, 0u);

  // At the limit itself the text is fine.
  std::string nested;
  for (int i = 0; i < PlistTag::kMaxDepth; ++i) nested += "<dict><key>d</key>";
  nested += "<true/>";
  for (int i = 0; i < PlistTag::kMaxDepth; ++i) nested += "</dict>";
  EXPECT_EQ(Read(&root, nested), 0);
  EXPECT_EQ(root.child.count, 1u);
}

TEST(PlistFormatTest, WriterIndentsNestedArraysAndStopsAtThirtyOneTabs) {
  PlistTag root;
  PlistTag* outer = PlistTag::NewTag(&root, "array", "Grid", "");
  PlistTag* inner = PlistTag::NewTag(outer, "array", "", "");
  PlistTag::NewTag(inner, "integer", "", "1");
  PlistTag::NewTag(root.child.data[0], "data", "", "");  // no name, parent is an array
  EXPECT_EQ(Write(&root),
            "<dict>\r\t<key>Grid</key>\r\t<array>\r\t\t<array>\r\t\t\t<integer>1</integer>\r\t\t</array>\r"
            "\t\t<data></data>\r\t</array>\r</dict>");

  PlistTag deep;
  PlistTag* at = &deep;
  for (int i = 0; i < 40; ++i) at = PlistTag::NewTag(at, "dict", "d", "");
  const std::string text = Write(&deep);
  EXPECT_NE(text.find(std::string(31, '\t') + "<key>d</key>"), std::string::npos);
  EXPECT_EQ(text.find(std::string(32, '\t')), std::string::npos);
  PlistTag back;
  ASSERT_EQ(Read(&back, text), 0);
  EXPECT_EQ(Dump(back), Dump(deep));
}

TEST(PlistFormatTest, AnUnnamedArrayInADictIsFatal) {
  auto result = testsupport::RunInChild([] {
    PlistTag root;
    PlistTag::NewTag(&root, "array", "", "");
    Write(&root);
  });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.stderrText.find("Error: PlistTag::WriteTag() failed because an array was unnamed."),
            std::string::npos)
      << result.stderrText;
}

TEST(PlistFormatTest, TheDesktopFilesEndTheProgram) {
  // There is no desktop folder here, so both fixed-file routines stop there.
  for (bool save : {true, false}) {
    auto result = testsupport::RunInChild([&] {
      PlistTag root;
      if (save)
        PlistTag::SavePlistFile(&root, "out");
      else
        PlistTag::ReadVersionPlist(&root);
    });
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.stderrText.find("-108: Error: Unable to locate the Desktop folder."), std::string::npos)
        << result.stderrText;
  }
  PlistTag root;
  PlistTag::SavePlistFile(&root, nullptr);  // no name: nothing happens
}

TEST(PlistFormatTest, StdFilesRoundTrip) {
  testsupport::TempDir dir;
  PlistTag root;
  BuildExample(&root);
  FILE* out = std::fopen((dir / "t.plist").c_str(), "wb");
  EXPECT_EQ(PlistTag::WriteStdFile(&root, out), 0);
  std::fclose(out);
  FILE* in = std::fopen((dir / "t.plist").c_str(), "rb");
  PlistTag back;
  EXPECT_EQ(PlistTag::ReadStdFile(&back, in), 0);
  std::fclose(in);
  EXPECT_EQ(Dump(back), Dump(root));

  // Through a FileClass the new text replaces a longer old file.
  const std::string path = dir / "fc.plist";
  ASSERT_TRUE(testsupport::WriteFile(path, std::string(2000, 'x')));
  FileClass file;
  FileClassFromPath(&file, path.c_str());
  ASSERT_EQ(FileClass::Open(&file, 1), 0);
  EXPECT_EQ(PlistTag::WriteFileClass(&root, &file), 0);
  PlistTag fromFile;
  EXPECT_EQ(PlistTag::ReadFileClass(&fromFile, &file), 0);
  FileClass::Close(&file);
  EXPECT_EQ(Dump(fromFile), Dump(root));
  EXPECT_EQ(testsupport::ReadFile(path), Write(&root));
}

// The body of a root dict in the prolog, DOCTYPE and wrapper plistlib writes.
std::string Framed(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n" + body + "\n</dict>\n</plist>\n";
}

// Well-formed property lists of the kinds other writers make, each with LF,
// CR LF and CR line ends, read by the engine and by python3's plistlib: the
// trees agree within what the engine keeps (Latin-1 text, keys of 31 bytes,
// values of 254), and the engine's save reads in plistlib as the original did.
TEST(PlistFormatTest, ReadsOtherWritersFilesAsPlistlibDoes) {
  struct Case {
    const char* what;
    std::string text;  // with LF line ends
  } cases[] = {
      // Written once by Debian's python3 3.11 plistlib (plistlib.dumps, FMT_XML,
      // sort_keys=False): text beyond Latin-1, long keys and values, line ends
      // and markup in values, numbers at their edges, data, nested arrays.
      {"plistlib's output of a varied tree", testsupport::ReadFile(kDataDir + "plistlib-varied.plist")},
      {"plistlib's output of empty containers, data and a date",
       testsupport::ReadFile(kDataDir + "python-plistlib.plist")},
      {"comments and instructions inside keys and values",
       Framed("\t<key>x<?pi?>y</key>\n\t<integer>1<!-- -->2</integer>\n"
              "\t<key>s</key>\n\t<string>a<!--c-->b</string>\n"
              "\t<key>r</key>\n\t<real>1.<!-- half -->5</real>\n"
              "\t<key>d</key>\n\t<date>2024-05-06<?t?>T07:08:09Z</date>\n"
              "\t<key>b</key>\n\t<data>\n\tQU<!-- x -->JD\n\t</data>\n"
              "\t<key>m</key>\n\t<string>a<!-- </string><string> -->b<?pi </key> > ?>c</string>\n"
              "\t<key><!--lead-->k<!--trail--></key>\n\t<string><!--only--></string>\n"
              "\t<key>n</key>\n\t<string>one<!--\nline\n-->\ntwo</string>")},
      {"a comment among CDATA sections and text, in any order",
       Framed("\t<key>c1</key>\n\t<string><![CDATA[a]]><!--x-->b</string>\n"
              "\t<key>c2</key>\n\t<string>a<!--x--><![CDATA[b]]></string>\n"
              "\t<key>c3</key>\n\t<string><!--x--><![CDATA[<a>]]><?p?>c<![CDATA[d]]><!--y--></string>\n"
              "\t<key>c4</key>\n\t<string><![CDATA[<!-- kept -->]]><!-- dropped --></string>\n"
              "\t<key><![CDATA[k]]><?p?>e<!--y-->y</key>\n\t<integer><!--x-->4<![CDATA[2]]></integer>")},
      {"comments and instructions between elements",
       Framed("<!-- first --><?app x?>\n\t<key>A</key><!-- between key and value -->\n\t<string>a</string>\n"
              "\t<?pi <key>B</key> ?><key>L</key>\n\t<array><!--c-->\n\t\t<integer>1</integer><?p?>\n"
              "\t\t<integer>2</integer>\n\t<!-- </array> --></array>\n\t<!-- <key>C</key><string>c</string> -->")},
      {"markup in comments and instructions before the root",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- old: <dict><key>Old</key><string>gone</string></dict> -->\n"
       "<?app <dict> ?>\n<plist version=\"1.0\">\n<!-- <dict> -->\n<dict>\n\t<key>New</key>\n\t<string>kept</string>\n"
       "</dict>\n</plist>\n"},
      {"entities and character references in keys and values",
       Framed("\t<key>R&amp;D &lt;1&gt;</key>\n\t<string>&quot;q&quot; &apos;a&apos; "
              "&#233;&#xE9;&#x20AC;&#128512;</string>\n"
              "\t<key>&#67;af&#xe9;</key>\n\t<string>&#9;tab&#10;line&#13;cr&#13;&#10;both</string>\n"
              "\t<key>&#x1F600;</key>\n\t<integer>&#49;&#x32;</integer>\n"
              "\t<key>Z&#xF6;e \xC3\xA6</key>\n\t<string>\xC3\x86r\xC3\xB8 &amp; Caf&#233;</string>")},
      {"white space leading and trailing keys and values",
       Framed("\t<key>  k</key>\n\t<string>  a</string>\n\t<key>\tt </key>\n\t<string>\tb  </string>\n"
              "\t<key>n</key>\n\t<integer>\n\t\t5\n\t</integer>\n\t<key>r</key>\n\t<real> 2.5 </real>\n"
              "\t<key>w</key>\n\t<string>   </string>\n\t<key>lines</key>\n\t<string>\n\t\tindented\n\t</string>\n"
              "\t<key>d</key>\n\t<date>2024-05-06T07:08:09Z\n\t</date>")},
      {"empty elements, open and closed or self-closing",
       Framed("\t<key>t</key>\n\t<true></true>\n\t<key>f</key>\n\t<false></false>\n\t<key>t2</key>\n\t<true />\n"
              "\t<key>s</key>\n\t<string></string>\n\t<key>s2</key>\n\t<string/>\n\t<key>d</key>\n\t<data></data>\n"
              "\t<key>a</key>\n\t<array></array>\n\t<key>e</key>\n\t<dict></dict>\n"
              "\t<key>k</key>\n\t<string>after</string>")},
      {"a byte-order mark, no DOCTYPE, attributes on elements",
       "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\n<plist version='1.0'><dict>"
       "<key>A</key><string xml:space='preserve'> a </string><key>B</key><array><dict/></array>"
       "<key note=\"a>b\">C</key><string note='/>' other=\"'>\">c</string><key>D</key><true x=\"/>\"/>"
       "<key>E</key><integer\ta = '1'\n>5</integer></dict></plist>"},
  };
  struct LineEnd {
    const char* name;
    const char* text;
  } lineEnds[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}};

  testsupport::TempDir dir;
  std::vector<std::string> labels, originals, saved, engineTrees;
  for (const Case& c : cases) {
    ASSERT_FALSE(c.text.empty()) << c.what;
    for (const LineEnd& lineEnd : lineEnds) {
      const std::string name = std::to_string(originals.size());
      labels.push_back(std::string(c.what) + ", " + lineEnd.name);
      originals.push_back(dir / (name + ".plist"));
      saved.push_back(dir / (name + "-saved.plist"));
      ASSERT_TRUE(testsupport::WriteFile(originals.back(), ReplaceAll(c.text, "\n", lineEnd.text)));

      PlistTag root;
      FILE* in = std::fopen(originals.back().c_str(), "rb");
      ASSERT_NE(in, nullptr);
      EXPECT_EQ(PlistTag::ReadStdFile(&root, in), 0) << labels.back();
      std::fclose(in);
      engineTrees.push_back(testsupport::ComparableTree(&root));
      FILE* out = std::fopen(saved.back().c_str(), "wb");
      ASSERT_NE(out, nullptr);
      ASSERT_EQ(PlistTag::WriteStdFile(&root, out), 0);
      ASSERT_EQ(std::fclose(out), 0);
    }
  }

  std::string failure;
  const std::vector<std::string> expected = testsupport::PlistlibTrees(originals, originals.size(), &failure);
  if (expected.empty() && failure.empty()) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(failure, "");
  const std::vector<std::string> reread = testsupport::PlistlibTrees(saved, saved.size(), &failure);
  ASSERT_EQ(failure, "");
  for (size_t i = 0; i < originals.size(); ++i) {
    SCOPED_TRACE(labels[i]);
    ASSERT_NE(expected[i].rfind("error ", 0), 0u) << "plistlib refuses the file: " << expected[i];
    EXPECT_EQ(engineTrees[i], expected[i]) << "the engine's reading differs from plistlib's";
    EXPECT_EQ(reread[i], expected[i]) << "plistlib reads the saved file differently:\n"
                                      << testsupport::ReadFile(saved[i]);
  }
}

// The names of a scores file written by python3's plistlib (as UTF-8), read
// and saved through the routines the scores file uses, then read back by
// plistlib.
class PlistUtf8ScoresTest : public ::testing::Test {
 protected:
  static std::vector<std::string> Names(PlistTag* root) {
    std::vector<std::string> names;
    PlistTag* table = PlistTag::FindTag(root, "array", "Scores", 0);
    if (!table) return names;
    for (UInt32 i = 0; i < table->child.count; ++i)
      if (PlistTag* name = PlistTag::FindTag(table->child.data[i], "string", "Name", 0))
        names.push_back(Text(name->value));
    return names;
  }
  // Loads the plistlib file and saves it again as the game would.
  void LoadAndSave() {
    FILE* in = std::fopen((kDataDir + "plistlib-utf8-scores.plist").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(PlistTag::ReadStdFile(&loaded_, in), 0);
    std::fclose(in);
    FILE* out = std::fopen(saved_.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(PlistTag::WriteStdFile(&loaded_, out), 0);
    ASSERT_EQ(std::fclose(out), 0);
  }

  const std::vector<std::string> latin1_ = {"Zo\xEB", "\xC6r\xF8", "Caf\xE9", "??"};
  testsupport::TempDir dir_;
  const std::string saved_ = dir_ / "Scores.plist";
  PlistTag loaded_;
};

TEST_F(PlistUtf8ScoresTest, NamesRoundTripAsLatin1) {
  LoadAndSave();
  EXPECT_EQ(Names(&loaded_), latin1_);
  const std::string text = testsupport::ReadFile(saved_);
  EXPECT_NE(text.find("<string>Zo&#235;</string>"), std::string::npos) << text;
  EXPECT_NE(text.find("<string>&#198;r&#248;</string>"), std::string::npos) << text;
  PlistTag again;
  FILE* in = std::fopen(saved_.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(PlistTag::ReadStdFile(&again, in), 0);
  std::fclose(in);
  EXPECT_EQ(Names(&again), latin1_);
}

TEST_F(PlistUtf8ScoresTest, PlistlibReadsTheSavedNames) {
  LoadAndSave();
  const testsupport::PlistlibResult read =
      testsupport::ReadWithPlistlib(saved_, "'|'.join(r['Name'] for r in d['Scores'])");
  if (!read.available) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(read.status, 0) << read.out;
  EXPECT_EQ(read.out, "Zo\xC3\xAB|\xC3\x86r\xC3\xB8|Caf\xC3\xA9|??");
}

}  // namespace
