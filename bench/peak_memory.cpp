/*
 * Starts a program and follows its peak memory until it exits. RunMeasured builds the argument and
 * environment arrays, spawns the child with its streams redirected, then loops: sample the peak,
 * take any output or sleep, and ask whether the child has ended. What is left in the pipe is read
 * after that.
 */
#include "bench/peak_memory.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarnwick::bench {

std::int64_t PeakResidentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // A line such as "VmHWM: 5120 kB" gives 5,242,880 bytes: std::stoll skips the blanks and
        // stops before the unit. An exited process not yet reaped has no such line and gives 0.
        if (line.starts_with("VmHWM:")) {
            return std::stoll(line.substr(6)) * 1024; // in kB
        }
    }
    return 0;
}

ChildRun RunMeasured(const std::vector<std::string>& args, const std::filesystem::path& input,
                     bool keepOutput, const std::vector<std::string>& environment) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        envp.push_back(*variable);
    }
    for (const std::string& variable : environment) {
        envp.push_back(const_cast<char*>(variable.c_str()));
    }
    envp.push_back(nullptr);

    int output[2] = {-1, -1};
    // Both ends close on exec, so the child keeps only the copy made as its standard output.
    if (keepOutput && ::pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO,
                                     input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    if (keepOutput) {
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write end, or the last read loop would never see the end of the
    // output.
    if (keepOutput) {
        ::close(output[1]);
    }
    if (error != 0) {
        if (keepOutput) {
            ::close(output[0]);
        }
        throw std::runtime_error("cannot start " + args[0]);
    }

    ChildRun run;
    for (;;) {
        // Taking the larger value keeps the last good sample when the child is already gone and
        // reads as 0.
        run.peakBytes = std::max(run.peakBytes, PeakResidentBytes(pid));
        if (keepOutput) {
            pollfd readable{output[0], POLLIN, 0};
            // Waits up to 5 ms, which also paces the sampling. Reading while the child runs keeps
            // it from blocking on a full pipe.
            if (::poll(&readable, 1, 5) > 0) {
                char buffer[4096];
                const ssize_t got = ::read(output[0], buffer, sizeof buffer);
                if (got > 0) {
                    run.output.append(buffer, static_cast<std::size_t>(got));
                }
            }
        } else {
            ::usleep(5000);
        }
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // A child ended by a signal has no exit code and gives -1.
            run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (done < 0 && errno != EINTR) {
            break;
        }
    }
    if (keepOutput) {
        char buffer[4096];
        for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;) {
            run.output.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(output[0]);
    }
    return run;
}

} // namespace tarnwick::bench
