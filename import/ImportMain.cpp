// vidorama-import: reads one model file and hands the mesh to the program that started it,
// on standard output (see ImportProcess.h). It runs with limits on memory and processor time,
// without network or the right to write files, and dies with its parent.
#include "import/AssimpReader.h"
#include "import/ImportProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VIDORAMA_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIDORAMA_UNDER_SANITIZER 1
#endif
#endif

namespace {

bool WriteAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(1, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

void Send(char tag, const std::string& body) {
    std::string out;
    AppendMessage(out, tag, body.data(), body.size());
    WriteAll(out);
}

void Limit(int resource, rlim_t value) {
    rlimit r{value, value};
    ::setrlimit(resource, &r);
}

// What a reader of files never needs: the network, starting programs, tracing, and opening
// files for writing. Refused with EPERM, so a reader that tries gets an error, not a kill.
void DenySystemCalls() {
#if defined(__x86_64__) && !defined(VIDORAMA_UNDER_SANITIZER)
    constexpr unsigned kDenied[] = {
        SYS_socket,   SYS_socketpair, SYS_connect,   SYS_bind,     SYS_listen,
        SYS_accept,   SYS_accept4,    SYS_execve,    SYS_execveat, SYS_fork,
        SYS_vfork,    SYS_ptrace,     SYS_creat,     SYS_unlink,   SYS_unlinkat,
        SYS_rename,   SYS_renameat,   SYS_renameat2, SYS_mkdir,    SYS_mkdirat,
        SYS_truncate, SYS_link,       SYS_linkat,    SYS_symlink,  SYS_symlinkat,
        SYS_chmod,    SYS_fchmodat,   SYS_chown,     SYS_fchownat, SYS_process_vm_writev};
    constexpr std::uint32_t kWriteFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;
    constexpr std::uint32_t kDeny = SECCOMP_RET_ERRNO | EPERM;
    std::vector<sock_filter> f;
    const auto stmt = [&](std::uint16_t code, std::uint32_t k) { f.push_back(BPF_STMT(code, k)); };
    const auto jump = [&](std::uint16_t code, std::uint32_t k, std::uint8_t t, std::uint8_t e) {
        f.push_back(BPF_JUMP(code, k, t, e));
    };
    stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    jump(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0);
    stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
    for (const unsigned nr : kDenied) {
        jump(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 1);
        stmt(BPF_RET | BPF_K, kDeny);
    }
    // open(path, flags) and openat(dir, path, flags): only for reading.
    jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_open, 0, 4);
    stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1]));
    jump(BPF_JMP | BPF_JSET | BPF_K, kWriteFlags, 0, 1);
    stmt(BPF_RET | BPF_K, kDeny);
    stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 4);
    stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2]));
    jump(BPF_JMP | BPF_JSET | BPF_K, kWriteFlags, 0, 1);
    stmt(BPF_RET | BPF_K, kDeny);
    stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    sock_fprog prog{static_cast<unsigned short>(f.size()), f.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0)
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog);
#endif
}

void Confine() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        ::_exit(1); // the parent is already gone
    Limit(RLIMIT_CORE, 0);
    Limit(RLIMIT_CPU, 600);
#ifndef VIDORAMA_UNDER_SANITIZER
    // A file that makes the importer allocate without end fails inside it instead of
    // exhausting the machine. (The sanitizers' shadow memory needs the whole address space.)
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        Limit(RLIMIT_AS, static_cast<rlim_t>(pages) * static_cast<rlim_t>(pageSize) / 2);
#endif
    DenySystemCalls();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--check-confinement") == 0) {
        // For the tests: what a confined importer may still do.
        Confine();
        const int w = ::open("/tmp/vidorama-import-confinement", O_WRONLY | O_CREAT, 0600);
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        const int r = ::open("/proc/self/status", O_RDONLY);
        std::printf("write %s, socket %s, read %s\n", w < 0 ? "denied" : "allowed",
                    s < 0 ? "denied" : "allowed", r < 0 ? "denied" : "allowed");
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "--") != 0) {
        std::fprintf(stderr, "vidorama-import: started by vidorama and vidorama-render only\n");
        return 2;
    }
    Confine();
    const std::string path = argv[2];
    ImportedMesh mesh;
    std::string reason;
    const auto progress = [](float f) {
        std::string body(reinterpret_cast<const char*>(&f), sizeof f);
        Send(IM_PROGRESS, body);
    };
    bool ok = false;
    try {
        ok = ReadWithAssimp(path, mesh, reason, progress);
    } catch (const std::bad_alloc&) {
        reason = "model sa nezmestí do pamäte";
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (!ok) {
        Send(IM_ERROR, reason);
        return 1;
    }
    std::string body;
    EncodeMesh(mesh, body);
    mesh = {};
    Send(IM_MESH, body);
    return 0;
}
