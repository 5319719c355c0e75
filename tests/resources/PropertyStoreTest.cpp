#include "engine/resources/PropertyStore.h"

#include "engine/app/Log.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

using NX2::PropertyStore;

TEST(PropertyStore, ElementsBecomeNodesListsAndValues)
{
    PropertyStore store;
    ASSERT_TRUE(store.loadText(R"(<?xml version="1.0"?>
        <Font id="font" size="12">
          <!-- dropped -->
          <Image id="image" file="a.png" file2="b.png"/>
          <String id="both" value="attribute">text</String>
          <Float id="attr" value="1.5"/>
          <Node id="dup" n="1"/><Node id="dup" n="2"/>
          <Node/><Node/>
          <Label id="label" align="left">Hello</Label>
          <Vector id="layers"><Layer id="x"/><Layer id="x"/><Integer>3</Integer></Vector>
        </Font>)"));
    const auto font = store.getNode("font");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getType(), "Font");
    EXPECT_EQ(font->getText("size"), "12");
    EXPECT_EQ(font->getNode("image")->getText("file2"), "b.png");
    EXPECT_EQ(font->getText("both"), "text");
    EXPECT_EQ(font->getValue("both")->getType(), "String");
    EXPECT_EQ(font->getText("attr"), "1.5");
    EXPECT_EQ(font->getNode("dup")->getText("n"), "2");
    const auto label = font->getNode("label");
    EXPECT_EQ(label->getText("value"), "Hello");
    EXPECT_EQ(label->getValue("value")->getType(), "String");
    EXPECT_EQ(label->getValue("align")->getType(), "");
    EXPECT_EQ(font->getVector("layers")->getItems().size(), 3u);

    size_t unnamed = 0, comments = 0;
    for (const auto& child : font->getChildren()) {
        unnamed += child->getPropertyName().empty();
        comments += child->getKind() == NX2::AbstractProperty::Comment;
    }
    EXPECT_EQ(unnamed, 2u);
    EXPECT_EQ(comments, 0u);
    EXPECT_FALSE(font->getNode("both"));
    EXPECT_FALSE(font->find("missing"));
}

TEST(PropertyStore, RootUnwrapsAndBadInputFails)
{
    PropertyStore store;
    ASSERT_TRUE(store.loadText("<root><A id='a'/><B id='b'/></root><C id='c'/>"));
    EXPECT_TRUE(store.getNode("a"));
    EXPECT_TRUE(store.getNode("b"));
    EXPECT_TRUE(store.getNode("c"));
    EXPECT_FALSE(store.getNode("root"));

    PropertyStore broken;
    EXPECT_FALSE(broken.loadText("<a><b></a>"));
    EXPECT_FALSE(broken.load("no/such/file.xml"));
}

