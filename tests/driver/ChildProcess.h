// Running a piece of a test in a child process: for what may hang, crash or change the mounts.
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs body in a child whose standard error goes to stderrFile, and returns its wait status.
// A child still running after the deadline (far beyond any normal run) is killed with SIGKILL.
inline int runInChild(const std::function<int()> &body, const std::string &stderrFile,
                      std::chrono::seconds deadline = std::chrono::seconds(60))
{
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0)
            _exit(120);
        _exit(body());
    }
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

// Exit status of a child that could not mount its full disk.
inline constexpr int noFullDisk = 77;

// Mounts a private 64 KiB tmpfs at folder (seen by this process alone), lets prepare put
// files there, then fills every remaining byte. For a child process only: it leaves the
// mount namespace of its parent. False when this machine does not allow it (mounting needs root).
inline bool mountFullDisk(const std::string &folder, const std::function<void()> &prepare)
{
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        return false;
    prepare();
    const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const char block[4096] = {};
    while (fd >= 0 && write(fd, block, sizeof block) > 0) {
    }
    close(fd);
    return true;
}
