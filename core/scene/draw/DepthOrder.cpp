// Depth ordering of shaded faces.
//
// Inserting one by one puts a new entry at the front of the entries of its own distance,
// except while its distance equals the largest in a list of two or more entries: then it
// goes right after the head, which is the front of that group. So within a group of equal
// distances, every entry inserted at the front ("F") is followed by the entries later put
// right after it ("S"), newest first, and the F entries stand newest first. Sorting by
// (distance desc, owning F entry desc, F before S, arrival desc) gives the same list.
#include "scene/draw/DepthOrder.h"
#include "scene/draw/Reference.h"
#include "surface/HugePages.h"

#include <algorithm>
#include <bit>
#include <memory>

namespace reference {

DepthEntry* LinkDepthOrderByInsertion(DepthEntry* entries, std::size_t count) {
    DepthEntry* head = nullptr;
    std::size_t size = 0;
    for (std::size_t i = 0; i < count; ++i) {
        DepthEntry* e = &entries[i];
        e->pNext = nullptr;
        if (size == 0) {
            head = e;
        } else if (size == 1) {
            if (head->fDistance > e->fDistance) {
                head->pNext = e;
            } else {
                e->pNext = head;
                head = e;
            }
        } else if (e->fDistance > head->fDistance) {
            e->pNext = head;
            head = e;
        } else {
            DepthEntry* prev = head;
            DepthEntry* cur = head->pNext;
            while (cur && cur->fDistance > e->fDistance) {
                prev = cur;
                cur = cur->pNext;
            }
            e->pNext = cur;
            prev->pNext = e;
        }
        ++size;
    }
    return head;
}

} // namespace reference

