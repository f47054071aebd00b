#pragma once
// Processes for the benchmarks: a private Xvfb of a given size, children started and ended by
// their ids, and what a process spent (CPU seconds, peak memory) as the kernel counts it.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {

// Starts `argv` with its output (and errors) into `out` (-1: /dev/null); 0 when it could not.
inline pid_t Spawn(const std::vector<std::string>& argv, int out = -1) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int sink = out >= 0 ? out : open("/dev/null", O_WRONLY);
        dup2(sink, STDOUT_FILENO);
        dup2(sink, STDERR_FILENO);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid > 0 ? pid : 0;
}

struct ChildUsage {
    bool exitedOk = false;
    double cpuSeconds = 0;  // user and system
    double peakMb = 0;      // peak resident memory
};

// Waits for `pid` and reads what it spent.
inline ChildUsage WaitChild(pid_t pid) {
    ChildUsage usage;
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) != pid) return usage;
    usage.exitedOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    usage.cpuSeconds = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    usage.peakMb = ru.ru_maxrss / 1024.0;
    return usage;
}

// SIGTERM, then SIGKILL when it has not ended within 5 s; reaps it.
inline void End(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// CPU seconds (user and system) `pid` ("self" for this process) has spent so far.
inline double CpuSeconds(const std::string& pid = "self") {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    unsigned long utime = 0, stime = 0;
    // Fields after the name: state is the 3rd; utime and stime are the 14th and 15th.
    if (std::sscanf(text.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                    &stime) != 2)
        return 0;
    return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

// The peak resident memory of `pid` in MB (VmHWM); ResetPeak starts it again from now.
inline double PeakMb(const std::string& pid = "self") {
    std::ifstream in("/proc/" + pid + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}
inline void ResetPeak(const std::string& pid = "self") { std::ofstream("/proc/" + pid + "/clear_refs") << "5"; }

// Starts Xvfb with one screen of width × height on a display it picks itself, waits until it
// takes clients and points $DISPLAY at it; returns its pid, 0 when it did not come up. It does
// not reset when its last client leaves, so the benchmark may connect and disconnect freely.
inline pid_t StartXvfb(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const pid_t pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                             "-noreset"});
    close(fds[1]);
    std::string number;
    char c = 0;
    while (pid && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
        End(pid);
        return 0;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%s", number.c_str());
    for (int i = 0; i < 100; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const bool listening = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0) close(fd);
        if (listening) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    End(pid);
    return 0;
}

}  // namespace bench
