#pragma once

// The programs as a user runs them: a real process with its own environment, standard input,
// and output kept in files; optionally on a small disk of its own that is full or read-only.
//
// A small disk is a tmpfs mounted over a folder inside a mount namespace that only a forked
// child of the test enters (see child_process.h), so nothing of the machine's mounts changes.
// It needs root (CAP_SYS_ADMIN); where the machine refuses, the child says why and the test
// skips.

#include "tests/support/child_process.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <vector>

extern char** environ;

namespace tarnwick::test {

// Where a program's output went.
struct ProgramOutput {
    std::filesystem::path out; // standard output
    std::filesystem::path err; // standard error
    std::string Out() const { return Read(out); }
    std::string Err() const { return Read(err); }

private:
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
};

// Runs argv[0] (a path) with the environment changed as env says ("NAME=value" sets, "NAME"
// alone removes), input on standard input and its output in the files of output, calls
// whileRunning with its process id (when given), and waits for it. Returns its exit status, or
// 128 plus the signal that ended it.
inline int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& input, const ProgramOutput& output,
                      const std::function<void(pid_t)>& whileRunning = {}) {
    const std::filesystem::path inputFile = output.out.string() + ".in";
    std::ofstream(inputFile, std::ios::binary) << input;
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& change : env) {
            replaced = replaced || change.substr(0, change.find('=')) == name;
        }
        if (!replaced) {
            environment.push_back(entry);
        }
    }
    for (const std::string& change : env) {
        if (change.find('=') != std::string::npos) {
            environment.push_back(change);
        }
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(inputFile.c_str(), O_RDONLY);
        const int out = ::open(output.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(output.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0) {
            ::_exit(126);
        }
        // Signals the test process ignores or blocks are the program's own again.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGXFSZ, SIG_DFL);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    if (pid < 0) {
        return -1;
    }
    if (whileRunning) {
        whileRunning(pid);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits until the process catches SIGTERM (a window that can close as Exit does); false when it
// ended or did not within the time.
inline bool WaitUntilCatchingSigterm(pid_t pid, std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const unsigned long long bit = 1ULL << (SIGTERM - 1);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("State:") && line.find('Z') != std::string::npos) {
                return false; // it ended
            }
            if (line.starts_with("SigCgt:") && (std::stoull(line.substr(7), nullptr, 16) & bit)) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

enum class DiskState {
    Roomy,    // as made, with room to spare
    Full,     // every byte taken after the seed was copied
    ReadOnly, // mounted read-only after the seed was copied
};

// In a forked child only (it throws Unsupported where the machine refuses): enters a mount
// namespace of its own and mounts a tmpfs of bytes over folder, holding copies of the files in
// seed (when given), then leaves it as state says.
inline void EnterSmallDisk(const std::filesystem::path& folder, std::size_t bytes,
                           const std::filesystem::path& seed, DiskState state) {
    if (::unshare(CLONE_NEWNS) != 0) {
        throw Unsupported{ErrnoText("cannot make a private mount namespace (needs CAP_SYS_ADMIN)")};
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        throw Unsupported{ErrnoText("cannot make the mounts private")};
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tarnwick-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        throw Unsupported{ErrnoText("cannot mount a tmpfs")};
    }
    if (!seed.empty()) {
        std::filesystem::copy(seed, folder, std::filesystem::copy_options::recursive);
    }
    if (state == DiskState::Full) {
        const std::string block(4096, 'x');
        std::ofstream filler(folder / "filler", std::ios::binary);
        for (int i = 0; i < 1 << 20 && filler.write(block.data(), block.size()); ++i) {
        }
        filler.close();
        // The last few bytes a block write could not take.
        std::ofstream rest(folder / "filler-rest", std::ios::binary);
        for (int i = 0; i < 4096 && rest.put('x'); ++i) {
            rest.flush();
        }
    }
    if (state == DiskState::ReadOnly &&
        ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        throw Unsupported{ErrnoText("cannot make the tmpfs read-only")};
    }
}

// Runs the program on a small disk over folder (see EnterSmallDisk) in a forked child; when
// it has ended, the disk's files are copied to copyOut (outside the disk) for the test to look
// at. Returns the child's report: the program's status as its only value, or why it skipped.
inline ChildReport RunOnSmallDisk(const std::filesystem::path& folder, std::size_t bytes,
                                  const std::filesystem::path& seed, DiskState state,
                                  const std::filesystem::path& copyOut,
                                  const std::vector<std::string>& argv,
                                  const std::vector<std::string>& env, const std::string& input,
                                  const ProgramOutput& output,
                                  const std::function<void(pid_t)>& whileRunning = {}) {
    return RunInChild([&] {
        EnterSmallDisk(folder, bytes, seed, state);
        const int status = RunProgram(argv, env, input, output, whileRunning);
        std::filesystem::create_directories(copyOut);
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with("filler")) {
                std::filesystem::copy(entry.path(), copyOut / name,
                                      std::filesystem::copy_options::recursive);
            }
        }
        return std::vector<int>{status};
    });
}

} // namespace tarnwick::test
