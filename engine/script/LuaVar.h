#pragma once
// A Lua value held by native code: the owning state and a registry reference.
// -2 is "no value", -1 is nil; both push nil. Copies take their own reference.
// Every operation leaves the Lua stack as it found it, and none lets a Lua error escape.
// A value kept past the close of its state touches nothing of it: it reads as nil, calls do
// nothing, copies of it are empty, and releasing it gives nothing back (see LuaStateLife).

#include "engine/app/utf8string.h"
#include "engine/script/LuaState.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace NX2 {

class LuaObject;
class LuaTableRef;

class LuaVar {
public:
    static constexpr int NoValue = -2;
    static constexpr int NilRef = -1;

    LuaVar() = default;
    LuaVar(const LuaVar& other);
    LuaVar(LuaVar&& other) noexcept;
    LuaVar(const LuaTableRef& slot);
    LuaVar(LuaState* state, int value);
    LuaVar(LuaState* state, double value);
    LuaVar(LuaState* state, bool value);
    LuaVar(LuaState* state, const utf8string& value);
    LuaVar(LuaState* state, const char* value);
    ~LuaVar();

    LuaVar& operator=(const LuaVar& other);
    LuaVar& operator=(LuaVar&& other) noexcept;
    LuaVar& operator=(const LuaTableRef& slot);
    LuaVar& operator=(bool value);
    LuaVar& operator=(const char* value);
    LuaVar& operator=(const utf8string& value) { return *this = value.c_str(); }

    // The state this value lives in; null once that state has closed.
    LuaState* getState() const { return isOfLiveState() ? m_life->state : nullptr; }
    int getRef() const { return m_ref; }
    bool hasInterpreter() const { return isOfLiveState() && m_life->lua; }

    void reset(LuaState* state);
    void setNil();
    LuaVar nilValue() const;
    void push() const;
    void takeFromStack(int index);
    LuaVar getGlobals() const;
    LuaVar newTable() const;
    void setNewTable();
    void ensureTable();

    // Type tests: false for no value and for nil.
    bool isNil() const { return m_ref < 0 || !hasInterpreter(); }
    bool isBoolean() const;
    bool isLightUserdata() const;
    bool isNumber() const;
    bool isString() const;
    bool isTable() const;
    bool isFunction() const;
    bool isUserdata() const;
    bool isCFunction() const;
    bool isCallable() const;
    int type() const;
    utf8string typeName() const;

    // Truth and conversions; the wrong type gives 0, the empty text or false.
    bool isTrue() const;
    bool toBool() const;
    double toNumber() const;
    int toInt() const;
    float toFloat() const { return static_cast<float>(toNumber()); }
    double toDouble() const;
    utf8string toString() const;
    operator utf8string() const { return toString(); }
    // Bytes of a string value, valid while this value holds it; null for anything else, numbers
    // included (their text would have nowhere to live).
    const char* toCString() const;
    utf8string toDisplayString() const;
    int toEnumIndex(const char* const* names) const;
    int length() const;
    int countEntries() const;
    utf8string toDebugString(const utf8string& indent = utf8string()) const;

    bool operator==(const LuaVar& other) const;
    bool operator==(const utf8string& text) const;
    bool operator==(const char* text) const;
    bool operator==(bool value) const;
    bool operator==(int value) const;

    // Index operators. The non-const forms turn nil into a new table first, so nested writes build tables.
    LuaTableRef operator[](int key);
    LuaTableRef operator[](const utf8string& key);
    LuaTableRef operator[](const char* key);
    LuaTableRef operator[](const LuaVar& key);
    LuaTableRef operator[](int key) const;
    LuaTableRef operator[](const utf8string& key) const;
    LuaTableRef operator[](const char* key) const;
    LuaTableRef operator[](const LuaVar& key) const;
    LuaTableRef makeTableRef(const LuaVar& key);
    LuaVar at(int index) const;

    // Field lookup with alternatives ("duration|time"): the whole key, then each piece in order.
    LuaVar getFirstOf(const utf8string& key) const;
    int getEnumField(const utf8string& key, const char* const* names) const;

    // Typed readers: change out only when the value has the expected type. readInt and getIntAt
    // leave out alone for NaN too, with a log line naming the key.
    bool readInt(const utf8string& key, int& out) const;
    // This value as an int field named key (for the log line).
    bool readAsInt(const utf8string& key, int& out) const;
    bool readFloat(const utf8string& key, float& out) const;
    bool readDouble(const utf8string& key, double& out) const;
    bool readBool(const utf8string& key, bool& out) const;
    bool readString(const utf8string& key, utf8string& out) const;
    bool getIntAt(int index, int& out) const;
    bool readFloatAt(int index, float& out) const;
    bool getBoolAt(int index, bool& out) const;
    bool tryGetStringAt(int index, utf8string& out) const;
    bool tryGetString(utf8string& out) const;

