/*
 * Deletes objects whose last reference went, and frees weak blocks once their count reaches zero.
 */
#include "engine/scene/RefCount.h"

namespace NX2 {

void deleteUnreferenced(RefCountable* object)
{
    delete object;
}

void releaseWeakBlock(WeakBlock* block)
{
    if (block && --block->count <= 0)
        delete block;
}

} // namespace NX2
