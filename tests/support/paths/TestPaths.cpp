/*
 * Returns the tree's source and build folders, each built once from the `NX2_SOURCE_DIR` and
 * `NX2_BINARY_DIR` macros on its first call.
 */
#include "support/TestPaths.h"

namespace NX2Test {

const std::string& sourceDir()
{
    static const std::string dir = NX2_SOURCE_DIR;
    return dir;
}

const std::string& binaryDir()
{
    static const std::string dir = NX2_BINARY_DIR;
    return dir;
}

} // namespace NX2Test
