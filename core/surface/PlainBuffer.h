// A growing array of plain records for hot loops: room is made before a pass (or when it runs
// out), records are not initialised just to be overwritten, and the storage is kept when the
// array is emptied, so the next frame reuses it.
#pragma once

#include "surface/HugePages.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

template <class T> class PlainBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    void Clear() { m_size = 0; }
    // Room for `extra` more records without growing.
    void Reserve(std::size_t extra) {
        if (m_size + extra > m_capacity)
            Grow(m_size + extra);
    }
    // Adds a record; the room must have been made.
    void Push(const T& v) { m_data[m_size++] = v; }
    // Adds a record, making room when needed.
    void Append(const T& v) {
        if (m_size == m_capacity)
            Grow(m_size + 1);
        m_data[m_size++] = v;
    }
    // The next `count` records, uninitialised, to be written by the caller.
    T* Extend(std::size_t count) {
        Reserve(count);
        T* at = m_data.get() + m_size;
        m_size += count;
        return at;
    }
    void Pop() { --m_size; }
    // Within the room made.
    void Resize(std::size_t size) { m_size = size; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    T& Back() { return m_data[m_size - 1]; }
    T* Data() { return m_data.get(); }
    const T* Data() const { return m_data.get(); }
    const T* begin() const { return m_data.get(); }
    const T* end() const { return m_data.get() + m_size; }
    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    void Swap(PlainBuffer& other) {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    void Grow(std::size_t needed) {
        const std::size_t capacity = std::max(needed, 2 * m_capacity);
        // Raw storage: a record type with default member values (CPoint) would otherwise
        // have every record written, and so every page touched, on growing.
        Storage data(static_cast<T*>(::operator new(capacity * sizeof(T), kAlign)));
        AdviseHugePages(data.get(), capacity * sizeof(T));
        if (m_size)
            std::memcpy(data.get(), m_data.get(), m_size * sizeof(T));
        m_data = std::move(data);
        m_capacity = capacity;
    }

    static constexpr std::align_val_t kAlign{alignof(T)};
    struct Release {
        void operator()(T* p) const { ::operator delete(p, kAlign); }
    };
    using Storage = std::unique_ptr<T[], Release>;
    Storage m_data;
    std::size_t m_size = 0, m_capacity = 0;
};
