#pragma once
// The symmetric byte scrambler of stored data: settings, the player list, files of "enc"
// archives and scrambled scripts. Running it twice over the same bytes restores them.

#include "engine/app/utf8string.h"

#include <cstdint>

namespace NX2 {

// Scrambles (or unscrambles) the first length bytes in place, counting table positions
// from the buffer's first byte; a length of 0 or less does nothing.
void scrambleBuffer(void* bytes, int64_t length);

// Scrambles (or unscrambles) a whole file on disk in place; false when it cannot be opened
// or written back whole. An empty file answers true.
bool scrambleFile(const utf8string& path);

// The 256-byte keystream table (a permutation of 0..255); exposed for tests.
const uint8_t* scrambleTable();

} // namespace NX2
