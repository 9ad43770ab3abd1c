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

namespace {

// Starts the importer with its pipe as standard output; 0 or the error number.
int SpawnImporter(const std::string& program, const std::string& path, std::size_t memoryLimit,
                  int output, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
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
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

// Everything the importer says, read as it comes; messages are taken from the front as soon
// as they are whole, and what they took is given back. Memory grows with what arrives, never
// with what a length claims, and never past the largest answer taken.
class Answer {
public:
    explicit Answer(std::size_t largestAnswer) : m_largest(largestAnswer) {}

    // Reads what the pipe holds; false once it has ended.
    bool Read(int fd, bool& heard) {
        for (;;) {
            const std::size_t old = m_buf.Size();
            const std::size_t chunk = 1 << 20;
            const ssize_t r = ::read(fd, m_buf.Extend(chunk), chunk);
            m_buf.Resize(old + static_cast<std::size_t>(std::max<ssize_t>(r, 0)));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return r != 0 && errno == EAGAIN;
            heard = true;
            if (static_cast<std::size_t>(r) < chunk)
                return true;
        }
    }

    // Takes the whole messages; the reason the answer is refused, or empty.
    std::string Take() {
        while (m_buf.Size() - m_parsed >= 9) {
            std::uint64_t n;
            std::memcpy(&n, m_buf.Data() + m_parsed + 1, sizeof n);
            const char tag = m_buf[m_parsed];
            if (tag == IM_MESH && n > m_largest)
                return "model je priveľký: čítačka ho podáva v " + Gigabytes(n) + ", limit je " +
                       Gigabytes(m_largest) + " (voľba --memory-limit)";
            if (tag != IM_MESH && n > kLargestNote)
                return "čítačka modelov odovzdala poškodenú správu";
            if (n > m_buf.Size() - m_parsed - 9)
                break;
            Note(tag, m_buf.Data() + m_parsed + 9, n);
            m_parsed += 9 + n;
        }
        // What was taken goes; the mesh, once whole, stays where it is.
        if (!m_haveMesh && m_parsed > 0) {
            std::memmove(m_buf.Data(), m_buf.Data() + m_parsed, m_buf.Size() - m_parsed);
            m_buf.Resize(m_buf.Size() - m_parsed);
            m_parsed = 0;
        }
        if (m_buf.Size() > m_largest + kLargestNote + 9)
            return "čítačka modelov odovzdala priveľa údajov";
        return {};
    }

    bool HaveMesh() const { return m_haveMesh; }
    const std::string& Error() const { return m_error; }
    bool Decode(ImportedMesh& mesh, std::string& reason) const {
        return DecodeMesh(m_buf.Data() + m_meshAt, m_meshSize, mesh, &reason);
    }

private:
    void Note(char tag, const char* body, std::uint64_t n) {
        if (tag == IM_PROGRESS && n == sizeof(float)) {
            float f;
            std::memcpy(&f, body, sizeof f);
            if (f >= 0.0f && f <= 1.0f)
                ReportStageFraction(f);
        } else if (tag == IM_ERROR) {
            // The library's words may carry the file's bytes: shown escaped and short.
            m_error = Escaped(std::string_view(body, std::min<std::uint64_t>(n, 2000)), 300);
        } else if (tag == IM_MESH && !m_haveMesh) {
            m_haveMesh = true;
            m_meshAt = m_parsed + 9;
            m_meshSize = n;
        }
    }

    std::size_t m_largest;
    PlainBuffer<char> m_buf;
    std::size_t m_parsed = 0;
    std::string m_error;
    bool m_haveMesh = false;
    std::size_t m_meshAt = 0, m_meshSize = 0;
};

// Why an importer that has ended gave no model, or empty when it gave one.
std::string WhyNoModel(int status, const Answer& answer, const std::string& program) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        if (sig == SIGXCPU)
            return "čítanie trvalo priveľa času procesora a bolo zastavené";
        return "čítačka modelov pri čítaní zlyhala (signál " + std::to_string(sig) + ", " +
               strsignal(sig) + ")";
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 0 && answer.HaveMesh())
        return {};
    if (!answer.Error().empty())
        return answer.Error();
    if (code == 127)
        return "čítačka modelov „" + program + "“ sa nedá spustiť";
    return "čítačka modelov skončila bez výsledku (kód " + std::to_string(code) + ")";
}

} // namespace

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
    pid_t pid = -1;
    const int spawned = SpawnImporter(program, path, memoryLimit, fds[1], pid);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        reason = "nedá sa spustiť čítačka modelov „" + program + "“: " + std::strerror(spawned);
        return ImportStatus::Failed;
    }

    // The largest answer taken: a model the program could not hold anyway is refused before
    // it is received.
    Answer answer(ModelMemoryLimit());
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto lastHeard = started;
    const auto fail = [&](std::string why) {
        ::close(fds[0]);
        Stop(pid);
        reason = std::move(why);
        return ImportStatus::Failed;
    };
    for (bool open = true; open;) {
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
        bool heard = false;
        open = answer.Read(fds[0], heard);
        if (heard)
            lastHeard = Clock::now();
        if (std::string refused = answer.Take(); !refused.empty())
            return fail(std::move(refused));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    reason = WhyNoModel(status, answer, program);
    if (!reason.empty())
        return ImportStatus::Failed;
    if (!answer.Decode(mesh, reason))
        return ImportStatus::Failed;
    return ImportStatus::Ok;
}
