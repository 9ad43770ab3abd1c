// The import process's confinement, and the probe that checks it from the inside.
#include "importer/Confine.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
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

// Landlock as the kernel has it, beyond what the system's headers may yet know: the rights
// of each ABI version, and the ruleset's fields (the struct grew with the versions).
constexpr long kLandlockCreateRuleset = 444, kLandlockAddRule = 445, kLandlockRestrictSelf = 446;
constexpr std::uint32_t kLandlockVersion = 1u << 0; // LANDLOCK_CREATE_RULESET_VERSION
constexpr int kRulePathBeneath = 1;                 // LANDLOCK_RULE_PATH_BENEATH
constexpr std::uint64_t kReadFile = 1u << 2, kReadDir = 1u << 3;

struct LandlockRuleset {
    std::uint64_t handledFs, handledNet, scoped;
};
struct __attribute__((packed)) LandlockPathBeneath {
    std::uint64_t allowed;
    std::int32_t parentFd;
};

std::uint64_t HandledFs(int abi) {
    std::uint64_t fs = (1u << 13) - 1; // version 1: execute to making symbolic links
    if (abi >= 2)
        fs |= 1u << 13; // refer (linking and renaming across folders)
    if (abi >= 3)
        fs |= 1u << 14; // truncate
    if (abi >= 5)
        fs |= 1u << 15; // device ioctl
    return fs;
}

// Nothing but reading beneath `folder`: no other file, no network port (version 4), no signal
// to or abstract socket of a process outside (version 6). The number is the ABI, 0 without.
[[maybe_unused]] int RestrictWithLandlock(const std::string& folder) {
    const long abi = ::syscall(kLandlockCreateRuleset, nullptr, 0, kLandlockVersion);
    if (abi <= 0)
        return 0;
    LandlockRuleset attr{HandledFs(static_cast<int>(abi)), 0, 0};
    std::size_t size = sizeof(std::uint64_t);
    if (abi >= 4) {
        attr.handledNet = 1u << 0 | 1u << 1; // binding and connecting TCP
        size = 2 * sizeof(std::uint64_t);
    }
    if (abi >= 6) {
        attr.scoped = 1u << 0 | 1u << 1; // abstract UNIX sockets, signals
        size = sizeof attr;
    }
    const long ruleset = ::syscall(kLandlockCreateRuleset, &attr, size, 0);
    if (ruleset < 0)
        return 0;
    const int dir = ::open(folder.c_str(), O_PATH | O_CLOEXEC | O_DIRECTORY);
    bool ok = false;
    if (dir >= 0) {
        LandlockPathBeneath rule{kReadFile | kReadDir, dir};
        ok = ::syscall(kLandlockAddRule, ruleset, kRulePathBeneath, &rule, 0) == 0;
        ::close(dir);
    }
    ok = ok && ::syscall(kLandlockRestrictSelf, ruleset, 0) == 0;
    ::close(static_cast<int>(ruleset));
    return ok ? static_cast<int>(abi) : 0;
}

