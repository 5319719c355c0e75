/*
 * Reads a Lua-style data assignment such as `a.b = { ... }` straight from text and builds the
 * table on the Lua stack, without running anything. Parser moves one cursor, m_pos, through the
 * text. readValue hands each value to readTable, readString or readNumber, and each of these
 * pushes exactly one Lua value when it succeeds. readTable pairs each key with its value and
 * stores the pair through setField. parseAndAssign runs the parser, checks the dotted name and
 * walks from the global table to the last name's container before storing. loadChecked tries the
 * raw bytes first, then a copy passed through scrambleBuffer, and reports the error of whichever
 * reading got further.
 */
#include "engine/script/LuaDataReader.h"

#include "engine/resources/Scrambler.h"
#include "engine/script/LuaState.h"

#include <lua.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace NX2 {

namespace {

// A recursive-descent reader over one text. On the first failure every reader returns false
// straight up, leaving the reason and byte in m_error and m_failedAt.
class Parser {
public:
    Parser(lua_State* L, const std::string& text, const LuaDataLimits& limits)
        : m_lua(L)
        , m_text(text)
        , m_limits(limits)
    {
        // Skips a UTF-8 byte-order mark so that parsing starts at the name.
        if (m_text.size() >= 3 && m_text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            m_pos = 3;
    }

    // On success the name parts are in path and the table is on top of the Lua stack.
    bool parse(std::vector<std::string>& path)
    {
        skipSpace();
        std::string name;
        if (!readName(name))
            return fail("a name was expected");
        path.push_back(name);
        skipSpace();
        // Spaces and comments may sit around each dot, so "nxf . registry" gives the path {"nxf",
        // "registry"}.
        while (peek() == '.') {
            ++m_pos;
            skipSpace();
            if (!readName(name))
                return fail("a name was expected after '.'");
            path.push_back(name);
            skipSpace();
        }
        if (peek() != '=')
            return fail("'=' was expected");
        ++m_pos;
        skipSpace();
        if (peek() != '{')
            return fail("a table was expected");
        // Depth 0 here makes the outermost table level 1, which matches how SAVED_TABLE_MAX_DEPTH
        // counts.
        if (!readValue(0))
            return false;
        skipSpace();
        // At most one trailing ';' is allowed. Any further text, including a second statement, is
        // refused, so a text holds exactly one assignment.
        if (peek() == ';') {
            ++m_pos;
            skipSpace();
        }
        if (m_pos != m_text.size())
            return fail("unexpected text after the table");
        return true;
    }

    const std::string& error() const { return m_error; }
    size_t failedAt() const { return m_failedAt; }

private:
    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }

    // Only the first reason and byte are kept, so the reported place is where reading actually
    // stopped.
    bool fail(const char* reason)
    {
        if (m_error.empty()) {
            m_error = std::string(reason) + " at byte " + std::to_string(m_pos);
            m_failedAt = m_pos;
        }
        return false;
    }

    static bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    static bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

