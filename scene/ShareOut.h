// Work over a range split between two threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <thread>

// Runs work(part, from, to) over [0, n) on one thread (part 0) when n is below `parallelFrom`,
// otherwise on two (parts 0 and 1). The range is dealt out in alternate chunks, as its far
// and near ends can differ much in work (faces come far to near).
template <class Work> void ShareOut(std::size_t n, std::size_t parallelFrom, Work&& work) {
    constexpr std::size_t kChunk = 256;
    if (n < parallelFrom) {
        work(0u, std::size_t{0}, n);
        return;
    }
    auto half = [&](std::uint32_t part) {
        for (std::size_t from = part * kChunk; from < n; from += 2 * kChunk)
            work(part, from, std::min(from + kChunk, n));
    };
    std::thread helper(half, 1u);
    half(0u);
    helper.join();
}

// Runs work(from, to) over [0, n) in two contiguous halves, the second on a helper thread,
// when n is at least `parallelFrom`; otherwise at once. For passes that write fresh memory:
// each thread then takes the faults of its own pages, whose zeroing is much of such a pass.
template <class Work> void SplitInHalves(std::size_t n, std::size_t parallelFrom, Work&& work) {
    if (n < parallelFrom) {
        work(std::size_t{0}, n);
        return;
    }
    std::thread helper([&] { work(n / 2, n); });
    work(std::size_t{0}, n / 2);
    helper.join();
}