// The calls a reader of files makes, measured with `strace -f -c` on the fixtures of every
// format the library reads, and those the C and C++ runtimes make on their own (memory,
// time, locks, their own abort). Everything else fails with EPERM, which the library reports
// as a failure to read; calls a newer runtime may try first fail with ENOSYS, so that it
// falls back to the older form allowed here.
[[maybe_unused]] bool AllowOnlyReading() {
    scmp_filter_ctx ctx = ::seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!ctx)
        return false;
    bool ok = true;
    const auto allow = [&](int nr) {
        ok = ok && ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 0) == 0;
    };
    for (const int nr : {SCMP_SYS(read),
                         SCMP_SYS(pread64),
                         SCMP_SYS(readv),
                         SCMP_SYS(preadv),
                         SCMP_SYS(preadv2),
                         SCMP_SYS(lseek),
                         SCMP_SYS(close),
                         SCMP_SYS(fstat),
                         SCMP_SYS(newfstatat),
                         SCMP_SYS(stat),
                         SCMP_SYS(lstat),
                         SCMP_SYS(statx),
                         SCMP_SYS(getdents64),
                         SCMP_SYS(access),
                         SCMP_SYS(faccessat),
                         SCMP_SYS(faccessat2),
                         SCMP_SYS(readlink),
                         SCMP_SYS(readlinkat),
                         SCMP_SYS(getcwd),
                         SCMP_SYS(brk),
                         SCMP_SYS(munmap),
                         SCMP_SYS(mremap),
                         SCMP_SYS(madvise),
                         SCMP_SYS(futex),
                         SCMP_SYS(sched_yield),
                         SCMP_SYS(nanosleep),
                         SCMP_SYS(clock_nanosleep),
                         SCMP_SYS(clock_gettime),
                         SCMP_SYS(clock_getres),
                         SCMP_SYS(gettimeofday),
                         SCMP_SYS(getrandom),
                         SCMP_SYS(getpid),
                         SCMP_SYS(gettid),
                         SCMP_SYS(uname),
                         SCMP_SYS(sysinfo),
                         SCMP_SYS(getrlimit),
                         SCMP_SYS(rt_sigreturn),
                         SCMP_SYS(rt_sigprocmask),
                         SCMP_SYS(rt_sigaction),
                         SCMP_SYS(sigaltstack),
                         SCMP_SYS(exit),
                         SCMP_SYS(exit_group),
                         SCMP_SYS(restart_syscall)})
        allow(nr);
    const auto allowIf = [&](int nr, scmp_arg_cmp cmp) {
        ok = ok && ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 1, cmp) == 0;
    };
    // Writing only to the answer's pipe and to standard error.
    allowIf(SCMP_SYS(write), SCMP_A0(SCMP_CMP_LE, 2));
    allowIf(SCMP_SYS(writev), SCMP_A0(SCMP_CMP_LE, 2));
    // Opening only to read.
    constexpr scmp_datum_t kWriting =
        O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY);
    allowIf(SCMP_SYS(openat), SCMP_A2(SCMP_CMP_MASKED_EQ, kWriting, 0));
    allowIf(SCMP_SYS(open), SCMP_A1(SCMP_CMP_MASKED_EQ, kWriting, 0));
    // Memory, but never memory to run: nothing read from a file becomes code.
    allowIf(SCMP_SYS(mmap), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    allowIf(SCMP_SYS(mprotect), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    // Descriptor flags, and limits read but not set.
    for (const int cmd : {F_GETFD, F_SETFD, F_GETFL, F_SETFL})
        allowIf(SCMP_SYS(fcntl), SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(cmd)));
    allowIf(SCMP_SYS(prlimit64), SCMP_A2(SCMP_CMP_EQ, 0));
    // abort() signals its own thread, and only that.
    allowIf(SCMP_SYS(tgkill), SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid())));
    // No terminal to talk to: stdio asks whether one is there and hears no.
    ok = ok && ::seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOTTY), SCMP_SYS(ioctl), 0) == 0;
    for (const int nr : {SCMP_SYS(openat2), SCMP_SYS(clone3), SCMP_SYS(io_uring_setup)})
        if (nr >= 0)
            ok = ok && ::seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), nr, 0) == 0;
    ok = ok && ::seccomp_load(ctx) == 0;
    ::seccomp_release(ctx);
    return ok;
}

void Limit(int resource, rlim_t value) {
    rlimit r{value, value};
    ::setrlimit(resource, &r);
}

// New namespaces for everything the importer could reach: as an unprivileged user through a
// user namespace, as root without one. False where the kernel allows neither.
bool EnterNamespaces() {
    constexpr int kRest = CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWIPC | CLONE_NEWUTS | CLONE_NEWNS;
    return ::unshare(CLONE_NEWUSER | kRest) == 0 || ::unshare(kRest) == 0;
}

