// Running vidorama-render as a user would, for the tests of its command line and output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Forks and runs a program with its standard output and error sent into two pipes, then gathers
// both texts and the exit status into one result. RunRenderer is the same run with the renderer's
// binary filled in. The parent closes its own write ends before it reads: while one stayed open,
// the reads would not reach end of file.
struct ProcessResult {
    int status = -1;
    std::string out, err;
};

// Runs `program` with `args`, and `env` (NAME=value) added to its environment.
inline ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env = {}) {
    int outPipe[2], errPipe[2];
    EXPECT_EQ(::pipe(outPipe), 0);
    EXPECT_EQ(::pipe(errPipe), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        // putenv keeps the pointer itself, so these strings must live until execv. This runs in
        // the child, so the parent's environment stays as it was.
        for (const std::string& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        std::string bin = program;
        argv.push_back(bin.data());
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ProcessResult r;
    auto drain = [](int fd, std::string& into) {
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            into.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
    };
    drain(outPipe[0], r.out);
    drain(errPipe[0], r.err);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit gives its own code, where 127 also stands for a failed execv. Death by a signal
    // gives 128 plus its number: SIGABRT, 6, becomes 134.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

inline ProcessResult RunRenderer(const std::vector<std::string>& args,
                                 const std::vector<std::string>& env = {}) {
    return RunProgram(VIDORAMA_RENDER_BIN, args, env);
}
