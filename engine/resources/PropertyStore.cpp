/*
 * Turns XML text into a tree of properties and renders such a tree back into TinyXML elements. On
 * reading, loadText checks the encoding declaration and converts the text to UTF-8 if needed,
 * refuses text that is still not whole UTF-8, and parses under a process-wide lock. readNode and
 * readElement then map each element to a PropertyVector, a PropertyValue or a PropertyNode, and
 * readableText repairs ids and values. On writing, writeXml dispatches on the kind, and
 * writeContents recurses into vector items as elements and node children as elements or
 * attributes. clone copies deeply, while assign shares child pointers with its source.
 */
#include "engine/resources/PropertyStore.h"

#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/Log.h"
#include "engine/resources/ArchiveFile.h"
#include "platform/os/Utf8.h"

#include <tinyxml.h>

#include <cctype>
#include <mutex>

namespace NX2 {

namespace {

// XML is UTF-8 unless its declaration names another encoding. TinyXML reads a file as UTF-8 only
// when told so or when the declaration says "UTF-8"; otherwise character references come out as
// one truncated byte. ASCII is a part of UTF-8.
bool declaresUtf8(const std::string& text)
{
    // A leading UTF-8 byte order mark and white space are skipped, because a declaration only
    // counts when "<?xml" is the first thing in the text.
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    pos = text.find_first_not_of(" \t\r\n", pos);
    // With no declaration the XML default applies, which is UTF-8.
    if (pos == std::string::npos || text.compare(pos, 5, "<?xml") != 0)
        return true;
    const size_t end = text.find("?>", pos);
    // The declaration ends just before "?>". If "?>" is missing, the rest of the text is searched.
    const std::string declaration = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    const size_t key = declaration.find("encoding");
    if (key == std::string::npos)
        return true;
    // The encoding may be quoted with either quote mark, and the search for the closing quote
    // looks for the same mark.
    const size_t open = declaration.find_first_of("\"'", key);
    if (open == std::string::npos)
        return true;
    const size_t close = declaration.find(declaration[open], open + 1);
    // For encoding='ISO-8859-1' the name becomes "iso-8859-1" after lowering, which matches none
    // of the UTF-8 names, so loadText converts the text.
    std::string name = declaration.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // An empty or unterminated name counts as UTF-8.
    return name.empty() || name == "utf-8" || name == "utf8" || name == "us-ascii" || name == "ascii";
}

// A text declared in another encoding (ISO-8859-1 in practice) holds one character per byte;
// the tree keeps UTF-8, so every byte becomes the character of that number. Read raw, an "é" would
// stay a byte that is not UTF-8 and what the tree writes back would not read.
std::string latin1ToUtf8(const std::string& text)
{
    std::string out;
    // The extra eighth is only a capacity guess for high bytes, each of which grows by one byte.
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // Bytes 0x80 to 0xFF all fit in two bytes. For example, 0xE9 gives 0xC0|3 = 0xC3 and
            // 0x80|0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

// TinyXML steps over a whole UTF-8 character from its first byte without looking at the bytes it
// skips: a lead byte followed by ASCII or a zero would swallow them, and a value would be stored
// cut at the zero. A text that is not UTF-8 throughout, or holds a zero, is refused with the byte
// and its place named; what passes holds only whole characters, so the tree writes back XML that
// reads.
bool isReadableUtf8(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        uint32_t character = 0;
        // A returned length of zero is taken as a sequence that is not UTF-8.
        const size_t length = platform::decodeUtf8(bytes + at, text.size() - at, character);
        // The scan stops at the first fault, and loadText then returns false without parsing
        // anything.
        if (length == 0 || character == 0) {
            if (length == 0)
                logf("The XML text is not UTF-8: byte 0x%02X at offset %zu.\n", bytes[at], at);
            else
                logf("The XML text holds a zero byte at offset %zu.\n", at);
            return false;
        }
        at += length;
    }
    return true;
}

// A character reference may name what is no character (a zero, a surrogate half, a number past
// U+10FFFF), and TinyXML writes its bytes as they come: in a value such a sequence becomes U+FFFD,
// so that the tree holds only text it can write back readably.
utf8string readableText(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;
    for (size_t at = 0; at < text.size();) {
        uint32_t character = 0;
        const size_t length = platform::decodeUtf8(bytes + at, text.size() - at, character);
        // Unlike isReadableUtf8, this repairs the text: each bad sequence or zero gives one
        // U+FFFD, and the text around it is kept.
        if (length == 0 || character == 0) {
            out += "\xEF\xBF\xBD";
            // For a bad sequence, skipInvalidUtf8 gives the byte count to step over. A decoded
            // zero steps over its own length.
            at += length == 0 ? platform::skipInvalidUtf8(bytes + at, text.size() - at) : length;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return utf8string(out);
}

// TinyXML's white-space condensing is one setting for the whole process: parse under a lock so
// two readers with different wishes never meet halfway.
std::mutex& parseMutex()
{
    // A function-local static is built on first use, and that construction is thread-safe.
    static std::mutex m;
    return m;
}

bool isValueTag(const std::string& tag)
{
    // These five tags become PropertyValue in readElement. "Vector" is checked before this, and
    // every other tag becomes a PropertyNode.
    return tag == "Integer" || tag == "Double" || tag == "Float" || tag == "Boolean" || tag == "String";
}

const char* boolText(bool flag)
{
    return flag ? "true" : "false";
}

// Vectors and nodes make their new items the same way and hand them through their own add.
template <typename Made, typename Owner, typename... Args>
std::shared_ptr<Made> addMade(Owner& owner, Args&&... args)
{
    // The owner's add decides placement: a PropertyVector appends, while a PropertyNode first
    // drops an earlier child of the same name.
    auto made = std::make_shared<Made>(std::forward<Args>(args)...);
    owner.add(made);
    return made;
}

void appendText(TiXmlElement& element, const utf8string& text)
{
    element.InsertEndChild(TiXmlText(text.str()));
}

} // namespace

AbstractProperty::AbstractProperty(int32_t kind, const utf8string& type, const utf8string& name)
    : m_kind(kind)
    , m_type(type)
    , m_name(name)
{
}

// Only kind, type and name move here. Each subclass copies its own contents only when the other
// object has its own type.
void AbstractProperty::assign(const AbstractProperty& other)
{
    m_kind = other.m_kind;
    m_type = other.m_type;
    m_name = other.m_name;
}

PropertyValue::PropertyValue(const utf8string& name, const utf8string& type, const utf8string& value)
    : AbstractProperty(Value, type, name)
    , m_value(value)
{
}

// The kind is Comment with an empty type. PropertyStore::writeXml writes the name as the comment
// text.
PropertyValue::PropertyValue(const utf8string& text)
    : AbstractProperty(Comment, utf8string(), text)
    , m_value(text)
{
}

std::shared_ptr<AbstractProperty> PropertyValue::clone() const
{
    // The constructor always sets the kind to Value, so the kind is copied back afterwards to keep
    // a comment a comment.
    auto copy = std::make_shared<PropertyValue>(m_name, m_type, m_value);
    copy->m_kind = m_kind;
    return copy;
}

void PropertyValue::assign(const AbstractProperty& other)
{
    AbstractProperty::assign(other);
    if (const auto* value = dynamic_cast<const PropertyValue*>(&other))
        m_value = value->m_value;
}

PropertyVector::PropertyVector(const utf8string& name)
    : AbstractProperty(Vector, "Vector", name)
{
}

std::shared_ptr<AbstractProperty> PropertyVector::clone() const
{
    auto copy = std::make_shared<PropertyVector>(m_name);
    // Each item is cloned, so the copy shares no items with the original.
    for (const auto& item : m_items)
        copy->m_items.push_back(item->clone());
    return copy;
}

void PropertyVector::assign(const AbstractProperty& other)
{
    AbstractProperty::assign(other);
    // The item pointers are shared with other, unlike clone, so a change to an item shows in both
    // vectors.
    if (const auto* vector = dynamic_cast<const PropertyVector*>(&other))
        m_items = vector->m_items;
}

// A null item is skipped but still returned. Duplicate and same-named items are all kept.
std::shared_ptr<AbstractProperty> PropertyVector::add(const std::shared_ptr<AbstractProperty>& item)
{
    if (item)
        m_items.push_back(item);
    return item;
}

std::shared_ptr<PropertyVector> PropertyVector::addVector(const utf8string& name)
{
    return addMade<PropertyVector>(*this, name);
}

std::shared_ptr<PropertyNode> PropertyVector::addNode(const utf8string& name, const utf8string& type)
{
    return addMade<PropertyNode>(*this, name, type);
}

std::shared_ptr<PropertyValue> PropertyVector::addValue(const std::shared_ptr<PropertyValue>& value)
{
    add(value);
    return value;
}

std::shared_ptr<PropertyValue> PropertyVector::addBoolean(bool flag)
{
    // With no name, PropertyNode::writeXml tags the item by its type, so addBoolean(true) writes
    // <Boolean>true</Boolean>.
    return addMade<PropertyValue>(*this, utf8string(), utf8string("Boolean"), utf8string(boolText(flag)));
}

PropertyNode::PropertyNode(const utf8string& name, const utf8string& type)
    : AbstractProperty(Node, type, name)
{
}

std::shared_ptr<AbstractProperty> PropertyNode::clone() const
{
    auto copy = std::make_shared<PropertyNode>(m_name, m_type);
    for (const auto& child : m_children)
        copy->m_children.push_back(child->clone());
    return copy;
}

void PropertyNode::assign(const AbstractProperty& other)
{
    AbstractProperty::assign(other);
    if (const auto* node = dynamic_cast<const PropertyNode*>(&other))
        m_children = node->m_children;
}

// A null child is returned without being added.
std::shared_ptr<AbstractProperty> PropertyNode::add(const std::shared_ptr<AbstractProperty>& child)
{
    if (!child)
        return child;
    // The replaced child loses its place: with children a, b, c, adding a new "a" gives b, c, a.
    if (!child->getPropertyName().empty())
        remove(child->getPropertyName());
    m_children.push_back(child);
    return child;
}

std::shared_ptr<PropertyVector> PropertyNode::addVector(const utf8string& name)
{
    return addMade<PropertyVector>(*this, name);
}

std::shared_ptr<PropertyNode> PropertyNode::addNode(const utf8string& name, const utf8string& type)
{
    return addMade<PropertyNode>(*this, name, type);
}

std::shared_ptr<PropertyValue> PropertyNode::addValue(const std::shared_ptr<PropertyValue>& value)
{
    add(value);
    return value;
}

std::shared_ptr<PropertyValue> PropertyNode::addBoolean(const utf8string& name, bool flag, bool untyped)
{
    // An untyped value written as a node child with asAttribute set becomes an attribute of the
    // parent element.
    return addMade<PropertyValue>(*this, name, untyped ? utf8string() : utf8string("Boolean"), utf8string(boolText(flag)));
}

std::shared_ptr<PropertyNode> PropertyNode::addNode(const utf8string& type)
{
    return addNode(utf8string(), type);
}

std::shared_ptr<PropertyVector> PropertyNode::addVector()
{
    return addVector(utf8string());
}

void PropertyNode::remove(const utf8string& name)
{
    // Only the first match is erased. add keeps named children unique, but remove("") drops the
    // first unnamed child.
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        if ((*it)->getPropertyName() == name) {
            m_children.erase(it);
            return;
        }
}

std::shared_ptr<AbstractProperty> PropertyNode::find(const utf8string& name) const
{
    // The search is linear in insertion order. An empty name matches the first unnamed child.
    for (const auto& child : m_children)
        if (child->getPropertyName() == name)
            return child;
    return nullptr;
}

std::shared_ptr<PropertyValue> PropertyNode::getValue(const utf8string& name) const
{
    // The result is null both when the name is absent and when the child is another kind.
    return std::dynamic_pointer_cast<PropertyValue>(find(name));
}

std::shared_ptr<PropertyNode> PropertyNode::getNode(const utf8string& name) const
{
    return std::dynamic_pointer_cast<PropertyNode>(find(name));
}

std::shared_ptr<PropertyVector> PropertyNode::getVector(const utf8string& name) const
{
    return std::dynamic_pointer_cast<PropertyVector>(find(name));
}

utf8string PropertyNode::getText(const utf8string& name, const utf8string& fallback) const
{
    const auto value = getValue(name);
    // The fallback covers an absent child or a child that is not a value. An existing value with
    // empty text returns that empty text.
    return value ? value->getValueText() : fallback;
}

void PropertyNode::writeIdAttribute(const AbstractProperty& property, TiXmlElement& element) const
{
    // An unnamed property writes no id, so readElement reads it back with an empty name.
    if (!property.getPropertyName().empty())
        element.SetAttribute("id", property.getPropertyName().str());
}

void PropertyNode::writeContents(const AbstractProperty& property, TiXmlElement& element) const
{
    // The virtual writeXml is called, so PropertyStore's rules apply at every depth. Vector items
    // never become attributes, because an unnamed item would have no attribute name.
    if (const auto* vector = dynamic_cast<const PropertyVector*>(&property)) {
        for (const auto& item : vector->getItems())
            writeXml(*item, element, false);
    } else if (const auto* node = dynamic_cast<const PropertyNode*>(&property)) {
        for (const auto& child : node->getChildren())
            writeXml(*child, element, true);
    }
}

void PropertyNode::writeXml(const AbstractProperty& property, TiXmlElement& parent, bool asAttribute) const
{
    if (property.getKind() == Value) {
        const utf8string& name = property.getPropertyName();
        // For example, a node child named "color" with no type and text "FF" becomes color="FF" on
        // the parent element.
        if (asAttribute && property.getType().empty()) {
            parent.SetAttribute(name.str(), property.getValueText().str());
            return;
        }
        // The tag is the name if there is one, else the type, else "String". An Integer named
        // "width" becomes <width>, and an unnamed Boolean becomes <Boolean>.
        const utf8string& tag = !name.empty() ? name : property.getType().empty() ? utf8string("String") : property.getType();
        TiXmlElement element(tag.str());
        appendText(element, property.getValueText());
        parent.InsertEndChild(element);
        return;
    }
    // A vector's type is always "Vector", which is the tag readElement turns back into a list.
    TiXmlElement element(property.getType().str());
    writeIdAttribute(property, element);
    writeContents(property, element);
    parent.InsertEndChild(element);
}

// The type "root" is the tag that loadText unwraps, so a store written through writeXml reads back
// without an extra level.
PropertyStore::PropertyStore(const utf8string& path)
    : PropertyNode(utf8string(), "root")
    , m_path(path)
{
    if (!path.empty())
        m_files.push_back(path);
}

std::shared_ptr<AbstractProperty> PropertyStore::clone() const
{
    // The constructor already pushes m_path into m_files, and the next line replaces that list, so
    // the copy gets no duplicate.
    auto copy = std::make_shared<PropertyStore>(m_path);
    copy->m_files = m_files;
    copy->m_elementsAsNodes = m_elementsAsNodes;
    copy->m_condenseWhiteSpace = m_condenseWhiteSpace;
    copy->m_keepComments = m_keepComments;
    // Children go through add because m_children is private to PropertyNode. Since the source's
    // names are unique, nothing is replaced.
    for (const auto& child : getChildren())
        copy->add(child->clone());
    return copy;
}

void PropertyStore::assign(const AbstractProperty& other)
{
    // The children are shared with other through PropertyNode::assign, not cloned.
    PropertyNode::assign(other);
    if (const auto* store = dynamic_cast<const PropertyStore*>(&other)) {
        m_files = store->m_files;
        m_path = store->m_path;
        m_elementsAsNodes = store->m_elementsAsNodes;
        m_condenseWhiteSpace = store->m_condenseWhiteSpace;
        m_keepComments = store->m_keepComments;
    }
}

void PropertyStore::writeXml(const AbstractProperty& property, TiXmlElement& parent, bool asAttribute) const
{
    switch (property.getKind()) {
    case Comment:
        // When comments are not kept they are dropped here, whatever they hold.
        if (m_keepComments) {
            TiXmlComment comment;
            comment.SetValue(property.getPropertyName().str());
            parent.InsertEndChild(comment);
        }
        return;
    case Value: {
        const utf8string& name = property.getPropertyName();
        // Untyped values become attributes only when elements are written as nodes. Otherwise they
        // become elements like any other value.
        if (asAttribute && m_elementsAsNodes && property.getType().empty()) {
            parent.SetAttribute(name.str(), property.getValueText().str());
            return;
        }
        // By default a value is tagged by its type and named by an id, as readElement expects:
        // ("speed", "Float", "2.5") writes <Float id="speed">2.5</Float>. With elements-as-nodes
        // off, it writes <speed>2.5</speed>.
        const utf8string& type = property.getType().empty() ? utf8string("String") : property.getType();
        TiXmlElement element((m_elementsAsNodes || name.empty() ? type : name).str());
        if (m_elementsAsNodes)
            writeIdAttribute(property, element);
        appendText(element, property.getValueText());
        parent.InsertEndChild(element);
        return;
    }
    default: {
        TiXmlElement element(property.getType().str());
        writeIdAttribute(property, element);
        writeContents(property, element);
        parent.InsertEndChild(element);
        return;
    }
    }
}

bool PropertyStore::load(const utf8string& path)
{
    const utf8string normalized = normalizePath(path);
    const std::shared_ptr<ArchiveFile> file = Application::readFile(normalized);
    if (!file)
        return false;
    const uint8_t* bytes = file->readAll();
    if (!bytes) {
        logf("The XML file '%s' couldn't be loaded.\n", normalized.c_str());
        return false;
    }
    return loadText(std::string(reinterpret_cast<const char*>(bytes), file->size()));
}

bool PropertyStore::loadText(const std::string& text)
{
    // Any encoding declared as something other than UTF-8 is read as one byte per character.
    const std::string source = declaresUtf8(text) ? text : latin1ToUtf8(text);
    if (!isReadableUtf8(source))
        return false;
    TiXmlDocument document;
    {
        // The setting and the parse happen under the same lock, so another thread can't change the
        // global between them. The setting stays in force after unlock.
        std::lock_guard<std::mutex> lock(parseMutex());
        TiXmlBase::SetCondenseWhiteSpace(m_condenseWhiteSpace);
        // UTF-8 is passed explicitly, so a declaration still naming ISO-8859-1 does not make
        // TinyXML reread the converted text.
        document.Parse(source.c_str(), nullptr, TIXML_ENCODING_UTF8);
    }
    // Properties are added only after a successful parse, so a failed text leaves the store as it
    // was.
    if (document.Error())
        return false;
    // Only elements are walked at the top level, so comments outside any element are never read. A
    // "root" element is unwrapped, and any other element is read whole.
    for (const TiXmlElement* element = document.FirstChildElement(); element; element = element->NextSiblingElement()) {
        if (element->ValueStr() == "root") {
            for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling())
                add(readNode(*child));
        } else {
            add(readElement(*element));
        }
    }
    return true;
}

std::shared_ptr<AbstractProperty> PropertyStore::readNode(const TiXmlNode& node) const
{
    // Text, declarations and unkept comments give null, which add ignores.
    if (const TiXmlComment* comment = node.ToComment())
        return m_keepComments ? std::make_shared<PropertyValue>(utf8string(comment->ValueStr())) : nullptr;
    if (const TiXmlElement* element = node.ToElement())
        return readElement(*element);
    return nullptr;
}

std::shared_ptr<AbstractProperty> PropertyStore::readElement(const TiXmlElement& element) const
{
    const std::string& tag = element.ValueStr();
    const char* idText = element.Attribute("id");
    // The id goes through readableText so that character references naming no character become
    // U+FFFD.
    const utf8string id = idText ? readableText(idText) : utf8string();

    // A vector's attributes other than id are ignored, and so is its text, since readNode gives
    // null for text.
    if (tag == "Vector") {
        auto vector = std::make_shared<PropertyVector>(id);
        for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling())
            vector->add(readNode(*child));
        return vector;
    }