// XML is UTF-8 unless declared otherwise: a character reference becomes that character's UTF-8
// whether or not the file has a declaration.
TEST(PropertyStore, CharacterReferencesBecomeUtf8)
{
    const char* const declarations[] = {"", "<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                        "<?xml version='1.0' encoding='us-ascii'?>", "\xEF\xBB\xBF"};
    for (const char* declaration : declarations) {
        SCOPED_TRACE(declaration);
        PropertyStore store;
        ASSERT_TRUE(store.loadText(std::string(declaration)
                                   + "<root><String id=\"s\">&#x20AC;</String><String id=\"e\">&#233;t\xC3\xA9</String></root>"));
        EXPECT_EQ(store.getText("s").str(), "\xE2\x82\xAC");
        EXPECT_EQ(store.getText("e").str(), "\xC3\xA9t\xC3\xA9");
    }
}

TEST(PropertyStore, ValueConstructorsTakeTextAsTextAndOnlyBoolAsFlag)
{
    // Three texts are name, type and value: the text must not turn into the "untyped" flag.
    const NX2::PropertyValue typed("size", "Integer", "12");
    EXPECT_EQ(typed.getType(), "Integer");
    EXPECT_EQ(typed.getValueText(), "12");
    EXPECT_EQ(NX2::PropertyValue("a", "x", true).getType(), "");
    EXPECT_EQ(NX2::PropertyValue("a", "x", false).getType(), "String");
}

namespace {

std::string printed(const TiXmlElement& element)
{
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    element.Accept(&printer);
    return printer.CStr();
}

} // namespace

TEST(PropertyStore, WrittenTreesReadBackAsTheSameTree)
{
    PropertyStore store("fonts/main.xml");
    ASSERT_TRUE(store.loadText(R"(<root><!-- gone --><Font id="font" size="12">
          <String id="title">Main &amp; more</String>
          <Float value="1.5"/>
          <Vector id="layers"><Layer id="x" file="a.png"/><Layer id="x"/><Integer>3</Integer></Vector>
        </Font></root>)"));
    const auto font = store.getNode("font");
    font->addBoolean("bold", true, false);
    font->addBoolean("plain", false, true);
    font->getVector("layers")->addBoolean(true);

    TiXmlElement holder("holder");
    store.writeXml(store, holder, false);
    const std::string xml = printed(*holder.FirstChildElement());
    EXPECT_EQ(xml.find("gone"), std::string::npos);
    EXPECT_NE(xml.find("size=\"12\""), std::string::npos) << xml; // untyped children become attributes

    PropertyStore again;
    ASSERT_TRUE(again.loadText(xml)) << xml;
    const auto back = again.getNode("font");
    ASSERT_TRUE(back) << xml;
    EXPECT_EQ(back->getType(), "Font");
    EXPECT_EQ(back->getText("size"), "12");
    EXPECT_EQ(back->getValue("size")->getType(), "");
    EXPECT_EQ(back->getText("title"), "Main & more");
    EXPECT_EQ(back->getValue("bold")->getType(), "Boolean");
    EXPECT_EQ(back->getText("bold"), "true");
    EXPECT_EQ(back->getText("plain"), "false");
    const auto& items = back->getVector("layers")->getItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(std::dynamic_pointer_cast<NX2::PropertyNode>(items[0])->getText("file"), "a.png");
    EXPECT_EQ(items[2]->getType(), "Integer");
    EXPECT_EQ(items[2]->getValueText(), "3");
    EXPECT_EQ(items[3]->getValueText(), "true");
    size_t unnamed = 0;
    for (const auto& child : back->getChildren())
        unnamed += child->getPropertyName().empty();
    EXPECT_EQ(unnamed, 1u); // the unnamed Float stays unnamed
}

TEST(PropertyStore, PlainNodesWriteNamedValuesUnderTheirNames)
{
    NX2::PropertyNode node("n", "Item");
    node.addValue(std::make_shared<NX2::PropertyValue>("count", "Integer", "3"));
    node.addValue(std::make_shared<NX2::PropertyValue>("file", "a.png", true));
    TiXmlElement holder("holder");
    node.writeXml(node, holder, false);
    EXPECT_EQ(printed(*holder.FirstChildElement()), R"(<Item id="n" file="a.png"><count>3</count></Item>)");

    const auto copy = std::dynamic_pointer_cast<PropertyStore>(PropertyStore("p.xml").clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getPath(), "p.xml");
    EXPECT_EQ(copy->getFiles().size(), 1u);
}

// A text that ends inside a character ends there: nothing after its end is read, even when the
// bytes that follow in memory would make more XML. Cut inside its last attribute, the text is
// unfinished and is refused, whether it is read as Latin-1 or declares UTF-8.
TEST(PropertyStore, ATextEndingInsideACharacterEndsThere)
{
    const std::string body("<font id=\"f\" x=\"1\" name=\"ab\xF4\0 y=\"2\"/>", 37);
    const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    for (const std::string& head : {std::string(), declared}) {
        for (const size_t cut : {size_t(28), size_t(29), size_t(37)}) {
            SCOPED_TRACE(std::to_string(cut) + (head.empty() ? "" : " declared UTF-8"));
            std::string text = head + body;
            // The bytes past the cut stay in the string's buffer.
            text.resize(head.size() + cut);
            PropertyStore store;
            EXPECT_FALSE(store.loadText(text));
            EXPECT_FALSE(store.getNode("f"));
        }
    }
    // A whole character at the end stays.
    PropertyStore complete;
    ASSERT_TRUE(complete.loadText("<a id=\"a\" v=\"\xC3\xA9\"/>"));
    EXPECT_EQ(complete.getNode("a")->getText("v").str(), "\xC3\xA9");
}

// A text that is not UTF-8 throughout, or holds a zero, is refused with a line naming the byte:
// TinyXML would step over the bytes after a lead byte and keep a value cut at the zero.
TEST(PropertyStore, TextsThatAreNotUtf8AreRefusedWithTheByteNamed)
{
    struct Case {
        std::string text;
        const char* line;
    };
    const Case cases[] = {
        {std::string("<a>x\xE9U\0y</a>", 11), "The XML text is not UTF-8: byte 0xE9 at offset 4.\n"},
        {std::string("<a id=\"a\">x\0y</a>", 17), "The XML text holds a zero byte at offset 11.\n"},
        {"<a v=\"\xC0\xAF\"/>", "The XML text is not UTF-8: byte 0xC0 at offset 6.\n"},
        {"<a v=\"\xED\xA0\x80\"/>", "The XML text is not UTF-8: byte 0xED at offset 6.\n"},
        {"<a v=\"ab\xF4", "The XML text is not UTF-8: byte 0xF4 at offset 8.\n"},
    };
    std::string logged;
    NX2::setLogHook([&logged](const NX2::utf8string& line) { logged += line.str(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        logged.clear();
        PropertyStore store;
        EXPECT_FALSE(store.loadText(c.text));
        EXPECT_EQ(logged, c.line);
        EXPECT_TRUE(store.getChildren().empty());
    }
    NX2::setLogHook({});

    // A character reference that names no character becomes U+FFFD: the tree writes back XML
    // that reads as the same text.
    PropertyStore refs;
    ASSERT_TRUE(refs.loadText("<root><String id=\"big\">a&#x110000;b&#xD800;c&#0;d</String><N id=\"n\" v=\"&#x110000;\"/></root>"));
    const std::string replaced = "\xEF\xBF\xBD";
    const std::string big = refs.getText("big").str();
    EXPECT_EQ(big.find('\0'), std::string::npos);
    EXPECT_EQ(big.find("\xF4\x90"), std::string::npos);
    EXPECT_EQ(refs.getNode("n")->getText("v").str(), replaced);
    TiXmlElement holder("holder");
    refs.writeXml(refs, holder, false);
    PropertyStore again;
    ASSERT_TRUE(again.loadText(printed(*holder.FirstChildElement())));
    EXPECT_EQ(again.getText("big").str(), big);
}

// A text declared ISO-8859-1 holds one character per byte: the tree has them, and character
// references, as UTF-8, and what it writes reads back as the same text.
TEST(PropertyStore, Latin1TextsReadAsUtf8AndWriteBackReadably)
{
    PropertyStore store;
    ASSERT_TRUE(store.loadText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                               "<Font id=\"font\" a=\"\xFC\"><String id=\"e\">caf\xE9</String>"
                               "<String id=\"s\">&#x20AC;</String></Font>"));
    for (PropertyStore* read : {&store, static_cast<PropertyStore*>(nullptr)}) {
        PropertyStore again;
        if (!read) {
            TiXmlElement holder("holder");
            store.writeXml(store, holder, false);
            const std::string xml = printed(*holder.FirstChildElement());
            ASSERT_TRUE(again.loadText(xml)) << xml;
            read = &again;
        }
        const auto font = read->getNode("font");
        ASSERT_TRUE(font);
        EXPECT_EQ(font->getText("e").str(), "caf\xC3\xA9");
        EXPECT_EQ(font->getText("s").str(), "\xE2\x82\xAC");
        EXPECT_EQ(font->getText("a").str(), "\xC3\xBC");
    }
}
