// `quobe-spi serve` as a local server: the real program on the bundled sample, asked with
// plain HTTP requests over a socket. What it must refuse, and how (a status and a JSON
// error), is a table of requests; clients that go away or hold connections open must cost
// it nothing; a capture triggered on chip select serves its first transfer with
// --enable-at-start; the file it spools the lines to lies in TMPDIR and goes at its end.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/CaseName.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Paths.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace test_support;

int Connect(int port) {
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
std::string Exchange(int port, const std::string& request) {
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

int StatusOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.1 ", 0) != 0) return -1;
    return std::stoi(answer.substr(9, 3));
}

class Server {
  public:
    explicit Server(const std::vector<std::string>& args = Args()) : mChild(kQuobeProgram, args) {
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
        std::vector<std::string> args = {"serve", kSample, "--quiet"};
        args.insert(args.end(), kSampleFlags.begin(), kSampleFlags.end());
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

struct RefusalCase {
    std::string name;
    // The request, from the server's port and token.
    std::function<std::string(const Server&)> request;
    int status;
    std::string says;  // in the JSON error
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

std::string WithToken(const Server& s, const std::string& target) {
    return target + (target.find('?') == std::string::npos ? "?" : "&") + "token=" + s.token;
}

const std::vector<RefusalCase> kRefusals = {
    {"NoToken", [](const Server& s) { return s.Get("/api/status"); }, 403, "token"},
    {"WrongToken",
     [](const Server& s) { return s.Get("/api/status?token=00000000000000000000000000000000"); },
     403, "token"},
    {"TokenCut",
     [](const Server& s) { return s.Get("/api/status?token=" + s.token.substr(0, 31)); }, 403,
     "token"},
    {"WrongHost",
     [](const Server& s) {
         return "GET " + WithToken(s, "/api/status") +
                " HTTP/1.1\r\nHost: attacker.example:" + std::to_string(s.port) +
                "\r\nConnection: close\r\n\r\n";
     },
     403, "Host"},
    {"NoHost",
     [](const Server& s) {
         return "GET " + WithToken(s, "/api/status") + " HTTP/1.1\r\nConnection: close\r\n\r\n";
     },
     403, "Host"},
    {"RangeBackwards",
     [](const Server& s) { return s.Get(WithToken(s, "/api/view?from=500&to=100")); }, 400,
     "before"},
    {"RangeNotANumber",
     [](const Server& s) { return s.Get(WithToken(s, "/api/view?from=-1&to=100")); }, 400,
     "number"},
    {"RangePastTwoToThe53",
     [](const Server& s) {
         return s.Get(WithToken(s, "/api/view?from=0&to=99999999999999999999"));
     },
     400, "range"},
    {"NoColumns",
     [](const Server& s) { return s.Get(WithToken(s, "/api/view?from=0&to=100&cols=0")); }, 400,
     "cols"},
    {"TooManyColumns",
     [](const Server& s) { return s.Get(WithToken(s, "/api/view?from=0&to=100&cols=100000")); },
     400, "cols"},
    {"TooManyRows",
     [](const Server& s) { return s.Get(WithToken(s, "/api/frames?from=0&count=5000")); }, 400,
     "count"},
    {"ParameterTwice",
     [](const Server& s) { return s.Get(WithToken(s, "/api/frames?from=0&from=1")); }, 400,
     "twice"},
    {"BadEscape", [](const Server& s) { return s.Get(WithToken(s, "/api/search?q=%zz")); }, 400,
     "encoded"},
    {"LongValue",
     [](const Server& s) { return s.Get(WithToken(s, "/api/search?q=" + std::string(2000, 'a'))); },
     400, "too long"},
    {"LongHeaders",
     [](const Server& s) {
         return s.Get(WithToken(s, "/api/status"), "X-Filler: " + std::string(20000, 'x') + "\r\n");
     },
     400, "too long"},
    {"Body",
     [](const Server& s) {
         return "GET " + WithToken(s, "/api/status") +
                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port) +
                "\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
     },
     400, "body"},
    {"Post",
     [](const Server& s) {
         return "POST " + WithToken(s, "/api/status") +
                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port) +
                "\r\nConnection: close\r\n\r\n";
     },
     405, "GET"},
    {"NoSuchPath", [](const Server& s) { return s.Get(WithToken(s, "/../../etc/passwd")); }, 404,
     "no such"},
    {"Garbage", [](const Server&) { return std::string("\x01\x02 nonsense\r\n\r\n"); }, 400,
     "malformed"},
};

class ServeRefusalTest : public testing::TestWithParam<RefusalCase> {
  protected:
    static void SetUpTestSuite() { sServer = std::make_unique<Server>(); }
    static void TearDownTestSuite() { sServer.reset(); }
    static std::unique_ptr<Server> sServer;
};
std::unique_ptr<Server> ServeRefusalTest::sServer;

TEST_P(ServeRefusalTest, RefusedWithAJsonError) {
    const RefusalCase& c = GetParam();
    const std::string answer = Exchange(sServer->port, c.request(*sServer));
    EXPECT_EQ(StatusOf(answer), c.status) << answer.substr(0, 400);
    EXPECT_NE(answer.find("Content-Type: application/json"), std::string::npos);
    EXPECT_NE(answer.find("{\"error\":"), std::string::npos);
    EXPECT_NE(answer.find(c.says), std::string::npos) << answer.substr(0, 400);
    EXPECT_EQ(answer.find("Access-Control"), std::string::npos);
    // The server goes on answering.
    EXPECT_EQ(StatusOf(Exchange(sServer->port, sServer->Get(WithToken(*sServer, "/api/status")))),
              200);
}

INSTANTIATE_TEST_SUITE_P(Requests, ServeRefusalTest, testing::ValuesIn(kRefusals), CaseName());

// A capture triggered on chip select served with --enable-at-start: the transfer under way
// at its first sample is among the frames, as decode gives them.
TEST(ServeTest, ServesThePeriodUnderWayAtTheStartWithEnableAtStart) {
    const std::string capture =
        kSpiCaptures + "/allmodes/spi_0x35_cpol0_cpha0_trigger_cs_falling_ok.sr";
    for (const bool at_start : {false, true}) {
        std::vector<std::string> args{"serve", capture,  "--quiet", "--clock",  "CLK", "--mosi",
                                      "MOSI",  "--miso", "MISO",    "--enable", "CS#"};
        if (at_start) args.push_back("--enable-at-start");
        Server server(args);
        // The page asks again while the decode goes on; it is short.
        std::string answer;
        for (int tries = 0; tries < 200; ++tries) {
            answer =
                Exchange(server.port, server.Get(WithToken(server, "/api/frames?from=0&count=5")));
            if (answer.find("\"done\":true") != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        EXPECT_EQ(StatusOf(answer), 200) << answer.substr(0, 400);
        EXPECT_NE(answer.find(at_start ? "\"total\":3," : "\"total\":2,"), std::string::npos)
            << answer;
        EXPECT_EQ(answer.find("\"index\":0,\"start\":13,") != std::string::npos, at_start)
            << answer;
        server.Stop();
    }
}

TEST(ServeTest, ThePageSetsTheTokenCookieAndTheApiTakesIt) {
    Server server;
    const std::string page = Exchange(server.port, server.Get("/?token=" + server.token));
    EXPECT_EQ(StatusOf(page), 200);
    EXPECT_NE(
        page.find("Set-Cookie: qs_token=" + server.token + "; Path=/; HttpOnly; SameSite=Strict"),
        std::string::npos);
    EXPECT_EQ(page.find("Access-Control"), std::string::npos);
    // The decode goes on while the server answers: asked again until it is done.
    std::string status;
    for (int tries = 0; tries < 400; ++tries) {
        status = Exchange(server.port,
                          server.Get("/api/status", "Cookie: qs_token=" + server.token + "\r\n"));
        if (status.find("\"done\":true") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(StatusOf(status), 200);
    EXPECT_NE(status.find("\"frames\":41"), std::string::npos) << status;
    const RunResult end = server.Stop();
    EXPECT_EQ(end.status, 0) << end.err;
}

TEST(ServeTest, ClientsThatGoAwayOrHoldConnectionsCostNothing) {
    Server server;
    const std::string dense = server.Get(WithToken(server, "/api/view?from=0&to=30079&cols=4096"));
    // Clients that close before reading their answers.
    for (int i = 0; i < 50; ++i) {
        const int fd = Connect(server.port);
        send(fd, dense.data(), dense.size(), MSG_NOSIGNAL);
        close(fd);
    }
    // More idle connections than the server takes at once: those past its bound are closed.
    std::vector<int> idle;
    for (int i = 0; i < 64; ++i) idle.push_back(Connect(server.port));
    int closed = 0;
    for (int fd : idle) {
        pollfd p{fd, POLLIN, 0};
        char byte;
        if (fd >= 0 && poll(&p, 1, 200) > 0 && read(fd, &byte, 1) == 0) ++closed;
    }
    EXPECT_GE(closed, 64 - 32);
    for (int fd : idle) close(fd);
    // And once they are gone, it answers as before.
    std::string answer;
    for (int attempt = 0; attempt < 50 && StatusOf(answer) != 200; ++attempt) {
        answer = Exchange(server.port, server.Get(WithToken(server, "/api/status")));
    }
    EXPECT_EQ(StatusOf(answer), 200);
    const RunResult end = server.Stop();
    EXPECT_EQ(end.status, 0) << end.err;
}

TEST(ServeTest, ListensOnLoopbackAndSaysSoOtherwise) {
    std::vector<std::string> args = Server::Args();
    args.insert(args.end(), {"--listen", "127.0.0.2", "--port", "0"});
    ChildProcess child(kQuobeProgram, args);
    EXPECT_TRUE(child.ReadErrorUntil("listening on 127.0.0.2"));
    child.Signal(SIGTERM);
    const RunResult end = child.Finish();
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.out.rfind("http://127.0.0.2:", 0), 0u) << end.out;
}

TEST(ServeTest, SpoolsTheLinesInTmpdirAndRemovesTheFileAtTheEnd) {
    const ScratchDir tmp;
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    setenv("TMPDIR", tmp.Path().c_str(), 1);
    Server server;
    if (old != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    for (int tries = 0; tries < 400; ++tries) {
        const std::string status =
            Exchange(server.port, server.Get(WithToken(server, "/api/status")));
        if (status.find("\"done\":true") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Each line's transitions read back from the spool, as many as `quobe-spi info`
    // counts in the sample.
    const std::pair<const char*, int> kEdges[] = {
        {"MOSI", 95}, {"MISO", 26}, {"CLOCK", 674}, {"ENABLE", 34}};
    for (const auto& [line, edges] : kEdges) {
        const std::string answer =
            Exchange(server.port, server.Get(WithToken(server, std::string("/api/edges?line=") +
                                                                   line + "&from=0&to=30079")));
        EXPECT_NE(answer.find("\"edges\":" + std::to_string(edges) + "}"), std::string::npos)
            << answer;
    }
    EXPECT_EQ(tmp.Entries().size(), 1u);
    const RunResult end = server.Stop();
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_TRUE(tmp.Entries().empty());
}

}  // namespace
