// Work over a range split between two threads.
#pragma once

#include <algorithm>
#include <atomic>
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

// ShareOut with the chunks taken in turn by whichever thread is free, for passes whose two
// threads run at different speeds (the helper starts late and finds the data in the other
// core's cache) and whose results do not depend on which thread made them.
template <class Work>
void ShareOutTaken(std::size_t n, std::size_t parallelFrom, Work&& work, std::size_t chunk = 256) {
    if (n < parallelFrom) {
        work(0u, std::size_t{0}, n);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto take = [&](std::uint32_t part) {
        for (std::size_t from; (from = next.fetch_add(chunk, std::memory_order_relaxed)) < n;)
            work(part, from, std::min(from + chunk, n));
    };
    std::thread helper(take, 1u);
    take(0u);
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
