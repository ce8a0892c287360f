#pragma once

// How deep JSON may nest wherever the client or the local service reads it: copying,
// comparing, writing and freeing a value recurse once per level, so a deeper one could
// end the process. Both programs include this file, so what one writes the other reads.
// Header only: the local service is not linked with the client.
inline constexpr int kJsonMaxDepth = 64;
