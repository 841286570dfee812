/*
 * Runs the simulated servers in tarnwick-lab processes and gathers their addresses into one list.
 * The constructor makes a temporary folder, spawns one process for each part of the fleet, then
 * polls for the address file of each and merges them in the order started. labs_ holds the
 * processes still to be ended; Stop, called by the destructor or a failing constructor, ends them
 * and clears the folder. keepLogs_ must be set before Stop runs for the logs to survive.
 */
#include "bench/lab_fleet.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tarnwick::bench {

namespace {

// Servers one lab process can hold: one socket each, within the hard open-file limit.
int ServersPerLab() {
    // A hard limit of 4,096 gives 3,996 servers and one of 1,048,576 is cut to 10,000. The result
    // is at least 100, so the constructor's loop, which steps by it, moves on.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const auto room = static_cast<long long>(limit.rlim_max) - 100;
    return static_cast<int>(std::clamp<long long>(room, 100, 10'000));
}

// Whether this machine lets a socket be bound to the loopback address (it does to all of
// 127.0.0.0/8 on Linux, unless a network namespace was set up otherwise).
bool CanBind(const std::string& host) {
    // The port stays 0, so the kernel picks a free one and the result does not hang on a port
    // already in use.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return bound;
}

// The loopback address of the lab process numbered part: 127.0.0.2 upwards, or 127.0.0.1 where
// the others cannot be bound.
std::string LabHost(int part) {
    const std::string host = "127.0.0." + std::to_string(2 + part % 250);
    return CanBind(host) ? host : std::string("127.0.0.1");
}

// Sends the program's standard error to the log and returns its process id, which the caller must
// reap. The argv pointers lead into args, so args must not change before posix_spawn returns.
pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& log) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start " + args[0]);
    }
    return pid;
}

std::vector<LabAddress> ReadAddresses(const std::filesystem::path& file) {
    std::vector<LabAddress> addresses;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const std::size_t colon = line.rfind(':');
        if (colon != std::string::npos) {
            addresses.push_back({line.substr(0, colon),
                                 static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)))});
        }
    }
    return addresses;
}

} // namespace

LabFleet::LabFleet(const std::string& labProgram, int servers, std::vector<std::string> labArgs,
                   std::uint64_t seed) {
    char pattern[] = "/tmp/tarnwick-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    dir_ = pattern;
    addressFile_ = dir_ / "addresses.txt";
    const int perLab = ServersPerLab();
    std::vector<std::filesystem::path> files;
    try {
        // With 25,000 servers and 10,000 per lab this starts three labs of 10,000, 10,000 and
        // 5,000. labs_ and files grow together, so index i means the same lab in both.
        for (int first = 0, part = 0; first < servers; first += perLab, ++part) {
            std::vector<std::string> args{labProgram};
            args.insert(args.end(), labArgs.begin(), labArgs.end());
            args.insert(args.end(), {"--host", LabHost(part)});
            const std::filesystem::path file = dir_ / ("lab" + std::to_string(part) + ".txt");
            for (const std::string& more :
                 {std::string("--servers"), std::to_string(std::min(perLab, servers - first)),
                  std::string("--port"), std::string("0"), std::string("--seed"),
                  std::to_string(seed + static_cast<std::uint64_t>(part)),
                  std::string("--addresses"), file.string()}) {
                args.push_back(more);
            }
            labs_.push_back(Spawn(args, dir_ / ("lab" + std::to_string(part) + ".log")));
            files.push_back(file);
        }
        // Each lab writes its list once every socket is bound.
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!std::filesystem::exists(files[i]) ||
                   std::filesystem::file_size(files[i]) == 0) {
                const std::string log = (dir_ / ("lab" + std::to_string(i) + ".log")).string();
                int status = 0;
                // With WNOHANG this returns 0 while the lab runs. Once it returns the id, the
                // process is reaped and the id may be reused, so the entry becomes -1 and Stop
                // passes over it.
                if (::waitpid(labs_[i], &status, WNOHANG) == labs_[i]) {
                    labs_[i] = -1;
                    keepLogs_ = true;
                    throw std::runtime_error("tarnwick-lab stopped; see " + log);
                }
                if (std::chrono::steady_clock::now() > deadline) {
                    keepLogs_ = true;
                    throw std::runtime_error("tarnwick-lab did not start within a minute; see " +
                                             log);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            const std::vector<LabAddress> part = ReadAddresses(files[i]);
            addresses_.insert(addresses_.end(), part.begin(), part.end());
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the labs already started have to
        // be stopped here.
        Stop();
        throw;
    }
    std::ofstream out(addressFile_);
    for (const LabAddress& address : addresses_) {
        out << address.host << ':' << address.port << '\n';
    }
}

std::string LabFleet::FirstHost() {
    return LabHost(0);
}

LabFleet::~LabFleet() {
    Stop();
}

void LabFleet::Stop() {
    for (const pid_t pid : labs_) {
        // The check is essential: kill with -1 would signal every process this user may signal.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    labs_.clear();
    std::error_code ignored;
    if (!keepLogs_) {
        // Passing an error code keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(dir_, ignored);
        return;
    }
    // Only the logs are worth keeping.
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ignored)) {
        if (entry.path().extension() != ".log") {
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

} // namespace tarnwick::bench
