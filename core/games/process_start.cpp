#include "core/games/process_start.h"

#include "core/games/install_detection.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tarnwick {

namespace {

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
public:
    SpawnAttributes() { posix_spawnattr_init(&attributes_); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// The lowest processor in the calling thread's affinity set, or -1.
int FirstAllowedProcessor() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return -1;
    }
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            return cpu;
        }
    }
    return -1;
}

int Spawn(const std::string& program, const std::string& directory,
          const std::vector<std::string>& arguments, pid_t& pid) {
    SpawnActions actions;
    int error =
        posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (error == 0 && !directory.empty()) {
        error = posix_spawn_file_actions_addchdir_np(actions.get(), directory.c_str());
    }
    if (error == 0) {
        error = posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
    }
    SpawnAttributes attributes;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if (error == 0) {
        error = posix_spawnattr_setflags(
            attributes.get(), POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    if (error == 0) {
        error = posix_spawnattr_setsigmask(attributes.get(), &none);
    }
    if (error == 0) {
        error = posix_spawnattr_setsigdefault(attributes.get(), &all);
    }
    if (error != 0) {
        return error;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    return posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(),
                       environ);
}

} // namespace

ProcessStartResult StartProcess(const LaunchPlan& plan) {
    ProcessStartResult result;
    // The child changes to the working directory before it runs the program, so a relative
    // program is made absolute here, against the browser's own directory.
    std::error_code ignored;
    std::filesystem::path program = std::filesystem::absolute(plan.program, ignored);
    result.program = program.empty() ? plan.program : program.string();
    errno = 0;
    if (!IsExecutableFile(result.program)) {
        result.error = errno != 0 ? errno : ENOENT;
        return result;
    }

    pid_t pid = -1;
    int error = 0;
    if (plan.firstProcessorOnly) {
        // Linux binds threads, not processes, and a child starts with the affinity of the
        // thread that spawned it. So a helper thread binds itself to one processor and spawns:
        // every thread the game ever makes inherits the binding, and no thread of the browser
        // changes its own.
        const int cpu = FirstAllowedProcessor();
        std::thread helper([&] {
            if (cpu >= 0) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                sched_setaffinity(0, sizeof one, &one); // unbound when this fails
            }
            error = Spawn(result.program, plan.workingDirectory, plan.arguments, pid);
        });
        helper.join();
    } else {
        error = Spawn(result.program, plan.workingDirectory, plan.arguments, pid);
    }
    if (error != 0) {
        result.error = error;
        return result;
    }
    result.started = true;
    result.pid = pid;
    // The game is this process's child until it ends; collect it then so no zombie is left.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return result;
}

} // namespace tarnwick
