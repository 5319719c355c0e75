#pragma once
// How the process's memory allocator hands memory back to the system.

namespace NX2::os {

// Keeps freed memory for the process's next allocations instead of returning the top of the heap
// to the system whenever a few hundred KiB of it are free. A frame (the graphics driver's work in
// it too) takes and frees the same large blocks every frame; given back, each of their pages
// faults in again, zeroed, the next frame. Blocks larger than a frame's (over 2 MiB) still come
// straight from the system and go back when freed, and freed memory past a limit still goes back.
// Called at start, before the frames run.
void keepFreedMemory();

} // namespace NX2::os
