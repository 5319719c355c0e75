#include "engine/resources/PropertyStore.h"

#include <gtest/gtest.h>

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
