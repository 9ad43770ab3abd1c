// Mapping a file for the readers, with a guard against its shrinking under them.
#include "scene/readers/FileBytes.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mapped ranges being read, for the SIGBUS handler: a fault inside one of them is a file
// that shrank, anything else is a fault of its own.
struct GuardSlot {
    std::atomic<std::uintptr_t> begin{0}, end{0};
    std::atomic<bool> faulted{false};
};
constexpr int kSlots = 32;
GuardSlot g_slots[kSlots];
std::uintptr_t g_pageSize = 4096;
struct sigaction g_previous {};

void OnBusError(int sig, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardSlot& slot : g_slots) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= slot.end.load(std::memory_order_acquire))
            continue;
        // Zeros where the file's bytes were: the reader goes on and ends, the loader sees why.
        void* page = reinterpret_cast<void*>(address & ~(g_pageSize - 1));
        if (::mmap(page, g_pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            slot.faulted.store(true, std::memory_order_release);
            return;
        }
    }
    // Not a file of ours: as it would have been without us (a sanitizer's report, or the end).
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(sig, info, context);
        return;
    }
    if (!(g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_handler != SIG_DFL &&
        g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(sig);
        return;
    }
    ::signal(sig, SIG_DFL); // the faulting access runs again and ends the program
}

int Guard(const void* map, std::size_t size) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        g_pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previous);
    });
    const auto begin = reinterpret_cast<std::uintptr_t>(map);
    for (int i = 0; i < kSlots; ++i) {
        std::uintptr_t expected = 0;
        if (g_slots[i].begin.compare_exchange_strong(expected, begin)) {
            g_slots[i].faulted.store(false, std::memory_order_relaxed);
            g_slots[i].end.store(begin + size, std::memory_order_release);
            return i;
        }
    }
    return -1; // more files open at once than slots: this one is read unguarded
}

void Unguard(int slot) {
    if (slot < 0)
        return;
    g_slots[slot].end.store(0, std::memory_order_release);
    g_slots[slot].begin.store(0, std::memory_order_release);
}

// How far ahead of the reader its pages are asked for, and how much is given back behind it.
constexpr std::size_t kAhead = std::size_t{32} << 20;
constexpr std::size_t kStep = std::size_t{8} << 20, kKeep = std::size_t{1} << 20;

} // namespace

FileBytes::~FileBytes() {
    Close();
}

FileBytes::Result FileBytes::Open(const char* path, int* error) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (error)
            *error = errno;
        return Result::CannotOpen;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = EISDIR;
        return S_ISDIR(st.st_mode) ? Result::CannotOpen : Result::NotAFile;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size > 0) {
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            m_map = map;
            m_size = size;
            m_guard = Guard(map, size);
            m_fd = fd; // kept, to see whether the file is still as long
            Reached(0);
            return Result::Ok;
        }
    }
    const bool ok = ReadAll(fd);
    if (!ok && error)
        *error = errno;
    ::close(fd);
    return ok ? Result::Ok : Result::CannotOpen;
}

std::string_view FileBytes::Text() const {
    return m_map ? std::string_view(static_cast<const char*>(m_map), m_size) : m_buffer;
}

bool FileBytes::Changed() const {
    if (m_guard >= 0 && g_slots[m_guard].faulted.load(std::memory_order_acquire))
        return true;
    // Cut within its last page, a file reads as zeros there without a fault.
    struct stat st {};
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 && static_cast<std::size_t>(st.st_size) < m_size;
}

void FileBytes::Close() {
    if (m_map) {
        Unguard(m_guard);
        ::munmap(m_map, m_size);
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_guard = -1;
    m_map = nullptr;
    m_size = 0;
    std::string().swap(m_buffer);
}

void FileBytes::Reached(std::size_t offset) {
    if (!m_map || offset > m_size)
        return;
    auto* const base = static_cast<char*>(m_map);
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Ahead: the pages of the next stretch in one call, where the reader would otherwise
    // fault them in one by one. A stretch past a shrunken end simply fails here.
    if (offset + kAhead / 2 > m_populated && m_populated < m_size) {
        const std::size_t from = m_populated / page * page;
        const std::size_t to = std::min(m_size, offset + kAhead);
        constexpr int kPopulateRead = 22; // MADV_POPULATE_READ, Linux 5.14
        if (::madvise(base + from, to - from, kPopulateRead) != 0)
            ::madvise(base + from, to - from, MADV_WILLNEED);
        m_populated = to;
    }
    // Behind.
    if (offset < m_released + kStep + kKeep)
        return;
    const std::size_t upTo = (offset - kKeep) / page * page;
    if (upTo > m_released && ::madvise(base + m_released, upTo - m_released, MADV_DONTNEED) == 0)
        m_released = upTo;
}

bool FileBytes::ReadAll(int fd) {
    char chunk[65536];
    for (;;) {
        const ssize_t r = ::read(fd, chunk, sizeof(chunk));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0)
            return true;
        m_buffer.append(chunk, static_cast<std::size_t>(r));
    }
}
