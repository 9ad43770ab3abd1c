// Work over a range split between two threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <thread>

// Runs work(part, from, to) over [0, n) on one thread (part 0) when n is below `parallelFrom`,
// otherwise on two (parts 0 and 1). The range is dealt out in alternate chunks of `chunk`, as
// its far and near ends can differ much in work (faces come far to near).
template <class Work>
void ShareOut(std::size_t n, std::size_t parallelFrom, Work&& work, std::size_t chunk = 256) {
    if (n < parallelFrom) {
        work(0u, std::size_t{0}, n);
        return;
    }
    auto half = [&](std::uint32_t part) {
        for (std::size_t from = part * chunk; from < n; from += 2 * chunk)
            work(part, from, std::min(from + chunk, n));
    };
    std::thread helper(half, 1u);
    half(0u);
    helper.join();
}

// ShareOut over chunks of given bounds: chunk j, [bounds[j], bounds[j + 1]), goes to part
// j % 2, as a chunk of ShareOut does. For a pass that reads what another wrote: where both
// deal out matching chunks alike, each thread reads what it wrote itself, from its own cache.
template <class Work>
void ShareOutChunks(const std::uint32_t* bounds, std::size_t chunks, bool twoThreads, Work&& work) {
    auto half = [&](std::uint32_t part, std::uint32_t step) {
        for (std::size_t j = part; j < chunks; j += step)
            if (bounds[j] < bounds[j + 1])
                work(part, std::size_t{bounds[j]}, std::size_t{bounds[j + 1]});
    };
    if (!twoThreads || chunks < 2) {
        half(0u, 1u);
        return;
    }
    std::thread helper(half, 1u, 2u);
    half(0u, 2u);
    helper.join();
}

// Runs work(part, from, to) over [0, n) in two contiguous halves, the second (part 1) on a
// helper thread, when n is at least `parallelFrom`; otherwise at once, as part 0. For passes
// whose halves must keep their order (each part's output then lies in its own half), and for
// passes that write fresh memory, each thread then taking the faults of its own pages.
template <class Work> void SplitInHalves(std::size_t n, std::size_t parallelFrom, Work&& work) {
    if (n < parallelFrom) {
        work(0u, std::size_t{0}, n);
        return;
    }
    std::thread helper([&] { work(1u, n / 2, n); });
    work(0u, std::size_t{0}, n / 2);
    helper.join();
}