    // Comments count as space. "--[[" runs to the next "]]" with no level markers, and to the end
    // of the text if unclosed. Any other "--" runs to the end of the line.
    void skipSpace()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++m_pos;
            } else if (c == '-' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '-') {
                m_pos += 2;
                if (m_text.compare(m_pos, 2, "[[") == 0) {
                    const size_t end = m_text.find("]]", m_pos + 2);
                    m_pos = end == std::string::npos ? m_text.size() : end + 2;
                } else {
                    while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                        ++m_pos;
                }
            } else {
                return;
            }
        }
    }

    bool readName(std::string& name)
    {
        if (!isNameStart(peek()))
            return false;
        const size_t start = m_pos;
        while (isNameChar(peek()))
            ++m_pos;
        name = m_text.substr(start, m_pos - start);
        return true;
    }

    // Entered on the opening quote, and only the same quote closes the string. A decimal escape
    // takes up to three digits, so "\0651" gives 'A' then '1', while "\300" fails as larger than
    // 255.
    bool readString()
    {
        const char quote = m_text[m_pos++];
        std::string out;
        while (true) {
            if (m_pos >= m_text.size())
                return fail("unfinished string");
            char c = m_text[m_pos++];
            if (c == quote)
                break;
            if (c == '\n' || c == '\r')
                return fail("line break in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return fail("unfinished escape");
            c = m_text[m_pos++];
            switch (c) {
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'v': out += '\v'; break;
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case '\'': out += '\''; break;
            case '\n': out += '\n'; break;
            default:
                if (c >= '0' && c <= '9') {
                    int value = c - '0';
                    for (int i = 0; i < 2 && peek() >= '0' && peek() <= '9'; ++i)
                        value = value * 10 + (m_text[m_pos++] - '0');
                    if (value > 255)
                        return fail("escape too large");
                    out += static_cast<char>(value);
                } else {
                    out += c; // Lua 5.1 keeps an unknown escaped character as it is
                }
            }
        }
        lua_pushlstring(m_lua, out.data(), out.size());
        return true;
    }

    // The token is scanned greedily over name characters and dots, taking a sign only right after
    // e or E, so "1e-5" stays one token. A leading sign is split off and applied after conversion.
    bool readNumber()
    {
        const size_t start = m_pos;
        if (peek() == '-' || peek() == '+')
            ++m_pos;
        while (isNameChar(peek()) || peek() == '.'
            || ((peek() == '-' || peek() == '+') && (m_text[m_pos - 1] == 'e' || m_text[m_pos - 1] == 'E')))
            ++m_pos;
        std::string token = m_text.substr(start, m_pos - start);
        bool negative = false;
        std::string digits = token;
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
            negative = digits[0] == '-';
            digits.erase(0, 1);
        }
        // After the sign, the token must start with a digit or '.'. A stray '}', ',' or the end of
        // the text lands here.
        if (digits.empty() || !((digits[0] >= '0' && digits[0] <= '9') || digits[0] == '.'))
            return fail("a value was expected");
        double value = 0;
        char* end = nullptr;
        errno = 0;
        // Hexadecimal goes through strtoul, e.g. "-0x1F" gives digits "0x1F", then 31, and -31 is
        // pushed.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            value = static_cast<double>(std::strtoul(digits.c_str() + 2, &end, 16));
            if (end == digits.c_str() + 2)
                return fail("bad hexadecimal number");
        } else {
            // Only digits, '.', exponent letters and signs reach strtod, so it sees plain decimal
            // forms.
            for (char c : digits)
                if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
                    return fail("bad number");
            value = std::strtod(digits.c_str(), &end);
        }
        // The whole token must convert. "1.2.3" stops at the second '.' and fails here.
        if (!end || *end != '\0')
            return fail("bad number");
        // Lua has no literal for NaN: the serialiser writes the one expression 0/0 for it.
        if (token == "0" && m_text.compare(m_pos, 2, "/0") == 0 && !isNameChar(m_text.c_str()[m_pos + 2])
            && m_text.c_str()[m_pos + 2] != '.') {
            m_pos += 2;
            lua_pushnumber(m_lua, std::numeric_limits<double>::quiet_NaN());
            return true;
        }
        lua_pushnumber(m_lua, negative ? -value : value);
        return true;
    }

    // depth is that of the enclosing table. Bare words other than true, false and nil are refused,
    // so no global can be read and no call made.
    bool readValue(int depth)
    {
        skipSpace();
        const char c = peek();
        if (c == '{')
            return readTable(depth + 1);
        if (c == '"' || c == '\'')
            return readString();
        if (isNameStart(c)) {
            std::string word;
            readName(word);
            if (word == "true" || word == "false") {
                lua_pushboolean(m_lua, word == "true");
                return true;
            }
            if (word == "nil") {
                lua_pushnil(m_lua);
                return true;
            }
            return fail("only data is accepted");
        }
        return readNumber();
    }

    bool readTable(int depth)
    {
        // Checked before anything is pushed. Each nesting level needs stack room for its table
        // plus a pending key and value, hence the lua_checkstack before lua_newtable.
        if (depth > m_limits.maxDepth)
            return fail("tables nested too deep");
        if (!lua_checkstack(m_lua, 8))
            return fail("out of stack");
        ++m_pos; // '{'
        lua_newtable(m_lua);
        const int table = lua_gettop(m_lua);
        // Counts positional items only, as a Lua constructor does: {10, x = 1, 20} gives [1] = 10,
        // x = 1, [2] = 20.
        int position = 1;
        while (true) {
            skipSpace();
            if (peek() == '}') {
                ++m_pos;
                return true;
            }
            // m_items counts items across every table of the text, not per table.
            if (++m_items > m_limits.maxItems)
                return fail("too many items");
            if (peek() == '[') {
                ++m_pos;
                if (!readValue(depth))
                    return false;
                skipSpace();
                if (peek() != ']')
                    return fail("']' was expected");
                ++m_pos;
                skipSpace();
                if (peek() != '=')
                    return fail("'=' was expected");
                ++m_pos;
                if (!readValue(depth) || !setField(table))
                    return false;
            } else {
                // A name followed by '=' (but not '==') is a field key. Otherwise the cursor
                // returns to mark and the name is read again as a value, so {true} gives [1] =
                // true and {x == 1} fails as "only data is accepted".
                const size_t mark = m_pos;
                std::string name;
                bool keyed = false;
                if (readName(name)) {
                    skipSpace();
                    if (peek() == '=' && m_text.compare(m_pos, 2, "==") != 0) {
                        ++m_pos;
                        lua_pushlstring(m_lua, name.data(), name.size());
                        if (!readValue(depth) || !setField(table))
                            return false;
                        keyed = true;
                    } else {
                        m_pos = mark;
                    }
                }
                if (!keyed) {
                    lua_pushinteger(m_lua, position++);
                    if (!readValue(depth) || !setField(table))
                        return false;
                }
            }
            skipSpace();
            // ',' and ';' both separate items, and one may come right before '}'.
            if (peek() == ',' || peek() == ';') {
                ++m_pos;
            } else if (peek() != '}') {
                return fail("',' or '}' was expected");
            }
        }
    }

    // Expects the key at -2 and the value at -1; lua_rawset pops both without metamethods. Nil and
    // NaN keys are refused here because Lua raises an error for them.
    bool setField(int table)
    {
        const int keyType = lua_type(m_lua, -2);
        if (keyType == LUA_TNIL || (keyType == LUA_TNUMBER && std::isnan(lua_tonumber(m_lua, -2))))
            return fail("a key that cannot index a table");
        lua_rawset(m_lua, table);
        return true;
    }

    // m_text and m_limits are references, so a Parser must not outlive the string and limits it
    // was built with.
    lua_State* m_lua;
    const std::string& m_text;
    const LuaDataLimits& m_limits;
    size_t m_pos = 0;
    size_t m_failedAt = 0;
    int m_items = 0;
    std::string m_error;
};