    // Native-object links and metatables.
    void* getCppPointer() const;
    LuaVar getRawCpp() const;
    LuaVar getGetters();
    LuaVar getSetters();
    void* getClosureWrapper() const;
    LuaVar getMetatable() const;
    LuaVar getOrCreateMetatable();
    void setMetatable(const LuaVar& metatable);
    LuaVar rawGet(const char* key) const;
    void rawSet(const char* key, const LuaVar& value);

    // Arrays.
    void append(const LuaVar& value);
    void append(const utf8string& value);
    LuaVar appendNewTable();

    // Deep copies through table.copy_into of the engine scripts.
    LuaVar clone(int depth) const;
    void assign(const LuaVar& source, int depth, bool flag);
    LuaVar copyTableInto(const LuaVar& source, int depth, bool flag);

    LuaVar runWithSelf(const utf8string& code);

    // Writes this table as Lua text assigning it to name into fileName (see LuaState::serializeTable).
    LuaVar serialize(const utf8string& name, const utf8string& fileName, bool scramble) const;

    // Calls. Every call is protected: an error prints the traceback and gives nil. One result is
    // returned as is; several arrive as an array {[1], [2], ...}.
    template <typename... Args>
    LuaVar call(const Args&... args) const
    {
        if (!hasInterpreter())
            return LuaVar();
        LuaState* const state = m_life->state;
        LuaStackGuard guard(state);
        push();
        (pushArg(state, args), ...);
        return callPushed(static_cast<int>(sizeof...(Args)), guard.getSavedCount());
    }
    template <typename... Args>
    LuaVar operator()(const Args&... args) const { return call(args...); }
    // t[key](t, object): a method call on the table this value holds.
    LuaVar callMethod(const utf8string& key, const LuaObject* object) const;
    LuaVar callPushed(int argCount, int baseHeight) const;
    LuaVar collectResults(int baseHeight) const;

    static void pushArg(LuaState* state, const LuaVar& value);
    static void pushArg(LuaState* state, const LuaTableRef& slot);
    static void pushArg(LuaState* state, const utf8string& value);
    static void pushArg(LuaState* state, const std::string& value);
    static void pushArg(LuaState* state, const char* value);
    static void pushArg(LuaState* state, int value);
    static void pushArg(LuaState* state, unsigned value);
    static void pushArg(LuaState* state, float value);
    static void pushArg(LuaState* state, double value);
    static void pushArg(LuaState* state, bool value);
    static void pushArg(LuaState* state, const LuaObject* object);
    static void pushArg(LuaState* state, LuaObject* object) { pushArg(state, static_cast<const LuaObject*>(object)); }
    static void pushArg(LuaState* state, std::nullptr_t);

    class iterator;
    iterator begin() const;
    iterator end() const;

private:
    bool isOfLiveState() const { return m_life && m_life->generation == m_generation; }
    // Only once hasInterpreter answered true.
    LuaState* state() const { return m_life->state; }
    lua_State* lua() const { return m_life->lua; }
    void bindTo(LuaState* state);
    // Made in the state the other value was made in, alive or not.
    void shareStateOf(const LuaVar& other)
    {
        m_life = other.m_life;
        m_generation = other.m_generation;
    }
    bool sharesStateWith(const LuaVar& other) const
    {
        return m_life == other.m_life && m_generation == other.m_generation;
    }
    // The value was made in a state that has closed since.
    bool hasOutlivedItsState() const { return m_life && m_life->generation != m_generation; }
    void noteOutlivedState() const;
    void release();
    void setFromTop();
    LuaVar lookup(const LuaVar& key) const;
    LuaVar lookup(const char* key) const;
    // Pushes the first present field among the key's alternatives, or nil; pushes nothing and
    // answers false when this holds no value.
    bool pushFirstOf(const utf8string& key) const;
    LuaVar rawGetOrCreate(const char* key);

    LuaStateLife* m_life = nullptr;
    int m_ref = NoValue;
    uint32_t m_generation = 0;
};

// Walks a table's pairs in Lua's next order; each step sees the table as it then stands.
class LuaVar::iterator {
public:
    LuaVar table;
    LuaVar key;
    LuaVar value;

