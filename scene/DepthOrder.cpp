// Depth ordering of shaded faces.
//
// Inserting one by one puts a new entry at the front of the entries of its own distance,
// except while its distance equals the largest in a list of two or more entries: then it
// goes right after the head, which is the front of that group. So within a group of equal
// distances, every entry inserted at the front ("F") is followed by the entries later put
// right after it ("S"), newest first, and the F entries stand newest first. Sorting by
// (distance desc, owning F entry desc, F before S, arrival desc) gives the same list.
#include "scene/DepthOrder.h"
#include "platform/HugePages.h"
#include "scene/Reference.h"

#include <algorithm>
#include <bit>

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

// `order` (holding 0 .. count-1) sorted by descending distance, equal distances in arrival
// order. Distances are never negative (lengths), so their bit patterns order like the values
// once -0 is taken as 0; a NaN among them falls back to a comparison sort.
// `work` has room for 3 * count values.
void SortByDistance(const DepthEntry* entries, std::size_t count, std::uint32_t* order,
                    std::uint32_t* work) {
    bool plain = true;
    for (std::size_t i = 0; i < count && plain; ++i)
        plain = entries[i].fDistance >= 0.0f;
    if (!plain) {
        std::sort(order, order + count, [entries](std::uint32_t a, std::uint32_t b) {
            return entries[a].fDistance > entries[b].fDistance ||
                   (entries[a].fDistance == entries[b].fDistance && a < b);
        });
        return;
    }
    // A stable radix sort, 11 bits at a time, of keys that grow as the distance shrinks.
    std::uint32_t* keys = work;
    std::uint32_t* otherKeys = keys + count;
    std::uint32_t* otherOrder = otherKeys + count;
    for (std::size_t i = 0; i < count; ++i) {
        const float d = entries[i].fDistance == 0.0f ? 0.0f : entries[i].fDistance;
        keys[i] = ~std::bit_cast<std::uint32_t>(d);
    }
    std::uint32_t* src = order;
    std::uint32_t* dst = otherOrder;
    for (int shift = 0; shift < 32; shift += 11) {
        std::size_t counts[2048] = {};
        for (std::size_t i = 0; i < count; ++i)
            ++counts[(keys[i] >> shift) & 2047u];
        std::size_t sum = 0;
        for (std::size_t& c : counts) {
            const std::size_t here = c;
            c = sum;
            sum += here;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = counts[(keys[i] >> shift) & 2047u]++;
            otherKeys[at] = keys[i];
            dst[at] = src[i];
        }
        std::swap(keys, otherKeys);
        std::swap(src, dst);
    }
    // Three passes: the result is in the other buffer.
    std::copy(src, src + count, order);
}

} // namespace

DepthEntry* LinkDepthOrder(DepthEntry* entries, std::size_t count,
                           std::vector<std::uint32_t>& scratch) {
    if (count == 0)
        return nullptr;
    // Per entry: its arrival index, and the F entry it follows (itself for an F entry).
    constexpr std::uint32_t kSecond = 0x80000000u; // marks an S entry
    ReserveHuge(scratch, 5 * count);
    scratch.resize(5 * count);
    std::uint32_t* const order = scratch.data();
    std::uint32_t* const owner = scratch.data() + count;

    float largest = entries[0].fDistance;
    for (std::size_t i = 0; i < count; ++i) {
        order[i] = static_cast<std::uint32_t>(i);
        const float d = entries[i].fDistance;
        owner[i] = (i >= 2 && d == largest) ? kSecond : 0u;
        if (d > largest)
            largest = d;
    }
    SortByDistance(entries, count, order, scratch.data() + 2 * count);

    for (std::size_t g = 0; g < count;) {
        std::size_t end = g + 1;
        while (end < count && entries[order[end]].fDistance == entries[order[g]].fDistance)
            ++end;
        if (end - g > 1) {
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
        g = end;
    }

    for (std::size_t k = 0; k + 1 < count; ++k)
        entries[order[k]].pNext = &entries[order[k + 1]];
    entries[order[count - 1]].pNext = nullptr;
    return &entries[order[0]];
}