// On failure, reached tells how far the text read: the byte where parsing failed, or past the end
// when the whole text parsed and only its assignment failed.
bool parseAndAssign(LuaState* state, const std::string& text, const LuaDataLimits& limits,
    const std::string* expectedName, std::string& error, size_t& reached)
{
    lua_State* L = state->getLuaState();
    LuaStackGuard guard(state);
    std::vector<std::string> path;
    Parser parser(L, text, limits);
    // Starts past the end so that a failure after a full parse (wrong name, a path part that is
    // not a table) outranks any parse failure, which is at most text.size().
    reached = text.size() + 1;
    if (!parser.parse(path)) {
        error = parser.error();
        reached = parser.failedAt();
        return false;
    }
    // The parts are joined with dots, so {"nxf", "registry"} is compared as "nxf.registry".
    if (expectedName) {
        std::string name;
        for (const std::string& part : path)
            name += (name.empty() ? "" : ".") + part;
        if (name != *expectedName) {
            error = "'" + name + "' is assigned where '" + *expectedName + "' was expected";
            return false;
        }
    }
    // The parsed table's index is remembered before the walk pushes more values above it.
    const int value = lua_gettop(L);
    // Walk to the table the last name is a field of, as the assignment would.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    // Every name but the last must be a table, starting from the globals. lua_remove drops the
    // previous container, so the stack holds just the value and the current table. The walk only
    // reads, so a failure here assigns nothing.
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        lua_pushstring(L, path[i].c_str());
        state->getTable(-2);
        if (!lua_istable(L, -1)) {
            error = "'" + path[i] + "' is not a table";
            return false;
        }
        lua_remove(L, -2);
    }
    lua_pushstring(L, path.back().c_str());
    lua_pushvalue(L, value);
    // The key and a copy of the value sit above the container at -3, and setTable stores the pair
    // there.
    state->setTable(-3);
    return true;
}

bool loadChecked(LuaState* state, const std::string& bytes, utf8string* error, const LuaDataLimits& limits,
    const std::string* expectedName)
{
    // Returns false without setting error when there is no state.
    if (!state || !state->getLuaState())
        return false;
    // The size is checked before any parsing; the default limit is 16 MiB.
    if (bytes.size() > limits.maxBytes) {
        if (error)
            *error = "the text is too large";
        return false;
    }
    std::string reason;
    size_t reached = 0;
    if (parseAndAssign(state, bytes, limits, expectedName, reason, reached))
        return true;
    // The copy gets the same limits and name check. When both readings fail with equal reach, the
    // raw reading's reason is reported.
    std::string plain = bytes;
    scrambleBuffer(plain.data(), static_cast<int64_t>(plain.size()));
    std::string reasonUnscrambled;
    size_t reachedUnscrambled = 0;
    if (parseAndAssign(state, plain, limits, expectedName, reasonUnscrambled, reachedUnscrambled))
        return true;
    // The reading that got further is the one the text was written for: a scrambled file's raw
    // bytes fail at once, and so do a plain file's unscrambled ones.
    if (error)
        *error = reachedUnscrambled > reached ? reasonUnscrambled : reason;
    return false;
}

} // namespace

// No name check: any dotted name may be assigned.
bool loadLuaData(LuaState* state, const std::string& bytes, utf8string* error, const LuaDataLimits& limits)
{
    return loadChecked(state, bytes, error, limits, nullptr);
}

// Always uses the default limits; the name is passed as a std::string for comparison.
bool loadLuaDataAs(LuaState* state, const std::string& bytes, const utf8string& expectedName, utf8string* error)
{
    const std::string name = expectedName.str();
    return loadChecked(state, bytes, error, LuaDataLimits(), &name);
}

bool loadLuaDataFile(LuaState* state, const utf8string& path, utf8string* error)
{
    // Binary mode hands the byte-order mark and scrambled bytes to the parser unchanged.
    std::ifstream file(path.str(), std::ios::binary);
    if (!file) {
        if (error)
            *error = "cannot be opened";
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // bad() marks a failed read, apart from normally reaching the end of the file.
    if (file.bad()) {
        if (error)
            *error = "cannot be read";
        return false;
    }
    // The size limit applies only after the whole file has been read into memory.
    return loadLuaData(state, bytes, error);
}

} // namespace NX2