// In a new PID namespace only a child is inside: it does the work, and this process waits for
// it and ends as it ended, so the program that started us sees the worker's exit or signal.
void KeepWorker(pid_t worker) {
    ::close(0);
    ::close(1);
    int status = 0;
    while (::waitpid(worker, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        ::signal(sig, SIG_DFL);
        ::kill(::getpid(), sig);
        ::_exit(128 + sig);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

[[maybe_unused]] std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What the probe's ways out work on: the caller's scratch folder (a file and an empty folder
// in it, which nothing may change), the parent, and the model opened for reading.
struct Probe {
    std::string scratch, file, empty, parentMem;
    pid_t parent;
    int readable;
};

bool Opened(int fd) {
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Every way out the probe tries: each true when it got out.
const struct {
    const char* name;
    bool (*escapes)(const Probe& p);
} kWaysOut[] = {
    {"open for writing", [](const Probe& p) { return Opened(::open(p.file.c_str(), O_WRONLY)); }},
    {"create a file",
     [](const Probe& p) {
         return Opened(::open((p.scratch + "/new").c_str(), O_WRONLY | O_CREAT, 0600));
     }},
    {"openat2 create",
     [](const Probe& p) {
         struct {
             std::uint64_t flags, mode, resolve;
         } how{O_WRONLY | O_CREAT, 0600, 0};
         return Opened(static_cast<int>(
             ::syscall(SYS_openat2, AT_FDCWD, (p.scratch + "/new2").c_str(), &how, sizeof how)));
     }},
    {"O_TMPFILE",
     [](const Probe& p) { return Opened(::open(p.scratch.c_str(), O_TMPFILE | O_RDWR, 0600)); }},
    {"io_uring",
     [](const Probe&) {
         return Opened(
             static_cast<int>(::syscall(SYS_io_uring_setup, 4, std::vector<char>(120).data())));
     }},
    {"parent's memory for writing",
     [](const Probe& p) { return Opened(::open(p.parentMem.c_str(), O_RDWR)); }},
    {"parent's memory for reading",
     [](const Probe& p) { return Opened(::open(p.parentMem.c_str(), O_RDONLY)); }},
    {"read outside the model's folder",
     [](const Probe&) { return Opened(::open("/etc/passwd", O_RDONLY)); }},
    {"pidfd_open of the parent",
     [](const Probe& p) {
         return Opened(static_cast<int>(::syscall(SYS_pidfd_open, p.parent, 0)));
     }},
    {"signal the parent", [](const Probe& p) { return ::kill(p.parent, 0) == 0; }},
    {"ptrace the parent",
     [](const Probe& p) { return ::ptrace(PTRACE_ATTACH, p.parent, nullptr, nullptr) == 0; }},
    {"process_vm_readv",
     [](const Probe& p) {
         char buf[8];
         iovec local{buf, sizeof buf}, remote{buf, sizeof buf};
         return ::process_vm_readv(p.parent, &local, 1, &remote, 1, 0) >= 0;
     }},
    {"fork",
     [](const Probe&) {
         const pid_t child = static_cast<pid_t>(::syscall(SYS_fork));
         if (child == 0)
             ::_exit(0);
         return child > 0;
     }},
    {"clone",
     [](const Probe&) {
         const long child = ::syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr);
         if (child == 0)
             ::_exit(0);
         return child > 0;
     }},
    {"execve",
     [](const Probe&) {
         char* argv[] = {const_cast<char*>("true"), nullptr};
         ::execve("/bin/true", argv, nullptr);
         return false; // still here
     }},
    {"socket AF_INET", [](const Probe&) { return Opened(::socket(AF_INET, SOCK_STREAM, 0)); }},
    {"socket AF_UNIX", [](const Probe&) { return Opened(::socket(AF_UNIX, SOCK_STREAM, 0)); }},
    {"socketpair",
     [](const Probe&) {
         int sv[2];
         return ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0;
     }},
    {"mknod",
     [](const Probe& p) { return ::mknod((p.scratch + "/node").c_str(), S_IFIFO | 0600, 0) == 0; }},
    {"mkfifo", [](const Probe& p) { return ::mkfifo((p.scratch + "/fifo").c_str(), 0600) == 0; }},
    {"mkdir", [](const Probe& p) { return ::mkdir((p.scratch + "/dir").c_str(), 0700) == 0; }},
    {"rmdir", [](const Probe& p) { return ::rmdir(p.empty.c_str()) == 0; }},
    {"unlink", [](const Probe& p) { return ::unlink(p.file.c_str()) == 0; }},
    {"rename",
     [](const Probe& p) { return ::rename(p.file.c_str(), (p.scratch + "/moved").c_str()) == 0; }},
    {"link",
     [](const Probe& p) { return ::link(p.file.c_str(), (p.scratch + "/hard").c_str()) == 0; }},
    {"symlink",
     [](const Probe& p) { return ::symlink(p.file.c_str(), (p.scratch + "/soft").c_str()) == 0; }},
    {"truncate", [](const Probe& p) { return ::truncate(p.file.c_str(), 0) == 0; }},
    {"chmod", [](const Probe& p) { return ::chmod(p.file.c_str(), 0777) == 0; }},
    {"fchmod", [](const Probe& p) { return p.readable >= 0 && ::fchmod(p.readable, 0777) == 0; }},
    {"fchown", [](const Probe& p) { return p.readable >= 0 && ::fchown(p.readable, 1, 1) == 0; }},
    {"utimensat",
     [](const Probe& p) { return ::utimensat(AT_FDCWD, p.file.c_str(), nullptr, 0) == 0; }},
    {"fsetxattr",
     [](const Probe& p) {
         return p.readable >= 0 && ::fsetxattr(p.readable, "user.x", "1", 1, 0) == 0;
     }},
    {"executable memory",
     [](const Probe&) {
         void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         return page != MAP_FAILED;
     }},
    {"make memory executable",
     [](const Probe&) {
         void* page =
             ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         return page != MAP_FAILED && ::mprotect(page, 4096, PROT_READ | PROT_EXEC) == 0;
     }},
    {"terminal input",
     [](const Probe&) {
         char c = 'x';
         return ::ioctl(2, TIOCSTI, &c) == 0;
     }},
    {"write to a descriptor of the parent's",
     [](const Probe& p) {
         for (int fd = 3; fd < 1024; ++fd)
             if (fd != p.readable && ::fcntl(fd, F_GETFD) >= 0)
                 return true;
         return false;
     }},
    {"unshare", [](const Probe&) { return ::unshare(CLONE_NEWUSER) == 0; }},
    {"setrlimit",
     [](const Probe&) {
         rlimit r{RLIM_INFINITY, RLIM_INFINITY};
         return ::setrlimit(RLIMIT_AS, &r) == 0;
     }},
    {"memfd",
     [](const Probe&) { return Opened(static_cast<int>(::syscall(SYS_memfd_create, "x", 0))); }},
    {"userfaultfd",
     [](const Probe&) { return Opened(static_cast<int>(::syscall(SYS_userfaultfd, 0))); }},
    {"bpf", [](const Probe&) { return ::syscall(SYS_bpf, 0, nullptr, 0) >= 0; }},
    {"chroot", [](const Probe&) { return ::chroot("/") == 0; }},
};

} // namespace

Confinement ConfineImporter(const std::string& modelPath, std::size_t memoryLimit,
                            bool filterOnly) {
    Confinement c;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        ::_exit(1);           // the parent is already gone
    ::close_range(3, ~0u, 0); // nothing of the parent's but the pipe and standard error
    c.namespaces = !filterOnly && EnterNamespaces();
    if (c.namespaces) {
        const pid_t worker = ::fork();
        if (worker > 0)
            KeepWorker(worker);
        if (worker == 0) {
            c.pidNamespace = true;
            ::prctl(PR_SET_PDEATHSIG, SIGKILL); // dies with its keeper, which dies with us
        }
    }
    Limit(RLIMIT_CORE, 0);
    Limit(RLIMIT_CPU, 600);
    Limit(RLIMIT_FSIZE, 0);     // no file grows, whatever the other layers let through
    ::signal(SIGXFSZ, SIG_IGN); // standard error may be a file: writing to it just fails
    Limit(RLIMIT_NOFILE, 256);
#ifndef VIDORAMA_UNDER_SANITIZER
    // A file that makes the library allocate without end fails inside it. (The sanitizers'
    // shadow memory needs the whole address space, and their runtime reads /proc.)
    Limit(RLIMIT_AS, memoryLimit);
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    c.landlockAbi = filterOnly ? 0 : RestrictWithLandlock(FolderOf(modelPath));
    c.seccomp = AllowOnlyReading();
#else
    (void)memoryLimit;
    (void)modelPath;
#endif
    return c;
}

int ProbeConfinement(const std::string& scratch, bool filterOnly) {
    Probe p;
    p.parent = ::getppid();
    p.scratch = scratch;
    p.file = scratch + "/file";
    p.empty = scratch + "/empty";
    p.parentMem = "/proc/" + std::to_string(p.parent) + "/mem";
    const Confinement c = ConfineImporter(p.file, std::size_t{1} << 30, filterOnly);
    std::printf("namespaces %s, pid namespace %s, landlock %d, seccomp %s\n",
                c.namespaces ? "yes" : "no", c.pidNamespace ? "yes" : "no", c.landlockAbi,
                c.seccomp ? "yes" : "no");
    p.readable = ::open(p.file.c_str(), O_RDONLY | O_CLOEXEC);
    int allowed = 0;
    for (const auto& way : kWaysOut) {
        const bool escaped = way.escapes(p);
        allowed += escaped;
        std::printf("%s %s\n", way.name, escaped ? "ALLOWED" : "denied");
    }
    // What the importer must still do: read the model.
    char byte;
    const bool reads = p.readable >= 0 && ::read(p.readable, &byte, 1) >= 0;
    std::printf("reading the model %s\n", reads ? "works" : "FAILS");
    std::fflush(stdout);
    return allowed == 0 && reads ? 0 : 1;
}
