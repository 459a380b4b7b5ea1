/*
 * Checks the DOM from both ends: text parsed from memory or from files in a temporary folder, and
 * trees built by calls, saved and loaded again. The first tests read attributes and child nodes,
 * the next ones write and read back, and the later ones feed input that has to be refused. Handles
 * such as `root` point into the document's tree, so each test keeps its document alive while it
 * uses them and takes new ones after another load.
 */
#include "filemanager/common/xml_dom.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "filemanager/common/temp_folder_for_tests.h"
#include "filemanager/common/testing/unblocking_pipe.h"

namespace toblins {
namespace {

using testing::TempFolder;

// An absent attribute gives an empty optional, which compares unequal to every string, so the ""
// expected for texture cannot be met by a missing attribute.
TEST(XmlDomTest, AttributesTellAbsentFromEmpty) {
    clsXmlDocument dom;
    ASSERT_TRUE(dom.LoadXml("<rgm name=\"Dog\" texture=\"\" desc=\"a &amp; b &lt;c&gt;\"/>"));
    const clsXmlElement root = dom.DocumentElement();
    EXPECT_EQ(root.TagName(), "rgm");
    EXPECT_EQ(root.GetAttribute("name"), "Dog");
    EXPECT_EQ(root.GetAttribute("texture"), "");
    EXPECT_EQ(root.GetAttribute("icon"), std::nullopt);
    EXPECT_EQ(root.GetAttribute("Name"), std::nullopt);  // names are case-sensitive
    EXPECT_EQ(root.GetAttribute("desc"), "a & b <c>");
}

// ReadAttribute gives the same texts into a string that already holds another (the loads reuse
// one), and leaves it alone when the attribute is absent.
TEST(XmlDomTest, ReadAttributeReplacesTheTextOrLeavesItWhenAbsent) {
    clsXmlDocument dom;
    ASSERT_TRUE(dom.LoadXml("<rgm name=\"Dog\" texture=\"\" desc=\"a &amp; b &lt;c&gt;\"/>"));
    const clsXmlElement root = dom.DocumentElement();
    const struct {
        const char* name;
        bool present;
        const char* text;
    } cases[] = {{"name", true, "Dog"},
                 {"texture", true, ""},
                 {"desc", true, "a & b <c>"},
                 {"icon", false, "earlier text, longer than a short string"},
                 {"Name", false, "earlier text, longer than a short string"}};
    // The 40-character text is set afresh in each round. "Dog" must replace it without leaving a
    // tail, and for an absent attribute the same 40 characters must still be there.
    for (const auto& c : cases) {
        std::string value = "earlier text, longer than a short string";
        EXPECT_EQ(root.ReadAttribute(c.name, value), c.present) << c.name;
        EXPECT_EQ(value, c.text) << c.name;
    }
    EXPECT_TRUE(root.HasTagName("rgm"));
    // A shorter and a longer tag both fail, since the comparison takes in the length as well as
    // the characters. An empty handle has no name at all, so it does not even match "".
    EXPECT_FALSE(root.HasTagName("rg"));
    EXPECT_FALSE(root.HasTagName("rgmx"));
    EXPECT_FALSE(root.HasTagName("RGM"));
    EXPECT_FALSE(clsXmlElement().HasTagName(""));
}

TEST(XmlDomTest, ChildNodesSkipWhiteSpaceButKeepCommentsAndOtherNodes) {
    clsXmlDocument dom;
    // Six nodes are expected: puppet, the comment, the processing instruction, the text, the CDATA
    // section and Sound. The CDATA section stays apart from the text before it because the parse
    // options do not ask for merging.
    ASSERT_TRUE(dom.LoadXml(
        "<scene>\n\t<puppet id=\"0\"/>\r\n  <!-- note --><?pi x?>text<![CDATA[c]]><Sound/>\n"
        "</scene>"));
    const auto nodes = dom.DocumentElement().ChildNodes();
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_EQ(nodes[0].AsElement()->TagName(), "puppet");
    for (int i : {1, 2, 3, 4}) {
        EXPECT_FALSE(nodes[i].IsElement()) << i;
        EXPECT_FALSE(nodes[i].AsElement().has_value()) << i;
    }
    EXPECT_EQ(nodes[5].AsElement()->TagName(), "Sound");

    // This load frees the first tree, so the handles in `nodes` must not be used from here on.
    ASSERT_TRUE(dom.LoadXml("<play>\n  \n</play>"));
    EXPECT_TRUE(dom.DocumentElement().ChildNodes().empty());
}

TEST(XmlDomTest, SaveWritesAttributesInOrderWithoutDeclarationAndReadsBack) {
    TempFolder temp;
    clsXmlDocument dom;
    // The root has to come from parsed text: CreateElement gives only unplaced elements, and
    // AppendChild needs a parent that already exists.
    ASSERT_TRUE(dom.LoadXml("<rgm></rgm>"));
    clsXmlElement root = dom.DocumentElement();
    ASSERT_TRUE(root.SetAttribute("name", "Dög \"Rex\" <1> & 'tab'\there\nline"));
    ASSERT_TRUE(root.SetAttribute("type", "model"));
    ASSERT_TRUE(root.SetAttribute("model", "..\\\\models"));
    ASSERT_TRUE(root.SetAttribute("name", "Dog"));  // replaced in place, keeps its position
    clsXmlElement joint = dom.CreateElement("joint");
    ASSERT_TRUE(joint.IsValid());
    ASSERT_TRUE(joint.SetAttribute("id", "0"));
    ASSERT_TRUE(root.AppendChild(joint));
    // The joint has a parent by now, which is what AppendChild refuses; a second placement would
    // link one node into the tree twice.
    EXPECT_FALSE(root.AppendChild(joint)) << "an element is placed only once";
    clsXmlElement animation = dom.CreateElement("animation");
    ASSERT_TRUE(animation.SetAttribute("desc", "Dög \"Rex\" <1> & 'tab'\there\nline"));
    ASSERT_TRUE(root.AppendChild(animation));
    ASSERT_TRUE(dom.Save(temp.file("dog.rgm")));

    const std::string text = temp.read("dog.rgm");
    // `rfind` with position 0 can match only at the very start, so this also shows that no XML
    // declaration comes first. The text after the joint is left open and is checked by reading it
    // back.
    EXPECT_EQ(
        text.rfind("<rgm name=\"Dog\" type=\"model\" model=\"..\\\\models\"><joint id=\"0\"/>", 0),
        0u)
        << text;

    // The tab and the line break in desc come back only if they were written as character
    // references; a raw one inside an attribute is turned into a blank by the XML rules for
    // attribute values.
    clsXmlDocument back;
    ASSERT_TRUE(back.Load(temp.file("dog.rgm")));
    const auto children = back.DocumentElement().ChildNodes();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[1].AsElement()->GetAttribute("desc"), "Dög \"Rex\" <1> & 'tab'\there\nline");
}

TEST(XmlDomTest, RefusesNamesAndTextsThatCouldNotBeReadBack) {
    clsXmlDocument dom;
    ASSERT_TRUE(dom.LoadXml("<scene/>"));
    clsXmlElement root = dom.DocumentElement();
    EXPECT_FALSE(root.SetAttribute("name", std::string("bell\x07")));
    // The explicit length 5 keeps the NUL and the x after it. Without it the string would end at
    // "nul" and be accepted.
    EXPECT_FALSE(root.SetAttribute("name", std::string("nul\0x", 5)));
    // The lead byte C3 announces two bytes and only one is there. In the next case C0 AF decodes
    // to 0x2F, below 0x80, the smallest code that may take two bytes.
    EXPECT_FALSE(root.SetAttribute("name", "\xC3"));          // cut-off UTF-8
    EXPECT_FALSE(root.SetAttribute("name", "\xC0\xAF"));      // overlong form
    EXPECT_FALSE(root.SetAttribute("name", "\xEF\xBF\xBE"));  // U+FFFE
    EXPECT_FALSE(root.SetAttribute("bad name", "x"));
    EXPECT_FALSE(root.SetAttribute("", "x"));
    // The four bytes decode to 0x1F3AD, inside the range 0x10000 to 0x10FFFF that XML 1.0 allows.
    EXPECT_TRUE(root.SetAttribute("name", "\xF0\x9F\x8E\xAD"));  // a four-byte character
    // An XML name cannot start with a digit, although digits may follow later in it.
    EXPECT_FALSE(dom.CreateElement("1joint").IsValid());
    EXPECT_FALSE(dom.CreateElement("").IsValid());
}

TEST(XmlDomTest, LoadFailsForMissingUnreadableOrMalformedFiles) {
    TempFolder temp;
    // One file for each way of not being a document: nothing at all, an unclosed root, a second
    // root, and text without any element.
    temp.write("empty.rgm", "");
    temp.write("open.rgm", "<rgm name=\"x\">");
    temp.write("two.rgm", "<rgm/><rgm/>");
    temp.write("text.rgm", "just text");
    temp.write("declared.rgm", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rgm name=\"x\"/>");
    clsXmlDocument dom;
    EXPECT_FALSE(dom.Load(temp.file("missing.rgm")));
    // A folder can be opened for reading, so it is the check for a regular file that refuses it.
    EXPECT_FALSE(dom.Load(temp.path() + "/"));  // a folder
    for (const char* name : {"empty.rgm", "open.rgm", "two.rgm", "text.rgm"}) {
        EXPECT_FALSE(dom.Load(temp.file(name))) << name;
        // A failed load leaves the document empty, because the old content is dropped before
        // parsing starts.
        EXPECT_FALSE(dom.DocumentElement().IsValid()) << name;
    }
    EXPECT_TRUE(dom.Load(temp.file("declared.rgm")));
    EXPECT_EQ(dom.DocumentElement().GetAttribute("name"), "x");
}

// Hostile files: each must fail to load (or load only its own text) without expanding entities or
// reaching outside the file; a runaway would show as the test's time-out.
// A named pipe in place of a document must not hang the window: it is refused at once.
TEST(XmlDomTest, NamedPipeIsRefusedWithoutWaiting) {
    TempFolder temp;
    clsXmlDocument dom;
    const auto result = testing::readFromIdlePipe(temp.file("pipe.rgm"),
                                                  [&] { return dom.Load(temp.file("pipe.rgm")); });
    // The non-blocking open returns although nobody writes to the pipe, and the file type then
    // rules it out before anything is read.
    EXPECT_FALSE(result.waited) << "Load waited for a writer";
    EXPECT_FALSE(result.read);
}

TEST(XmlDomTest, HostileFilesFailWithoutExpandingOrFetchingAnything) {
    TempFolder temp;
    temp.write("secret.txt", "SECRET-CONTENT");
    temp.write("outside.dtd", "<!ENTITY leak \"SECRET-DTD\">");

    std::string laughs = "<!DOCTYPE rgm [<!ENTITY a0 \"lol\">";
    // Each entity holds three of the one before it: a1 is 3 times "lol", a2 is 9 times, and a30
    // would be 3^30, about 2 * 10^14 times.
    for (int i = 1; i <= 30; ++i) {
        laughs += "<!ENTITY a" + std::to_string(i) + " \"&a" + std::to_string(i - 1) + ";&a" +
                  std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";\">";
    }
    laughs += "]><rgm name=\"&a30;\" model=\"m\">&a30;</rgm>";
    temp.write("laughs.rgm", laughs);
    temp.write("external.rgm", "<!DOCTYPE rgm [<!ENTITY x SYSTEM \"file://" +
                                   temp.file("secret.txt") +
                                   "\">]><rgm name=\"&x;\" model=\"m\">&x;</rgm>");
    temp.write("externaldtd.rgm", "<!DOCTYPE rgm SYSTEM \"" + temp.file("outside.dtd") +
                                      "\"><rgm name=\"&leak;\" model=\"m\"/>");
    temp.write("network.rgm",
               "<!DOCTYPE rgm SYSTEM \"http://127.0.0.1:9/x.dtd\"><rgm name=\"n\" model=\"m\"/>");
    // Harmless in itself: shows that any document type declaration is refused.
    temp.write("internal.rgm", "<!DOCTYPE rgm [<!ENTITY e \"ok\">]><rgm name=\"&e;\"/>");
    // This one has no document type, so it gets past that refusal and fails because a reference to
    // an undeclared entity is not well-formed.
    temp.write("undeclared.rgm", "<rgm name=\"&nothing;\" model=\"m\"/>");
    std::string deep;
    // The elements are never closed, so the text is not well-formed whatever depth the parser
    // reaches.
    for (int i = 0; i < 100000; ++i) {
        deep += "<a>";
    }
    temp.write("deep.rgm", deep);
    temp.write("hugeattribute.rgm",
               "<rgm name=\"" + std::string(12 * 1024 * 1024, 'x') + "\" model=\"m\"/>");

    for (const char* name : {"laughs.rgm", "external.rgm", "externaldtd.rgm", "network.rgm",
                             "internal.rgm", "undeclared.rgm", "deep.rgm"}) {
        clsXmlDocument dom;
        EXPECT_FALSE(dom.Load(temp.file(name))) << name;
    }
    // An attribute beyond libxml2's text limit fails; below it would load its own text only.
    clsXmlDocument dom;
    // Both outcomes pass, as the limit belongs to the library. If the file does load, the value
    // must be complete: 12,582,912 characters.
    if (dom.Load(temp.file("hugeattribute.rgm"))) {
        EXPECT_EQ(dom.DocumentElement().GetAttribute("name")->size(), 12u * 1024 * 1024);
    }
}

TEST(XmlDomTest, SaveOfAnEmptyDocumentFailsAndLeavesNoFile) {
    TempFolder temp;
    clsXmlDocument dom;
    // Without a root, Save returns before it touches the disk. The later save has a root and fails
    // only because its folder does not exist.
    EXPECT_FALSE(dom.Save(temp.file("x.rgm")));
    EXPECT_FALSE(std::filesystem::exists(temp.file("x.rgm")));
    ASSERT_TRUE(dom.LoadXml("<rgm/>"));
    EXPECT_FALSE(dom.Save(temp.file("missing/x.rgm")));
}

}  // namespace
}  // namespace toblins
