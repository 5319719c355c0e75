#pragma once
// A mark native code sets in a table to know later that no key has been stored into it since: for
// what it read from the table's named fields. Every store of a key through the table-set path (a
// script assignment, rawset, lua_setfield, lua_settable, lua_rawset) clears it; stores by integer
// index (lua_rawseti, list constructors) may leave it, so it vouches for names only. It is apart
// from the mark of the class chains (ClassLookup.h) and never moves their snapshots.

namespace NX2 {

// Marks the table; false where the linked Lua's tables cannot carry the mark.
bool markNamedFields(const void* table);
// Whether the table carries the mark: set by markNamedFields on this table, no key stored since.
// A table made since (even at the address of one marked before) does not carry it.
bool namedFieldsUnchanged(const void* table);

} // namespace NX2
