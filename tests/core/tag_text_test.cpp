/*
 * Pins down the dialect that TagText reads and writes, which is looser than XML. Reading goes in
 * steps: load text from a string, file or UserStore, choose a node name with SetMainNode, make one
 * match current with LoadNode, counting from 1, then ask for items by name. Node names match with
 * case, item names without ASCII case, and a value ends at the next closing tag of any name. The
 * writing methods append CRLF-ended lines to the document text, which can be saved or given to a
 * second reader. Tables of cases drive most of the rules, with a fresh object for each row.
 */
#include "core/platform/tag_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/platform/user_store.h"
#include "file_user_store.h"
#include "system_calls.h"
#include "temp_dir.h"

namespace cw {
namespace {

using test::FileUserStore;

// Node numbers run from 1 to Nodes() inclusive, and GetNodeData fetches by number without a
// LoadNode call first.
std::vector<std::string> AllNodes(TagText& xml) {
  std::vector<std::string> out;
  for (std::uint32_t i = 1; i <= xml.Nodes(); ++i) out.push_back(xml.GetNodeData(i));
  return out;
}

// Loading as a UTF-8 stream leaves line ends and the final line alone, so expected contents can be
// written exactly as in the input.
TagText FromText(const std::string& text) {
  TagText xml;
  xml.LoadFromStream(text, TextEncoding::Utf8);
  return xml;
}

// An empty contents list also means that SetMainNode must return false; a list holding one empty
// string is a node that was found.
struct NodeCase {
  const char* name;
  std::string doc;
  const char* node;
  std::vector<std::string> contents;
};

TEST(TagText, LocatesNodes) {
  // There is no nesting. In the nested row the first node runs to the first closing tag and gives
  // "a", the inner opening tag and "b"; the search goes on behind it, skips "c" and finds "d". An
  // opening tag with no close after it counts as one empty node and ends the search, so the
  // unclosed row has two nodes, not three. Tags with attributes never match.
  const NodeCase cases[] = {
      {"two in order", "<a><g>1</g>x<g>2</g></a>", "g", {"1", "2"}},
      {"absent", "<a><b>1</b></a>", "g", {}},
      {"empty document", "", "g", {}},
      {"name matched with case", "<AppSettings><x>1</x></AppSettings>", "appsettings", {}},
      {"attributes and self-closing are no nodes", "<g id=\"1\">a</g><g/><g>b</g>", "g", {"b"}},
      {"games is not game", "<games><game>1</game></games>", "game", {"1"}},
      {"nested ends at first close", "<g>a<g>b</g>c</g><g>d</g>", "g", {"a<g>b", "d"}},
      {"empty node", "<g></g><g>x</g>", "g", {"", "x"}},
      {"last without close counts empty", "<g>1</g><g>2", "g", {"1", ""}},
      {"unclosed ends the search", "<g>1</g><g>2<g>3", "g", {"1", ""}},
      {"content with line ends", "<g>\r\n  <i>1</i>\r\n</g>", "g", {"\r\n  <i>1</i>\r\n"}},
  };
  for (const NodeCase& c : cases) {
    TagText xml = FromText(c.doc);
    EXPECT_EQ(xml.SetMainNode(c.node), !c.contents.empty()) << c.name;
    EXPECT_EQ(xml.Nodes(), c.contents.size()) << c.name;
    EXPECT_EQ(AllNodes(xml), c.contents) << c.name;
  }
}

TEST(TagText, SecondMainNodeOnSameDocument) {
  TagText xml = FromText(
      "<configuration><datVersion>7</datVersion></configuration>"
      "<game><title>A</title></game><game><title>B</title></game>");
  xml.SetMainNode("configuration");
  ASSERT_TRUE(xml.LoadNode(1));
  EXPECT_EQ(xml.GetItem("datversion"), "7");
  // Choosing another name searches the whole document again, not just the node loaded before, so
  // one loaded text serves both kinds of node.
  xml.SetMainNode("game");
  EXPECT_EQ(xml.Nodes(), 2u);
  ASSERT_TRUE(xml.LoadNode(2));
  EXPECT_EQ(xml.GetItem("title"), "B");
}

TEST(TagText, LoadNodeOutOfRangeKeepsCurrentNode) {
  TagText xml = FromText("<n><i>first</i></n><n><i>second</i></n>");
  xml.SetMainNode("n");
  ASSERT_TRUE(xml.LoadNode(1));
  // Both ends are tried: 0 is below the first number and 3 is one past the two nodes. A refused
  // number leaves node 1 current, as the reads below show.
  EXPECT_FALSE(xml.LoadNode(0));
  EXPECT_FALSE(xml.LoadNode(3));
  EXPECT_FALSE(xml.LoadNode(-1));
  EXPECT_EQ(xml.NodeData(), "<i>first</i>");
  EXPECT_EQ(xml.GetItem("i"), "first");

  TagText none = FromText("<x></x>");
  none.SetMainNode("n");
  EXPECT_FALSE(none.LoadNode(1));
  // Starts as the opposite of the default, so the false seen afterwards must have been written by
  // ReadBool. With no node loaded, each read gives its fallback.
  bool b = true;
  none.ReadBool("i", b, false);
  EXPECT_FALSE(b);
  EXPECT_EQ(none.GetItem("i"), "");
  EXPECT_EQ(none.GetItemInt("i"), 0);
}

struct ItemCase {
  const char* name;
  std::string node;  // the node's content
  const char* item;
  std::string value;  // GetItem
};

TEST(TagText, ReadsItems) {
  // The CDATA markers are removed as text, the first opening and the first closing one, each
  // wherever it stands. In the row with two closing markers, x, y and z join up and the second
  // closing marker stays. The files row shows the cost of ending at any closing tag: the value
  // stops inside the first child. A missing item and an empty one both give "".
  const ItemCase cases[] = {
      {"plain", "<title>Game</title>", "title", "Game"},
      {"item name without case", "<datVersion>2401</datVersion>", "DATVERSION", "2401"},
      {"stored in other case", "<DATVERSION>2401</DATVERSION>", "datVersion", "2401"},
      {"value kept as stored", "<t>  A  b </t>", "t", "  A  b "},
      {"entity not decoded", "<t>Yoshi Touch &amp; Go</t>", "t", "Yoshi Touch &amp; Go"},
      {"ends at first closing tag of any name", "<t>a</x>b</t>", "t", "a"},
      {"children: up to the first child's close", "<files><r e=\"1\">C2</r></files>", "files",
       "<r e=\"1\">C2"},
      {"first occurrence counts", "<t>one</t><t>two</t>", "t", "one"},
      {"attributes: not found", "<t lang=\"en\">x</t>", "t", ""},
      {"self-closing: not found", "<t/>", "t", ""},
      {"missing", "<a>1</a>", "t", ""},
      {"no closing tag after it", "<t>open", "t", ""},
      {"CDATA stripped", "<t><![CDATA[a <b> & c]]></t>", "t", "a <b> & c"},
      {"empty CDATA", "<t><![CDATA[]]></t>", "t", ""},
      {"first CDATA markers removed anywhere", "<t>x<![CDATA[y]]>z]]></t>", "t", "xyz]]>"},
      {"lone close marker removed", "<t>a]]>b</t>", "t", "ab"},
      {"non-ASCII is not folded", "<T\xC3\x89>v</T\xC3\x89>", "t\xC3\xA9", ""},
      {"non-ASCII name as stored", "<T\xC3\x89>v</T\xC3\x89>", "t\xC3\x89", "v"},
  };
  for (const ItemCase& c : cases) {
    TagText xml = FromText("<n>" + c.node + "</n>");
    xml.SetMainNode("n");
    ASSERT_TRUE(xml.LoadNode(1)) << c.name;
    EXPECT_EQ(xml.GetItem(c.item), c.value) << c.name;
  }
}

TEST(TagText, ItemsOnlyInsideTheLoadedNode) {
  TagText xml = FromText("<n><a>1</a></n><b>2</b>");
  xml.SetMainNode("n");
  xml.LoadNode(1);
  EXPECT_EQ(xml.GetItem("a"), "1");
  EXPECT_EQ(xml.GetItem("b"), "");
}

// With the default true, a false result proves that the item was found and judged; only the row
// with another item name relies on the default.
struct BoolCase {
  std::string node;
  bool expected;  // with the default true
};

TEST(TagText, ReadBoolTakesOnlyAOne) {
  const BoolCase cases[] = {
      {"<b>1</b>", true},
      {"<b>0</b>", false},
      {"<b>true</b>", false},
      {"<b> 1</b>", false},
      {"<b></b>", false},
      {"<b>11</b>", false},
      {"<b><![CDATA[1]]></b>", false},
      {"<B>1</B>", true},
      {"<other>0</other>", true},
  };
  for (const BoolCase& c : cases) {
    TagText xml = FromText("<n>" + c.node + "</n>");
    xml.SetMainNode("n");
    xml.LoadNode(1);
    // Begins as the wrong answer, so a ReadBool that left its argument untouched would fail. The
    // CDATA row is false although GetItemInt accepts a number in the same wrapping.
    bool value = !c.expected;
    xml.ReadBool("b", value, true);
    EXPECT_EQ(value, c.expected) << c.node;
  }
  TagText xml = FromText("<n></n>");
  xml.SetMainNode("n");
  xml.LoadNode(1);
  bool value = true;
  xml.ReadBool("b", value, false);
  EXPECT_FALSE(value) << "missing item gives the default";
}

struct IntCase {
  const char* text;
  std::int32_t value;
};

TEST(TagText, GetItemIntForms) {
  // Leading spaces, one sign and a hexadecimal prefix are allowed, and everything after them must
  // be digits; a tab or trailing space spoils the number. Decimals must fit 32 signed bits.
  // Hexadecimal may fill all 32 bits and is taken as two's complement, so $FFFFFFFF is -1, while
  // $100000000 needs a 33rd bit and fails. Failure gives 0, which a caller can't tell from a
  // stored 0.
  const IntCase cases[] = {
      {"42", 42},
      {"-17", -17},
      {"+5", 5},
      {"   12", 12},
      {"007", 7},
      {"12 ", 0},
      {"12a", 0},
      {"1 2", 0},
      {"-", 0},
      {"+", 0},
      {"", 0},
      {"\t3", 0},
      {"$1F", 31},
      {"$1f", 31},
      {"0x1F", 31},
      {"0X1f", 31},
      {"-$10", -16},
      {" -0x10", -16},
      {"$", 0},
      {"0x", 0},
      {"$G", 0},
      {"x1F", 0},
      {"1e3", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", INT32_MIN},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
      {"$7FFFFFFF", 2147483647},
      {"$FFFFFFFF", -1},
      {"$100000000", 0},
      {"<![CDATA[7]]>", 7},
  };
  for (const IntCase& c : cases) {
    TagText xml = FromText(std::string("<n><v>") + c.text + "</v></n>");
    xml.SetMainNode("n");
    xml.LoadNode(1);
    EXPECT_EQ(xml.GetItemInt("v"), c.value) << '"' << c.text << '"';
  }
}

TEST(TagText, LookupsNeedADocument) {
  test::TempDir dir;
  test::WriteBytes(dir / "doc.xml",
                   {'<', 'n', '>', '<', 'i', '>', '5', '<', '/', 'i', '>', '<', '/', 'n', '>'});
  TagText xml;
  xml.LoadFromFile(dir / "doc.xml");
  xml.SetMainNode("n");
  ASSERT_TRUE(xml.LoadNode(1));
  EXPECT_EQ(xml.GetItemInt("i"), 5);
  // Loading a missing file empties the document; the node's text stays but is no longer read.
  xml.LoadFromFile(dir / "missing.xml");
  EXPECT_EQ(xml.Data(), "");
  // A caller that loads again therefore has to choose its node again before reading items.
  EXPECT_EQ(xml.NodeData(), "<i>5</i>");
  EXPECT_EQ(xml.GetItem("i"), "");
}

TEST(TagText, WritesLines) {
  TagText xml;
  // An empty comment adds nothing to the line, not even the slashes.
  xml.WOpenNode("A", "");
  xml.WAddChildBool("B", true, "");
  xml.WAddChildInt("C", 2);
  xml.WAddChild("D", "");
  xml.WCloseNode("A");
  EXPECT_EQ(xml.Data(),
            "<A>\r\n"
            "    <B>1</B>\r\n"
            "    <C>2</C>\r\n"
            "    <D></D>\r\n"
            "</A>\r\n");

  TagText more;
  more.WOpenNode("S", "// note");
  // The last argument asks for CDATA. It takes effect only for a value that isn't empty, as the
  // next call shows.
  more.WAddChild("x", "a&b<c", "why", true);
  more.WAddChild("y", "", "", true);
  more.WAddChildBool("z", false, "off");
  // Written as a subtraction because 2147483648 does not fit an int, so negating it would not be
  // an int constant.
  more.WAddChildInt("n", -2147483647 - 1);
  // Raw data gets a line end but no indent. The node opened above is never closed, and the writer
  // accepts that.
  more.WAddData("raw");
  EXPECT_EQ(more.Data(),
            "<S> // // note\r\n"
            "    <x><![CDATA[a&b<c]]></x> // why\r\n"
            "    <y></y>\r\n"
            "    <z>0</z> // off\r\n"
            "    <n>-2147483648</n>\r\n"
            "raw\r\n");
}

TEST(TagText, WrittenDocumentReadsBack) {
  TagText w;
  w.WOpenNode("Opts", "c");
  w.WAddChild("Path", "/a & b/<x>");
  // The value is cut before its closing marker is reached, leaving the opening marker and "k"; the
  // marker is then removed and "k" remains. CDATA thus does not protect a closing tag inside a
  // value, while the ampersand and lone angle brackets in Path survive without it.
  w.WAddChild("Cd", "k</z", "", true);
  w.WCloseNode("Opts");
  TagText r = FromText(w.Data());
  r.SetMainNode("Opts");
  ASSERT_TRUE(r.LoadNode(1));
  EXPECT_EQ(r.GetItem("path"), "/a & b/<x>");
  // A value holding "</" cannot come back whole: the dialect ends values there.
  EXPECT_EQ(r.GetItem("cd"), "k");
}

struct FileCase {
  const char* name;
  // Raw file content. Rows with zero bytes pass a length, since a plain literal would end at the
  // first one.
  std::string bytes;
  std::string data;
};

TEST(TagText, LoadFromFileDecodesAndNormalisesLines) {
  // The byte order mark decides the encoding, and without one the text is read as Windows-1252, so
  // the two UTF-8 bytes of an accented letter turn into two characters. In the UTF-16LE row, D83D
  // and DE00 are a surrogate pair that becomes one four-byte UTF-8 character. CR, LF and CRLF each
  // count as one break, so LF followed by CR is two. A missing final break is added, except to an
  // empty file.
  const FileCase cases[] = {
      {"UTF-8 with BOM", "\xEF\xBB\xBFPok\xC3\xA9mon", "Pok\xC3\xA9mon\r\n"},
      {"UTF-8 without BOM reads as ANSI", "Pok\xC3\xA9mon", "Pok\xC3\x83\xC2\xA9mon\r\n"},
      {"Windows-1252", "Pok\xE9mon \x80", "Pok\xC3\xA9mon \xE2\x82\xAC\r\n"},
      {"UTF-16LE", std::string("\xFF\xFEP\0\xE9\0\x3D\xD8\x00\xDE", 10),
       "P\xC3\xA9\xF0\x9F\x98\x80\r\n"},
      {"UTF-16BE", std::string("\xFE\xFF\0P\0\xE9", 6), "P\xC3\xA9\r\n"},
      {"line ends", "a\nb\r\nc\rd\n\re", "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"},
      {"one break at the end", "a\r\n", "a\r\n"},
      {"empty lines kept", "a\n\n", "a\r\n\r\n"},
      {"empty file", "", ""},
      {"broken UTF-8 after BOM",
       "\xEF\xBB\xBF"
       "a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b\r\n"},
  };
  test::TempDir dir;
  for (const FileCase& c : cases) {
    const std::string path = dir / "f.xml";
    test::WriteBytes(path, std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
    // The constructor that takes a path loads the file at once, by the same rules as LoadFromFile.
    TagText xml(path);
    EXPECT_EQ(xml.Data(), c.data) << c.name;
  }
}

TEST(TagText, LoadFromFileMissingAndUnreadable) {
  test::TempDir dir;
  // Begins with text, so an empty document afterwards shows that the failed load cleared it.
  TagText xml = FromText("old");
  xml.LoadFromFile(dir / "none.xml");
  EXPECT_EQ(xml.Data(), "");
  xml.LoadFromFile(dir / "no-folder/none.xml");
  EXPECT_EQ(xml.Data(), "");
  xml.LoadFromFile(dir.str());  // a folder is no file
  EXPECT_EQ(xml.Data(), "");

  // A file that exists but cannot be opened for reading (root included): on Windows one another
  // program holds open with no sharing.
#ifdef _WIN32
  const test::HeldExclusively held(dir / "locked.xml");
  ASSERT_TRUE(held.ok());
#else
  // The link leads to a proc entry meant for writing only, which gives a file that is present but
  // can't be read.
  std::filesystem::create_symlink("/proc/self/clear_refs", dir / "locked.xml");
#endif
  // A missing file counts as empty, but one that is there and can't be read must throw, or its
  // content would pass for an empty document.
  EXPECT_THROW(xml.LoadFromFile(dir / "locked.xml"), std::runtime_error);
}

TEST(TagText, LoadFromStreamDecodesWithoutLineChanges) {
  TagText xml;
  // Only the encoding changes here: the lone LF stays and no final break is added. In the UTF-8
  // load below even the byte order mark stays in the text.
  xml.LoadFromStream("a\nb\xE9", TextEncoding::Ansi);
  EXPECT_EQ(xml.Data(), "a\nb\xC3\xA9");
  xml.LoadFromStream("\xEF\xBB\xBFx\r", TextEncoding::Utf8);
  EXPECT_EQ(xml.Data(), "\xEF\xBB\xBFx\r");
}

// Both directions throw, which shows the difference between them: loading hands the message back
// as its result, and saving lets the exception through.
class FailingStore : public UserStore {
 public:
  std::string ReadString(const std::string&, const std::string&) override {
    throw std::runtime_error("Invalid data type for 'Settings'");
  }
  void WriteString(const std::string&, const std::string&, const std::string&) override {
    throw std::runtime_error("Access denied");
  }
};

TEST(TagText, RegistryLoadReportsFailureAndKeepsDocument) {
  test::TempDir dir;
  FileUserStore store(dir.path());
  TagText writer;
  writer.WOpenNode("N", "");
  writer.WCloseNode("N");
  writer.WSaveToRegistry(store, "Software\\Test", "Value");
  // Equal sizes mean that the stored value has no terminator or byte order mark added.
  EXPECT_EQ(test::ReadBytes(dir / "Software/Test/Value").size(), writer.Data().size());

  TagText reader;
  EXPECT_EQ(reader.LoadFromRegistry(store, "Software\\Test", "Value"), "");
  EXPECT_EQ(reader.Data(), "<N>\r\n</N>\r\n");
  // The empty result means success, so a caller can't learn from it that the value was missing.
  // The earlier document is replaced all the same.
  EXPECT_EQ(reader.LoadFromRegistry(store, "Software\\Test", "Other"), "");
  EXPECT_EQ(reader.Data(), "") << "a missing value reads as empty text";

  FailingStore failing;
  TagText kept = FromText("<N><i>1</i></N>");
  // The document is replaced only after a successful read, so the old text survives this failure.
  EXPECT_EQ(kept.LoadFromRegistry(failing, "K", "V"), "Invalid data type for 'Settings'");
  EXPECT_EQ(kept.Data(), "<N><i>1</i></N>");
  EXPECT_THROW(writer.WSaveToRegistry(failing, "K", "V"), std::runtime_error);
}

}  // namespace
}  // namespace cw
