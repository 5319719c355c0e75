#pragma once
// The script class library's look-up (engine/core.lua) done by native code with raw reads only:
// object fields are read without calling the library's __index function whenever the answer needs
// no script code.

#include <cstdint>

struct lua_State;

namespace NX2 {

// A count that moves on whenever script code may have run or the engine may have written a table:
// before and after every call into script code, at every call from script code into the engine,
// at every write and metatable change through the engine's table writers. What native code
// learned about tables may be used again only while the count stands still, so a script can never
// see an answer older than its own last change.
uint64_t tableEpoch();
void advanceTableEpoch();

// The names the look-up walks by, at consecutive stack slots in this order.
enum ClassLookupName : int { LOOKUP_INDEX, LOOKUP_CLASS_INDEX, LOOKUP_GETTERS, LOOKUP_BASE, LOOKUP_NAME_COUNT };

// Reads owner[key] for the keys at the given stack slots, as a script read would (the owner's own
// field; else, when its metatable is a class of the library, the getters along the class's base
// chain, then the class table through its chain of __index tables), and writes each value into its
// result slot (results + i; nil stays there for an absent one). A key that only script code can
// answer (a getter, a metamethod that is a function, an error the look-up would raise) and every
// key after it are left unread: the answer is how many leading keys were read. A non-table owner
// has no fields. Nothing a script can see happens; the stack is left as it was.
int readClassFields(lua_State* L, int owner, int lookupNames, const int* keys, int count, int results);

} // namespace NX2
