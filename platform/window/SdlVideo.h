#pragma once
// Shared use of SDL's video system by the window layer: the first user starts it, the last stops it.

namespace NX2::platform {

bool acquireVideo();
void releaseVideo();

} // namespace NX2::platform
