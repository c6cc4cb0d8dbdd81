/*
 * Feeds property-list text to PlistTag::ReadBuffer and checks the tree it builds, the texts it
 * must refuse, and that a saved tree reads back the same. Read and Write put a TextBuffer around
 * the reader and the writer; Dump and Entries flatten a tree to one line per tag, so that trees
 * compare as strings. A refused text must give kErrFailed and leave the root without children. An
 * accepted text goes from text to tree, back to text and into a second tree, and both trees must
 * flatten alike. The random test takes its lists and the expected trees from python3's plistlib.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Memory.h"
#include "PlistTag.h"
#include "PlistTrees.h"
#include "ResultCodes.h"
#include "TestSupport.h"
#include "TextBuffer.h"

namespace {

// The string carries its length in s[0] and its characters from s + 1, so "abc" is 3, 'a', 'b',
// 'c'. Building the result from that length needs no terminator and keeps a NUL byte inside the
// text.
std::string Text(ConstStringPtr s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Writes the tag first and then its children in list order, so a change of order, nesting, type,
// name or value shows in the text. An integer 1 under the key A directly below the root gives "1
// integer [A] = [1]".
void Dump(const PlistTag* tag, int depth, std::string* out) {
  *out += std::to_string(depth) + " " + Text(tag->type) + " [" + Text(tag->name) + "] = [" + Text(tag->value) + "]";
  // The block's own size gives the length of its Base64 text, not a NUL. A tag without a block
  // gets no " data " part, which is how the expected text for <data/> differs from that of a
  // filled one.
  if (tag->data) *out += " data " + std::string(tag->data, static_cast<size_t>(GetPtrBlockSize(tag->data)));
  *out += "\n";
  for (UInt32 i = 0; i < tag->child.count; ++i) Dump(tag->child.data[i], depth + 1, out);
}

// The tree below the root's line.
std::string Entries(const PlistTag& root) {
  // A root without children gives the empty string, which is what the refused texts are checked
  // for.
  std::string out;
  // Depth starts at 1 here, as the root at depth 0 has no line of its own.
  for (UInt32 i = 0; i < root.child.count; ++i) Dump(root.child.data[i], 1, &out);
  return out;
}

// Returns the reader's result code: 0 for a text it took, kErrFailed for one it refused. Each call
// has a fresh buffer, so no position or skip set carries over from an earlier text.
SInt32 Read(PlistTag* root, const std::string& text) {
  TextBuffer buffer;
  // The size is passed along because some cases hold NUL bytes; measured as a C string, such a
  // text would end at the first of them.
  buffer.SetData(text.data(), static_cast<SInt32>(text.size()));
  return PlistTag::ReadBuffer(root, &buffer);
}

// Saves the tree to text. The result takes its length from the buffer, so it does not depend on a
// terminator after the last byte.
std::string Write(PlistTag* root) {
  TextBuffer buffer;
  PlistTag::WriteBuffer(root, &buffer);
  return std::string(reinterpret_cast<const char*>(buffer.GetDataPtr()), buffer.GetLength());
}

// A bare dict is root enough for the reader, so a case need not carry the declaration or the plist
// element unless it is about them.
std::string InRoot(const std::string& body) { return "<dict>" + body + "</dict>"; }

// The writer refuses an array under an empty key, which a list may hold.
bool Writable(const PlistTag* tag, bool inArray) {
  // A child is judged by the type of the tag that holds it, so this tag's own type is handed down
  // as inArray.
  const bool isArray = Text(tag->type) == "array";
  if (isArray && tag->name[0] == 0 && !inArray) return false;
  // One array the writer would refuse, however deep, makes the whole tree unwritable.
  for (UInt32 i = 0; i < tag->child.count; ++i)
    if (!Writable(tag->child.data[i], isArray)) return false;
  return true;
}

// One buffer read again and again, as a loop over many texts reads them:
// its skip set stays TAB '<' '>', each once, rather than growing at each read.
TEST(PlistReaderTest, ABufferReadAgainKeepsItsSkipSet) {
  TextBuffer buffer;
  // The number changes with each read, so text left over from the read before would show in the
  // entries.
  for (int read = 0; read < 3; ++read) {
    const std::string text = InRoot("<key>N</key><integer>" + std::to_string(read) + "</integer>");
    buffer.SetData(text.data(), static_cast<SInt32>(text.size()));
    PlistTag root;
    ASSERT_EQ(PlistTag::ReadBuffer(&root, &buffer), 0);
    EXPECT_EQ(Entries(root), "1 integer [N] = [" + std::to_string(read) + "]\n");
  }
  // This counts on RemoveSkipChar taking out one copy: had a read added the character a second
  // time, IsSkipChar would still answer true after the removal.
  for (char c : {'\t', '<', '>'}) {
    EXPECT_TRUE(buffer.IsSkipChar(c)) << int(c);
    buffer.RemoveSkipChar(c);
    EXPECT_FALSE(buffer.IsSkipChar(c)) << int(c) << " was there more than once";
  }
  // Other characters must not have got into the set. The cast makes the third element a char like
  // the rest; a bare 0xCA is an int, and the type of the list could not be deduced.
  for (char c : {' ', ',', static_cast<char>(0xCA), ';'}) EXPECT_FALSE(buffer.IsSkipChar(c)) << int(c);
}

// A text the reader would have to guess at is declined whole: the game saves
// what it read over the file, and whatever a guess left out would be lost.
// Each text differs from a list the reader takes by one fault.
TEST(PlistReaderTest, DeclinesWhatItWouldHaveToGuessAt) {
  // A sound row to follow the damaged one in the first case: a reader that skipped the damage and
  // went on would have something to return, and the case would catch it.
  const std::string row = "<dict><key>Name</key><string>A</string><key>Score</key><integer>5</integer></dict>";
  // Two spellings below matter. NUL bytes are added through std::string(n, '\0'), since a NUL
  // inside a literal would end the text there. A hex escape takes in every hex digit after it, so
  // "\x02" "B" is split in two: written as "\x02B" it would be the single character 0x2B. The 'e'
  // after "\x1F" is split off for the same reason, while the 'v' after "\x01" is no hex digit and
  // may stay.
  struct Case {
    // Shown through SCOPED_TRACE when the case fails, as many of the texts look nearly alike.
    const char* what;
    std::string text;
  } cases[] = {
      // Closing tags that close nothing open.
      {"a row's closing tag changed", InRoot("<key>Scores</key><array><dict><key>Name</key><string>A</string></Xict>" +
                                             row + "</array>")},
      {"an array closed as a dict", InRoot("<key>L</key><array><integer>1</integer></dict>")},
      {"a dict closed as an array", InRoot("<key>D</key><dict><key>A</key><integer>1</integer></array>")},
      {"a value closed by another's tag", InRoot("<key>A</key><integer>1</string>")},
      {"a key closed by a value's tag", InRoot("<key>A</string><integer>1</integer>")},
      {"a closing tag after the root", InRoot("<key>A</key><integer>1</integer>") + "</dict>"},
      {"a closing tag with a blank before its name", InRoot("<key>A</key><integer>1</ integer>")},
      {"a closing tag with an attribute", "<dict></dict a=\"1\">"},
      // Texts that end before the root closes.
      {"cut after an entry", "<dict><key>A</key><integer>1</integer>"},
      {"cut inside a value in a nested dict", "<dict><key>D</key><dict><key>A</key><string>par"},
      {"cut inside a tag", "<dict><key>A</key><str"},
      {"cut inside the root's closing tag", "<dict><key>A</key><true/></dict"},
      {"a plist element never closed", "<plist><dict><key>A</key><true/></dict>"},
      {"a CDATA section with no end", InRoot("<key>A</key><string><![CDATA[a</string>")},
      {"a comment with no end", InRoot("<key>A</key><string>a</string><!-- </dict>")},
      {"an instruction with no end", InRoot("<key>A</key><string>a<?p </string>")},
      // Names no list uses.
      {"a key element misnamed", InRoot("<Qey>A</Qey><integer>1</integer>")},
      {"a boolean element", InRoot("<key>A</key><boolean>yes</boolean>")},
      {"a plist element inside", InRoot("<key>A</key><plist/>")},
      {"a dict misnamed", InRoot("<key>A</key><Xict></Xict>")},
      {"a control byte in an element name", InRoot("<key>A</key><integer\x01>5</integer\x01>")},
      {"a name that is ?xml once its control bytes are dropped",
       InRoot("<key>A</key><string>a</string><" + std::string(2, '\0') + "?xml version=\"1.0\">")},
      {"a name that is !-- once its control bytes are dropped",
       InRoot("<key>A</key><string>a</string><\x01!--note>x</\x01!--note>")},
      {"a blank after the '<'", InRoot("< key>A</key><integer>1</integer>")},
      // Keys and values out of their pairs.
      {"a value first in a dict", InRoot("<integer>1</integer>")},
      {"a second value after one key", InRoot("<key>A</key><integer>1</integer><integer>2</integer>")},
      {"a key with no value before the dict closes", InRoot("<key>A</key><integer>1</integer><key>B</key>")},
      {"a key after a key", InRoot("<key>A</key><key>B</key><integer>1</integer>")},
      {"an empty key after a key", InRoot("<key>A</key><key/><integer>1</integer>")},
      {"a key in an array", InRoot("<key>L</key><array><key>x</key><integer>1</integer></array>")},
      {"an empty key in an array", InRoot("<key>L</key><array><key/><integer>1</integer></array>")},
      // Around the root.
      {"no root", "no root here"},
      {"an empty plist element", "<plist/>"},
      {"an array at the root", "<plist><array><dict/></array></plist>"},
      {"text before the root", "a<dict/>"},
      {"text after the root", "<dict/>x"},
      {"a second root", "<dict/><dict/>"},
      {"a second root in the plist element", "<plist><dict/><dict/></plist>"},
      {"entries after the root", "<dict/><key>A</key><integer>1</integer>"},
      {"a document type after the root", "<dict/><!DOCTYPE plist>"},
      {"the XML declaration after a blank", " <?xml version=\"1.0\"?><dict/>"},
      {"the XML declaration inside", InRoot("<?xml version=\"1.0\"?>")},
      {"an instruction without a target", "<? x?><dict/>"},
      {"a CDATA section before the root", "<![CDATA[x]]><dict/>"},
      {"a declaration inside", InRoot("<!ELEMENT x>")},
      // Text XML does not hold.
      {"an '&' naming nothing", InRoot("<key>A</key><string>R&D</string>")},
      {"an unknown entity", InRoot("<key>A</key><string>&bogus;</string>")},
      {"a reference without its ';'", InRoot("<key>A</key><string>&amp</string>")},
      {"a reference of no number", InRoot("<key>A</key><string>&#xZZ;</string>")},
      {"a reference to a control character", InRoot("<key>A</key><string>A&#1;B</string>")},
      {"a reference to NUL in a key", InRoot("<key>A&#0;B</key><integer>1</integer>")},
      {"a key of a control character after a named sibling",
       InRoot("<key>Score</key><integer>100</integer><key>&#1;</key><integer>999999</integer>")},
      {"a reference to U+FFFE", InRoot("<key>A</key><string>&#xFFFE;</string>")},
      {"a control byte in a value", InRoot("<key>A</key><string>A\x02" "B</string>")},
      {"a control byte in a key", InRoot("<key>Le\x01v\x1F" "el</key><integer>3</integer>")},
      {"a NUL after the root", "<dict/>" + std::string(1, '\0')},
      {"']]>' in text", InRoot("<key>A</key><string>a]]>b</string>")},
      {"'--' in a comment", InRoot("<!-- a -- b -->")},
      {"'--->' closing a comment", InRoot("<!-- a --->")},
      {"an '&' naming nothing between entries", InRoot("R&D<key>A</key><integer>1</integer>")},
      // Attributes.
      {"an attribute without quotes", "<dict a=1/>"},
      {"an attribute without a value", "<dict a/>"},
      {"an attribute twice", "<dict a=\"1\" a=\"2\"/>"},
      {"a '<' in an attribute", "<dict a=\"<\"/>"},
      {"an '&' naming nothing in an attribute", "<dict a=\"R&D\"/>"},
      {"attributes without a blank between", "<dict a=\"1\"b=\"2\"/>"},
      {"a blank inside '/>'", InRoot("<key>A</key><true/ >")},
      // Values their types cannot hold.
      {"an integer with a letter", InRoot("<key>A</key><integer>1x00</integer>")},
      {"an empty integer", InRoot("<key>A</key><integer></integer>")},
      {"an integer of one blank", InRoot("<key>A</key><integer> </integer>")},
      {"an integer written in hex", InRoot("<key>A</key><integer>0x10</integer>")},
      {"an integer with a point", InRoot("<key>A</key><integer>1.5</integer>")},
      {"an integer with a blank after its sign", InRoot("<key>A</key><integer>- 5</integer>")},
      {"two integers", InRoot("<key>A</key><integer>12 34</integer>")},
      {"a real of letters", InRoot("<key>A</key><real>abc</real>")},
      {"a real without its exponent", InRoot("<key>A</key><real>1e</real>")},
      {"an empty real", InRoot("<key>A</key><real/>")},
      {"a real of two points", InRoot("<key>A</key><real>1.2.3</real>")},
      {"a real in hex", InRoot("<key>A</key><real>0x1p3</real>")},
      {"a thirteenth month", InRoot("<key>A</key><date>2024-13-01T00:00:00Z</date>")},
      {"the 29th of February in a common year", InRoot("<key>A</key><date>2023-02-29T00:00:00Z</date>")},
      {"the 24th hour", InRoot("<key>A</key><date>2024-05-06T24:00:00Z</date>")},
      {"the year 0", InRoot("<key>A</key><date>0000-01-01T00:00:00Z</date>")},
      {"a date after a blank", InRoot("<key>A</key><date> 2024-05-06T07:08:09Z</date>")},
      {"a day without its time", InRoot("<key>A</key><date>2024-05-06</date>")},
      {"Base64 with a high byte", InRoot("<key>A</key><data>QQ\xC3\xA9==</data>")},
      {"Base64 of a broken group", InRoot("<key>A</key><data>QUJ</data>")},
      {"Base64 of three '='", InRoot("<key>A</key><data>Q===</data>")},
      {"Base64 with a '#'", InRoot("<key>A</key><data>QU#JD</data>")},
      {"Base64 going on after '='", InRoot("<key>A</key><data>QQ==QQ==</data>")},
  };
  // The checks in this loop are EXPECTs, so one text wrongly taken does not keep the later cases
  // from running.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlistTag root;
    // The root starts with a child of its own. Entries must still come out empty, which shows that
    // a refused read also drops what the root held before, and does not merely add nothing.
    PlistTag::NewTag(&root, "string", "stale", "");
    EXPECT_EQ(Read(&root, c.text), kErrFailed) << c.text;
    EXPECT_EQ(Entries(root), "") << "nothing of the text is kept";
  }
}

// What every writer writes, and the forms XML allows around it, still read.
TEST(PlistReaderTest, TakesWhatIsWellFormed) {
  // The entries are in Dump's format and show what the reader keeps. Numbers stay as written, with
  // blanks, signs and zeros: "007" is not turned into 7. Base64 loses its blanks, so "QUJD" and
  // "QQ==" on two lines become QUJDQQ==. A boolean holds "true/" even when its element has text
  // inside.
  struct Case {
    const char* what;
    std::string text;
    // A character the tree cannot hold comes out as '?': &#x10FFFF; gives one, and
    // &#xD7FF;&#xE000; gives two.
    std::string entries;
  } cases[] = {
      {"integers with blanks, signs and leading zeros",
       InRoot("<key>A</key><integer> -5\n</integer><key>B</key><integer>+7</integer><key>C</key><integer>007</integer>"),
       "1 integer [A] = [ -5\n]\n1 integer [B] = [+7]\n1 integer [C] = [007]\n"},
      {"reals of every form",
       InRoot("<key>A</key><real>1e+100</real><key>B</key><real>-Infinity</real><key>C</key><real>nan</real>"
              "<key>D</key><real>.5</real><key>E</key><real>5.</real><key>F</key><real>-2.5E-3</real>"),
       "1 real [A] = [1e+100]\n1 real [B] = [-Infinity]\n1 real [C] = [nan]\n1 real [D] = [.5]\n"
       "1 real [E] = [5.]\n1 real [F] = [-2.5E-3]\n"},
      {"a leap day with a blank after it", InRoot("<key>A</key><date>2024-02-29T23:59:59Z\n</date>"),
       "1 date [A] = [2024-02-29T23:59:59Z\n]\n"},
      {"Base64 over lines, and empty", InRoot("<key>A</key><data>\n\tQUJD\n\tQQ==\n</data><key>B</key><data/>"),
       "1 data [A] = [] data QUJDQQ==\n1 data [B] = []\n"},
      {"an empty key, and a boolean with text", InRoot("<key/><true>x</true>"), "1 boolean [] = [true/]\n"},
      {"blanks before the '>' of tags", "<dict ><key >A</key ><integer >1</integer\n></dict\t>", "1 integer [A] = [1]\n"},
      {"attributes of both quotes", "<plist version='1.0' a = \"x\"><dict b='&amp;'/></plist>", ""},
      {"a byte-order mark, the declaration and a document type with an internal subset",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE plist [ <!ELEMENT plist ANY> <!ATTLIST plist a CDATA 'x>'> ]>\n"
       "<?xml-stylesheet href=\"a\"?><plist>" + InRoot("<key>A</key><true/>") + "</plist>\n<!-- end -->\n<?done?>\n",
       "1 boolean [A] = [true/]\n"},
      {"text between entries, which names nothing", InRoot("\n note &amp; <key>A</key>x<true/><![CDATA[y]]>"),
       "1 boolean [A] = [true/]\n"},
      {"references to characters XML holds", InRoot("<key>&#9;&#xA;&#13;&#x10FFFF;</key><string>&#xD7FF;&#xE000;</string>"),
       "1 string [\t\n\r?] = [??]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlistTag root;
    // An ASSERT, unlike the checks for refused texts: without a tree from the first read there is
    // nothing to save, so the test ends here.
    ASSERT_EQ(Read(&root, c.text), 0) << c.text;
    EXPECT_EQ(Entries(root), c.entries);
    // A second root, so that nothing of the first tree can stand in for what the saved text lacks.
    PlistTag again;
    // The save must carry over even what is easily lost, such as the TAB, line feed and carriage
    // return in a key or the blanks around an integer.
    ASSERT_EQ(Read(&again, Write(&root)), 0) << "the save reads again";
    EXPECT_EQ(Entries(again), c.entries);
  }
}

// Lists python3's plistlib writes of random trees (every kind of value and
// text XML holds, nested containers) read as plistlib reads them, but for
// what the tree cannot hold (text beyond Latin-1, keys past 31 bytes, values
// past 254), and read the same again once saved (where the writer takes the
// tree).
TEST(PlistReaderTest, RandomListsFromPlistlibReadAsPlistlibReadsThem) {
  // The script, PlistlibTrees and the loop below all take this count and have to agree on it, as
  // expected is indexed by the number of the list.
  constexpr int kLists = 300;
  testsupport::TempDir dir;
  const std::string folder = dir / "lists";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const testsupport::PlistlibResult made = testsupport::RunPython(
      std::string(DUVUVU_TESTS_DIR) + "/DO Duvuvu/Core/data/plistlib-random.py", {folder, std::to_string(kLists), "1"});
  // A machine without python3 skips the test, but a script that ran and failed is a failure,
  // reported with its output.
  if (!made.available) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(made.status, 0) << made.out;
  std::string failure;
  // One comparable text for each list, as plistlib itself reads it, in the order of the file
  // numbers. An empty failure means the trees were made.
  const std::vector<std::string> expected = testsupport::PlistlibTrees({folder}, kLists, &failure);
  ASSERT_EQ(failure, "");
  for (int n = 0; n < kLists; ++n) {
    // Enough for the name: "/0299.plist" is 11 characters and a NUL.
    char name[16];
    std::snprintf(name, sizeof name, "/%04d.plist", n);
    SCOPED_TRACE(name);
    const std::string text = testsupport::ReadFile(folder + name);
    PlistTag root;
    ASSERT_EQ(Read(&root, text), 0) << text;
    // An EXPECT, so the save of this list and the remaining lists are still checked after a
    // mismatch.
    EXPECT_EQ(testsupport::ComparableTree(&root), expected[static_cast<size_t>(n)]) << text;
    // The root has no key. Passing true keeps that from counting against it, so only the tags
    // below it decide. A tree the writer would refuse has still been compared with plistlib's by
    // now.
    if (!Writable(&root, true)) continue;
    PlistTag again;
    ASSERT_EQ(Read(&again, Write(&root)), 0);
    // Compared with the first tree and not with plistlib's, so this checks the save alone,
    // whatever the comparison above gave.
    EXPECT_EQ(testsupport::ComparableTree(&again), testsupport::ComparableTree(&root));
  }
}

}  // namespace
