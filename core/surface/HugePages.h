// Large blocks backed by huge pages where the system allows it. On virtual machines every
// fresh page costs a fault of some microseconds; a scene of a million faces touches tens of
// thousands of pages, which huge pages cut by a factor of 512.
#pragma once

#include <cstddef>
#include <vector>

// Asks for huge pages for the whole 2 MiB stretches inside [p, p + bytes). Only worth it, and
// only done, for blocks of several MiB not yet written to; harmless anywhere else.
void AdviseHugePages(const void* p, std::size_t bytes);

// Gives the whole pages inside [p, p + bytes) back to the system; they read as zeros when
// touched again. For large blocks whose contents are no longer needed.
void ReleasePages(void* p, std::size_t bytes);

// Makes room for `count` elements in `v` and advises huge pages for it before it is filled.
template <class T> void ReserveHuge(std::vector<T>& v, std::size_t count) {
    if (v.capacity() >= count)
        return;
    v.reserve(count);
    AdviseHugePages(v.data(), v.capacity() * sizeof(T));
}
