#include "import/ImportProcess.h"

#include "scene/LoadLimits.h"
#include "scene/LoadProgress.h"

#include "surface/PlainBuffer.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool IsExecutable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string OwnFolder() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string self(buf, static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/'));
}

// Ends the child, whatever it is doing, and collects it.
void Stop(pid_t pid) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// The most a progress or error message of the importer's may hold.
constexpr std::uint64_t kLargestNote = 64 * 1024;

} // namespace

std::string ImporterProgram() {
    if (const char* env = std::getenv("VIDORAMA_IMPORT"); env && *env)
        return env;
    const std::string own = OwnFolder();
    for (const std::string& candidate : {own + "/vidorama-import", own + "/../vidorama-import",
                                         std::string(VIDORAMA_INSTALLED_IMPORTER)})
        if (IsExecutable(candidate))
            return candidate;
    return "vidorama-import";
}

ImportStatus RunImporter(const std::string& path, const ImportRun& run, ImportedMesh& mesh,
                         std::string& reason) {
    const std::string program = run.importer.empty() ? ImporterProgram() : run.importer;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        reason = std::string("nedá sa spustiť čítačka modelov: ") + std::strerror(errno);
        return ImportStatus::Failed;
    }
    ::fcntl(fds[0], F_SETPIPE_SZ, 1 << 20); // fewer wake-ups for a large model
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);

    struct stat st {};
    const std::uint64_t fileBytes = ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
    const std::size_t memoryLimit =
        run.memoryLimit ? run.memoryLimit : ImportAddressSpace(fileBytes);
    const int timeLimitMs = run.timeLimitMs > 0 ? run.timeLimitMs : ImportTimeLimitMs(fileBytes);
    // The largest answer taken: a model the program could not hold anyway is refused before
    // it is received.
    const std::size_t largestAnswer = ModelMemoryLimit();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    // Nothing of ours reaches the importer but its pipe and standard error.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const std::string argv0 = "vidorama-import";
    std::string memoryArg = "--memory-limit=" + std::to_string(memoryLimit);
    std::vector<char*> argv = {const_cast<char*>(argv0.c_str()), memoryArg.data(),
                               const_cast<char*>("--"), const_cast<char*>(path.c_str()), nullptr};
    // A fresh process faults in every page the library touches; on a virtual machine that
    // costs more than the reading. Transparent huge pages for its heap cut the cost of a 1M
    // triangle model from about 0.4 s to 0.05 s.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GLIBC_TUNABLES=", 15) != 0)
            env.push_back(*e);
    std::string tunables = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
    if (const char* own = std::getenv("GLIBC_TUNABLES"); own && *own)
        tunables = std::string("GLIBC_TUNABLES=") + own + ":glibc.malloc.hugetlb=1";
    env.push_back(tunables.data());
    env.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        reason = "nedá sa spustiť čítačka modelov „" + program + "“: " + std::strerror(spawned);
        return ImportStatus::Failed;
    }

    // Everything the importer says, read as it comes; messages are taken from the front as
    // soon as they are whole, and what they took is given back. Memory grows with what
    // arrives, never with what a length claims, and never past the largest answer taken.
    PlainBuffer<char> buf;
    std::size_t parsed = 0;
    std::string error;
    bool haveMesh = false;
    std::size_t meshAt = 0, meshSize = 0;
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto lastHeard = started;
    bool eof = false;
    const auto fail = [&](std::string why) {
        ::close(fds[0]);
        Stop(pid);
        reason = std::move(why);
        return ImportStatus::Failed;
    };
    while (!eof) {
        if (LoadCancelRequested()) {
            ::close(fds[0]);
            Stop(pid);
            return ImportStatus::Cancelled;
        }
        // However much it says, an import ends within its time.
        if (Clock::now() - started > std::chrono::milliseconds(timeLimitMs))
            return fail("čítanie trvalo dlhšie ako " + std::to_string(timeLimitMs / 1000) +
                        " s a bolo zastavené (voľba --import-time-limit)");
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, 50);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0) {
            if (Clock::now() - lastHeard > std::chrono::milliseconds(run.silenceLimitMs))
                return fail("čítačka modelov neodpovedala " +
                            std::to_string(run.silenceLimitMs / 1000) + " s a bola zastavená");
            continue;
        }
        for (;;) {
            const std::size_t old = buf.Size();
            const std::size_t chunk = 1 << 20;
            const ssize_t r = ::read(fds[0], buf.Extend(chunk), chunk);
            buf.Resize(old + static_cast<std::size_t>(std::max<ssize_t>(r, 0)));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                eof = r == 0 || errno != EAGAIN;
                break;
            }
            lastHeard = Clock::now();
            if (static_cast<std::size_t>(r) < chunk)
                break;
        }
        while (buf.Size() - parsed >= 9) {
            std::uint64_t n;
            std::memcpy(&n, buf.Data() + parsed + 1, sizeof n);
            const char tag = buf[parsed];
            if ((tag == IM_MESH && n > largestAnswer) || (tag != IM_MESH && n > kLargestNote))
                return fail(tag == IM_MESH
                                ? "model je priveľký: čítačka ho podáva v " + Gigabytes(n) +
                                      ", limit je " + Gigabytes(largestAnswer) +
                                      " (voľba --memory-limit)"
                                : "čítačka modelov odovzdala poškodenú správu");
            if (n > buf.Size() - parsed - 9)
                break;
            const char* body = buf.Data() + parsed + 9;
            if (tag == IM_PROGRESS && n == sizeof(float)) {
                float f;
                std::memcpy(&f, body, sizeof f);
                if (f >= 0.0f && f <= 1.0f)
                    ReportStageFraction(f);
            } else if (tag == IM_ERROR) {
                // The library's words may carry the file's bytes: shown escaped and short.
                error = Escaped(std::string_view(body, std::min<std::uint64_t>(n, 2000)), 300);
            } else if (tag == IM_MESH && !haveMesh) {
                haveMesh = true;
                meshAt = parsed + 9;
                meshSize = n;
            }
            parsed += 9 + n;
        }
        // What was taken goes; the mesh, once whole, stays where it is.
        if (!haveMesh && parsed > 0) {
            std::memmove(buf.Data(), buf.Data() + parsed, buf.Size() - parsed);
            buf.Resize(buf.Size() - parsed);
            parsed = 0;
        }
        if (buf.Size() > largestAnswer + kLargestNote + 9)
            return fail("čítačka modelov odovzdala priveľa údajov");
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        reason = "čítačka modelov pri čítaní zlyhala (signál " + std::to_string(sig) + ", " +
                 strsignal(sig) + ")";
        if (sig == SIGXCPU)
            reason = "čítanie trvalo priveľa času procesora a bolo zastavené";
        return ImportStatus::Failed;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0 || !haveMesh) {
        if (!error.empty())
            reason = error;
        else if (code == 127)
            reason = "čítačka modelov „" + program + "“ sa nedá spustiť";
        else
            reason = "čítačka modelov skončila bez výsledku (kód " + std::to_string(code) + ")";
        return ImportStatus::Failed;
    }
    if (!DecodeMesh(buf.Data() + meshAt, meshSize, mesh, &reason))
        return ImportStatus::Failed;
    return ImportStatus::Ok;
}