    // Only a text that is the first child counts: in <String>a<!--c-->b</String> the value is "a".
    const TiXmlNode* first = element.FirstChild();
    const TiXmlText* text = first ? first->ToText() : nullptr;
    if (isValueTag(tag)) {
        auto value = std::make_shared<PropertyValue>(id, utf8string(tag), utf8string());
        // The text is set after the attribute, so <Integer id="n" value="1">2</Integer> reads as
        // "2".
        if (const char* attribute = element.Attribute("value"))
            value->setValue(readableText(attribute));
        if (text)
            value->setValue(readableText(text->ValueStr()));
        return value;
    }

    // Attributes other than id become untyped values, so writeXml can write them back as
    // attributes.
    auto node = std::make_shared<PropertyNode>(id, utf8string(tag));
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
        if (attribute->NameTStr() != "id")
            node->add(std::make_shared<PropertyValue>(utf8string(attribute->NameTStr()), readableText(attribute->ValueStr()), true));
    // A leading text becomes a String value named "value". Through add's same-name rule it
    // replaces an attribute named "value" and moves to the end.
    if (text)
        node->add(std::make_shared<PropertyValue>("value", "String", readableText(text->ValueStr())));
    // The first text child is visited again here, but readNode returns null for it, so it is not
    // added twice.
    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling())
        node->add(readNode(*child));
    return node;
}

} // namespace NX2
