// A client of `quobe-spi serve` for the tests: the real program started on a capture, its
// address and token read from its first line, and plain HTTP requests over a socket.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Paths.h"

namespace serve_test {

using test_support::ChildProcess;
using test_support::RunResult;

inline int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends `request` and reads until the server closes or 5 s pass.
inline std::string Exchange(int port, const std::string& request) {
    const int fd = Connect(port);
    if (fd < 0) return {};
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[65536];
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return answer;
}

inline int StatusOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.1 ", 0) != 0) return -1;
    return std::stoi(answer.substr(9, 3));
}

class Server {
  public:
    // `input`, when given, goes to the program's standard input, which stays open (live
    // input).
    explicit Server(const std::vector<std::string>& args = Args(),
                    const test_support::RunOptions& options = {}, const std::string& input = "")
        : mChild(test_support::kQuobeProgram, args, options) {
        if (!input.empty()) mChild.Write(input);
        std::string line;
        while (line.find('\n') == std::string::npos) {
            const std::string got = mChild.ReadOutput(1, std::chrono::seconds(20));
            if (got.empty()) break;
            line += got;
        }
        const std::size_t colon = line.find(':', 7);
        const std::size_t slash = line.find('/', colon);
        port = std::stoi(line.substr(colon + 1, slash - colon - 1));
        token = line.substr(line.find("token=") + 6, 32);
    }
    static std::vector<std::string> Args() {
        std::vector<std::string> args = {"serve", test_support::kSample, "--quiet"};
        args.insert(args.end(), test_support::kSampleFlags.begin(),
                    test_support::kSampleFlags.end());
        return args;
    }
    std::string Get(const std::string& target, const std::string& extra = "") const {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
               "\r\nConnection: close\r\n" + extra + "\r\n";
    }
    RunResult Stop() {
        mChild.Signal(SIGTERM);
        return mChild.Finish();
    }

    ChildProcess mChild;
    int port = 0;
    std::string token;
};

inline std::string WithToken(const Server& s, const std::string& target) {
    return target + (target.find('?') == std::string::npos ? "?" : "&") + "token=" + s.token;
}

// The body of a GET of `target` (the token added), or an empty string.
inline std::string Body(const Server& s, const std::string& target) {
    const std::string answer = Exchange(s.port, s.Get(WithToken(s, target)));
    const std::size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

}  // namespace serve_test
