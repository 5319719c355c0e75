#pragma once
// XML property files: a tree of named nodes, ordered lists and typed text values read with TinyXML.
// <Vector id=".."> is a list; <Integer|Double|Float|Boolean|String id=".." value=".."> a value
// (its text wins over "value"); any other element a node named by its "id" whose other attributes
// become untyped values. A top element "root" contributes its children. writeXml renders a tree
// back into elements that read as the same tree.

#include "engine/app/utf8string.h"
#include "engine/script/BaseObject.h"
#include "engine/script/ToStringable.h"

#include <concepts>
#include <memory>
#include <vector>

class TiXmlElement;
class TiXmlNode;

namespace NX2 {

class PropertyNode;
class PropertyValue;
class PropertyVector;

class AbstractProperty : public BaseObject, public ToStringable {
public:
    enum Kind : int32_t {
        Comment = 1,
        Value = 2,
        Vector = 3,
        Node = 4,
    };

    AbstractProperty(int32_t kind, const utf8string& type, const utf8string& name);
    ~AbstractProperty() override = default;

    virtual std::shared_ptr<AbstractProperty> clone() const = 0;
    virtual void assign(const AbstractProperty& other);
    virtual utf8string getValueText() const { return utf8string(); }

    int32_t getKind() const { return m_kind; }
    const utf8string& getType() const { return m_type; }
    const utf8string& getPropertyName() const { return m_name; }

protected:
    int32_t m_kind;
    utf8string m_type;
    utf8string m_name;
};

class PropertyValue : public AbstractProperty {
public:
    PropertyValue(const utf8string& name, const utf8string& type, const utf8string& value);
    // Typed "String" unless untyped. Only a real bool picks this form: a text third argument
    // would otherwise convert to a flag ahead of the typed form above.
    template <std::same_as<bool> Flag>
    PropertyValue(const utf8string& name, const utf8string& value, Flag untyped)
        : PropertyValue(name, untyped ? utf8string() : utf8string("String"), value)
    {
    }
    // A comment: name and value are the text.
    explicit PropertyValue(const utf8string& text);

    std::shared_ptr<AbstractProperty> clone() const override;
    void assign(const AbstractProperty& other) override;
    utf8string getValueText() const override { return m_value; }
    void setValue(const utf8string& value) { m_value = value; }

private:
    utf8string m_value;
};

class PropertyVector : public AbstractProperty {
public:
    explicit PropertyVector(const utf8string& name);

    std::shared_ptr<AbstractProperty> clone() const override;
    void assign(const AbstractProperty& other) override;

    std::shared_ptr<AbstractProperty> add(const std::shared_ptr<AbstractProperty>& item);
    std::shared_ptr<PropertyVector> addVector(const utf8string& name);
    std::shared_ptr<PropertyNode> addNode(const utf8string& name, const utf8string& type);
    std::shared_ptr<PropertyValue> addValue(const std::shared_ptr<PropertyValue>& value);
    // An unnamed "Boolean" value "true" or "false".
    std::shared_ptr<PropertyValue> addBoolean(bool flag);
    void clear() { m_items.clear(); }
    const std::vector<std::shared_ptr<AbstractProperty>>& getItems() const { return m_items; }

private:
    std::vector<std::shared_ptr<AbstractProperty>> m_items;
};

class PropertyNode : public AbstractProperty {
public:
    PropertyNode(const utf8string& name, const utf8string& type);

    std::shared_ptr<AbstractProperty> clone() const override;
    void assign(const AbstractProperty& other) override;

    // A named child replaces an earlier child of the same name; unnamed children all stay.
    std::shared_ptr<AbstractProperty> add(const std::shared_ptr<AbstractProperty>& child);
    std::shared_ptr<PropertyVector> addVector(const utf8string& name);
    std::shared_ptr<PropertyNode> addNode(const utf8string& name, const utf8string& type);
    std::shared_ptr<PropertyValue> addValue(const std::shared_ptr<PropertyValue>& value);
    // "true" or "false", typed "Boolean" unless untyped.
    std::shared_ptr<PropertyValue> addBoolean(const utf8string& name, bool flag, bool untyped);
    std::shared_ptr<PropertyNode> addNode(const utf8string& type);
    std::shared_ptr<PropertyVector> addVector();
    void remove(const utf8string& name);
    void clear() { m_children.clear(); }

    // Appends the property to parent: a value as an element (or, given asAttribute and untyped, as
    // an attribute of parent), a vector or node as an element tagged with its type holding its
    // items (written as elements) or children (untyped values as attributes).
    virtual void writeXml(const AbstractProperty& property, TiXmlElement& parent, bool asAttribute) const;
    virtual void writeIdAttribute(const AbstractProperty& property, TiXmlElement& element) const;

    std::shared_ptr<AbstractProperty> find(const utf8string& name) const;
    bool has(const utf8string& name) const { return find(name) != nullptr; }
    std::shared_ptr<PropertyValue> getValue(const utf8string& name) const;
    std::shared_ptr<PropertyNode> getNode(const utf8string& name) const;
    std::shared_ptr<PropertyVector> getVector(const utf8string& name) const;
    // The text of a value child, or the fallback when there is none.
    utf8string getText(const utf8string& name, const utf8string& fallback = utf8string()) const;
    const std::vector<std::shared_ptr<AbstractProperty>>& getChildren() const { return m_children; }

protected:
    // Items as elements, children with untyped values as attributes.
    void writeContents(const AbstractProperty& property, TiXmlElement& element) const;

private:
    std::vector<std::shared_ptr<AbstractProperty>> m_children;
};

class PropertyStore : public PropertyNode {
public:
    explicit PropertyStore(const utf8string& path = utf8string());

    std::shared_ptr<AbstractProperty> clone() const override;
    void assign(const AbstractProperty& other) override;
    void writeXml(const AbstractProperty& property, TiXmlElement& parent, bool asAttribute) const override;
    // Reads an XML file and adds its properties; false when it cannot be opened, read or parsed.
    bool load(const utf8string& path);
    // The same from text already in memory.
    bool loadText(const std::string& text);

    const utf8string& getPath() const { return m_path; }
    const std::vector<utf8string>& getFiles() const { return m_files; }

private:
    std::shared_ptr<AbstractProperty> readNode(const TiXmlNode& node) const;
    std::shared_ptr<AbstractProperty> readElement(const TiXmlElement& element) const;

    std::vector<utf8string> m_files;
    utf8string m_path;
    bool m_elementsAsNodes = true;
    bool m_condenseWhiteSpace = true;
    bool m_keepComments = false;
};

} // namespace NX2