namespace {

constexpr std::uint32_t kSecond = 0x80000000u; // marks an S entry in `owner`

// One group of equal distances, order[g, end) in arrival order, put in the list's order.
// `owner` marks the S entries; each is given the F entry it follows.
void OrderTies(std::uint32_t* order, std::uint32_t* owner, std::size_t g, std::size_t end) {
    std::uint32_t front = order[g];
    for (std::size_t k = g; k < end; ++k) {
        const std::uint32_t i = order[k];
        if (owner[i] & kSecond) {
            owner[i] = kSecond | front;
        } else {
            owner[i] = i;
            front = i;
        }
    }
    std::sort(order + g, order + end, [owner](std::uint32_t a, std::uint32_t b) {
        const std::uint32_t fa = owner[a] & ~kSecond, fb = owner[b] & ~kSecond;
        if (fa != fb)
            return fa > fb;
        const bool sa = owner[a] & kSecond, sb = owner[b] & kSecond;
        if (sa != sb)
            return !sa;
        return a > b;
    });
}

// The order by comparisons, for distances with a NaN among them.
void OrderByComparison(const DepthEntry* entries, std::size_t count, std::uint32_t* order,
                       std::uint32_t* owner) {
    for (std::size_t i = 0; i < count; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::sort(order, order + count, [entries](std::uint32_t a, std::uint32_t b) {
        return entries[a].fDistance > entries[b].fDistance ||
               (entries[a].fDistance == entries[b].fDistance && a < b);
    });
    for (std::size_t g = 0; g < count;) {
        std::size_t end = g + 1;
        while (end < count && entries[order[end]].fDistance == entries[order[g]].fDistance)
            ++end;
        if (end - g > 1)
            OrderTies(order, owner, g, end);
        g = end;
    }
}

// The sort key of a distance that is not negative (a length): its bit pattern, -0 taken as 0,
// grows with the distance; inverted, it grows as the distance shrinks.
std::uint32_t Key(float d) {
    return ~std::bit_cast<std::uint32_t>(d == 0.0f ? 0.0f : d);
}

// `order` by descending distance, equal distances newest first, which is the list's order
// wherever a group of equal distances has no S entry. A stable radix sort of the `count`
// (key, arrival) pairs in `pairs`, newest first, whose keys lie in [base, base + span];
// `other` has room for as many. The keys are taken from `base` on, so that the distances of
// one scene, which seldom span more than 2^26 keys (a factor of 8), take two passes of at most
// 13 bits instead of three of 11. Returns where the sorted pairs end, with their keys less `base`.
const std::uint64_t* RadixOrder(std::size_t count, std::uint32_t base, std::uint32_t span,
                                std::uint32_t* order, std::uint64_t* pairs, std::uint64_t* other) {
    const int width = std::bit_width(span);
    const bool narrow = width <= 26;
    const int digits = narrow ? 2 : 3, bits = narrow ? std::max((width + 1) / 2, 1) : 11;
    const std::size_t buckets = std::size_t{1} << bits, mask = buckets - 1;
    auto counts = std::make_unique<std::size_t[]>(static_cast<std::size_t>(digits) * buckets);
    const std::uint64_t shiftedBase = std::uint64_t{base} << 32;
    for (std::size_t j = 0; j < count; ++j) {
        pairs[j] -= shiftedBase;
        const auto key = static_cast<std::uint32_t>(pairs[j] >> 32);
        for (int digit = 0; digit < digits; ++digit)
            ++counts[static_cast<std::size_t>(digit) * buckets + ((key >> (digit * bits)) & mask)];
    }
    for (int digit = 0; digit < digits; ++digit) {
        std::size_t* c = &counts[static_cast<std::size_t>(digit) * buckets];
        std::size_t sum = 0;
        for (std::size_t b = 0; b < buckets; ++b) {
            const std::size_t here = c[b];
            c[b] = sum;
            sum += here;
        }
        const int shift = 32 + digit * bits;
        for (std::size_t j = 0; j < count; ++j)
            other[c[(pairs[j] >> shift) & mask]++] = pairs[j];
        std::swap(pairs, other);
    }
    for (std::size_t k = 0; k < count; ++k)
        order[k] = static_cast<std::uint32_t>(pairs[k]);
    return pairs;
}

} // namespace

DepthEntry* LinkDepthOrder(DepthEntry* entries, std::size_t count,
                           std::vector<std::uint32_t>& scratch) {
    if (count == 0)
        return nullptr;
    // The order, then per entry by arrival the mark of an S entry (later the F entry it
    // follows), then two buffers of 64-bit pairs on an 8-byte boundary.
    const std::size_t pairsAt = (2 * count + 1) & ~std::size_t{1};
    ReserveHuge(scratch, pairsAt + 4 * count);
    scratch.resize(pairsAt + 4 * count);
    std::uint32_t* const order = scratch.data();
    std::uint32_t* const owner = scratch.data() + count;
    auto* const pairs = reinterpret_cast<std::uint64_t*>(scratch.data() + pairsAt);

    float largest = entries[0].fDistance, smallest = largest;
    bool plain = true; // no NaN and nothing negative
    std::vector<std::uint32_t> seconds;
    // The entries are read once: the pairs the radix sort takes are made on the way.
    for (std::size_t i = 0; i < count; ++i) {
        const float d = entries[i].fDistance;
        pairs[count - 1 - i] = (std::uint64_t{Key(d)} << 32) | i;
        plain = plain && d >= 0.0f;
        const bool second = i >= 2 && d == largest;
        owner[i] = second ? kSecond : 0u;
        if (second)
            seconds.push_back(static_cast<std::uint32_t>(i));
        if (d > largest)
            largest = d;
        smallest = std::min(smallest, d);
    }
    if (!plain) {
        OrderByComparison(entries, count, order, owner);
    } else {
        const std::uint32_t base = Key(largest);
        const std::uint64_t* sorted =
            RadixOrder(count, base, Key(smallest) - base, order, pairs, pairs + count);
        // Only the groups holding an S entry need more than newest first: found by their key
        // in the sorted pairs (ascending keys), put back in arrival order and ordered anew.
        std::vector<std::uint32_t> groups;
        for (const std::uint32_t i : seconds)
            groups.push_back(Key(entries[i].fDistance) - base);
        std::sort(groups.begin(), groups.end());
        groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
        for (const std::uint32_t key : groups) {
            const auto below = [](std::uint64_t pair, std::uint32_t k) { return (pair >> 32) < k; };
            const auto above = [](std::uint32_t k, std::uint64_t pair) { return k < (pair >> 32); };
            const std::size_t g = static_cast<std::size_t>(
                std::lower_bound(sorted, sorted + count, key, below) - sorted);
            const std::size_t end = static_cast<std::size_t>(
                std::upper_bound(sorted, sorted + count, key, above) - sorted);
            std::sort(order + g, order + end);
            OrderTies(order, owner, g, end);
        }
    }

    for (std::size_t k = 0; k + 1 < count; ++k)
        entries[order[k]].pNext = &entries[order[k + 1]];
    entries[order[count - 1]].pNext = nullptr;
    return &entries[order[0]];
}