    iterator& operator++();
    bool operator==(const iterator& other) const;
    bool operator!=(const iterator& other) const { return !(*this == other); }
    const iterator& operator*() const { return *this; }
    const iterator* operator->() const { return this; }
};

// A slot of a table: reading and writing it honour metamethods.
class LuaTableRef {
public:
    LuaTableRef(LuaVar table, LuaVar key) : m_table(std::move(table)), m_key(std::move(key)) {}
    LuaTableRef(const LuaTableRef& other) = default;
    ~LuaTableRef() = default;

    const LuaVar& getTable() const { return m_table; }
    const LuaVar& getKey() const;

    void push() const;
    LuaVar toLuaVar() const { return LuaVar(*this); }
    utf8string toString() const;
    int toInt() const;
    float toFloat() const { return static_cast<float>(toNumber()); }
    bool toBool() const;

    bool isNil() const;
    bool isTrue() const;
    bool isFalse() const { return !isTrue(); }
    bool isNumber() const;
    bool isString() const;
    bool isTable() const;
    bool isCallable() const;

    LuaTableRef& operator=(const LuaVar& value);
    LuaTableRef& operator=(const LuaTableRef& other);
    LuaTableRef& operator=(bool value);
    LuaTableRef& operator=(int value);
    LuaTableRef& operator=(unsigned value) { return *this = static_cast<double>(value); }
    LuaTableRef& operator=(float value) { return *this = static_cast<double>(value); }
    LuaTableRef& operator=(double value);
    LuaTableRef& operator=(const utf8string& value);
    LuaTableRef& operator=(const char* value);
    // A bound native function made from the callback; an empty callback writes nil.
    LuaTableRef& operator=(const std::function<void()>& callback);
    // Pops the value the caller pushed and stores it.
    void assignFromStack();
    void setNil();
    void setNewTable();
    void ensureTable();
    void setPointer(const void* pointer);

    // Nested slot: a nil field first becomes a new table.
    LuaTableRef operator[](const LuaVar& key);
    LuaTableRef operator[](int key);
    LuaTableRef operator[](const utf8string& key);
    LuaTableRef operator[](const char* key);

    bool operator==(const LuaVar& value) const;
    // Only a string of exactly these bytes matches; a number never does.
    bool operator==(const char* text) const;

    // A boolean slot's value into out; anything else (1, "true", nil, a table) leaves out alone.
    bool tryGetBool(bool& out) const;

    template <typename... Args>
    LuaVar call(const Args&... args) const
    {
        if (!m_table.hasInterpreter())
            return LuaVar();
        // Called, a missing function fails with an error that cannot say which one it was.
        if (isNil()) {
            reportMissingFunction();
            return LuaVar();
        }
        LuaState* state = m_table.getState();
        LuaStackGuard guard(state);
        push();
        (LuaVar::pushArg(state, args), ...);
        return m_table.callPushed(static_cast<int>(sizeof...(Args)), guard.getSavedCount());
    }
    // t[key](t)
    LuaVar callMethod() const { return call(m_table); }
    // t[key](t, argument)
    template <typename Arg>
    LuaVar callWith(const Arg& argument) const { return call(m_table, argument); }

private:
    friend class LuaVar;
    // The script error of a call of this empty slot, naming the slot's key.
    void reportMissingFunction() const;
    // A slot whose key is a short string, kept as its bytes and pushed where it is used.
    LuaTableRef(LuaVar table, const char* key, size_t length);
    LuaTableRef nested(const char* key, size_t length);
    void pushKey() const;
    // Type of the slot's value; nil when the table has no interpreter.
    int type() const;
    double toNumber() const;

    static constexpr size_t MaxTextKey = 39;

    LuaVar m_table;
    // The key as a value: made from the bytes only when asked for (getKey).
    mutable LuaVar m_key;
    // Length of the string key in m_text; -1 when m_key holds the key.
    int m_textLength = -1;
    char m_text[MaxTextKey + 1];
};

// Turns a description field holding an expression text (a function's name) into the value it names,
// when that value is callable.
void evaluateLuaExpression(LuaVar& table, const char* key);
// The same from a description into another table: target[key] is only written when the value is callable.
void evaluateLuaExpression(const LuaVar& description, const char* key, LuaVar& target);

// The one conversion of script numbers to int, for every reader of script and saved values:
// numbers beyond the int range stay at its ends, NaN reads as 0. A number that does not fit is
// counted, so that a reader of a saved file can tell that what it read differs from the file.
int numberToInt(double value);
uint64_t countNumbersNotFittingInt();

} // namespace NX2
