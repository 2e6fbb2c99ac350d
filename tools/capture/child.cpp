// The ffmpeg processes (child.h): started with posix_spawn in a process group of their own,
// fed through a pipe, and waited for with their exit status and CPU time. A dead child is a
// broken pipe and an error from write, never a signal or a wait without end.
#include "capture/child.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool startChild(const std::vector<std::string>& argv, bool withInput, Child* child)
{
    int fds[2] = {-1, -1};
    if (withInput) {
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        // A pipe that holds a frame or more wakes ffmpeg fewer times a frame; the default size
        // where a bigger one is not allowed.
        fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (withInput)
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group; and the signals the capture ignores (SIGPIPE) back to default.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // ffmpeg takes every frame it reads into a freshly allocated buffer; with glibc's defaults
    // that memory goes back to the system and comes again as new pages, a page fault for every
    // 4 KiB of every frame. Freed memory is kept for the next frame instead.
    // Settings of the caller's own are kept.
    static char mmapThreshold[] = "MALLOC_MMAP_THRESHOLD_=268435456";
    static char trimThreshold[] = "MALLOC_TRIM_THRESHOLD_=268435456";
    std::vector<char*> env(
        environ, environ + [] {
            size_t n = 0;
            while (environ[n])
                ++n;
            return n;
        }());
    for (char* setting : {mmapThreshold, trimThreshold}) {
        const size_t name = size_t(std::strchr(setting, '=') - setting) + 1;
        if (std::none_of(env.begin(), env.end(), [&](const char* e) { return std::strncmp(e, setting, name) == 0; }))
            env.push_back(setting);
    }
    env.push_back(nullptr);
    // Started from a thread of its own at the encoders' priority, which the child and all its
    // threads inherit from the start (a nice value on Linux belongs to a thread, so one set on
    // the child afterwards would miss the threads it has already made).
    pid_t pid = -1;
    int err = 0;
    std::thread spawner([&] {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), encoderNice);
        err = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), env.data());
    });
    spawner.join();
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (withInput)
        close(fds[0]);
    if (err != 0) {
        if (withInput)
            close(fds[1]);
        errno = err;
        return false;
    }
    child->pid = pid;
    child->input = withInput ? fds[1] : -1;
    return true;
}

bool writeToChild(const Child& child, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(child.input, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

std::string finishChild(Child* child, double* cpuSeconds)
{
    if (child->input >= 0) {
        close(child->input);
        child->input = -1;
    }
    if (child->pid <= 0)
        return "was never started";
    int status = 0;
    rusage usage{};
    pid_t got;
    do
        got = wait4(child->pid, &status, 0, &usage);
    while (got < 0 && errno == EINTR);
    child->pid = -1;
    if (got < 0)
        return std::string("could not be waited for: ") + std::strerror(errno);
    if (cpuSeconds)
        *cpuSeconds += cpuSecondsOf(usage);
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? "" : "exited with code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "ended with status " + std::to_string(status);
}

double cpuSecondsOf(const rusage& r)
{
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
}
