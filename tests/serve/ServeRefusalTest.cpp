// `quobe-spi serve` as a local server: the real program on the bundled sample, asked with
// plain HTTP requests over a socket. What it must refuse, and how (a status and a JSON
// error), is a table of requests; clients that go away or hold connections open must cost
// it nothing; a capture triggered on chip select serves its first transfer with
// --enable-at-start; its spools leave nothing in TMPDIR.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ServeClient.h"
#include "tests/support/CaseName.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Paths.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace test_support;
using namespace serve_test;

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
    {"ExportFormat",
     [](const Server& s) { return s.Get(WithToken(s, "/api/export?from=0&to=100&format=pdf")); },
     400, "format"},
    {"ExportBackwards",
     [](const Server& s) { return s.Get(WithToken(s, "/api/export?from=500&to=100")); }, 400,
     "after"},
    {"ExportNoWindow", [](const Server& s) { return s.Get(WithToken(s, "/api/export?from=0")); },
     400, "to"},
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

// The body of an answer, after its headers.
std::string BodyOf(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// The export of a window is what decode writes for it, byte for byte (both run here), as
// a download named after the capture and the window.
TEST(ServeTest, ExportsAWindowAsDecodeWritesIt) {
    struct ExportCase {
        std::string format;
        std::vector<std::string> decode_form;  // decode's flags for that export
        std::uint64_t from, to;
        std::string file_name;
    };
    const std::vector<ExportCase> cases = {
        {"csv", {"--table"}, 0, 30079, "reader-session-0-30079.csv"},
        {"transcript", {}, 0, 30079, "reader-session-0-30079.txt"},
        // Windows that begin and end inside transfers.
        {"csv", {"--table"}, 3000, 17000, "reader-session-3000-17000.csv"},
        {"transcript", {}, 3000, 17000, "reader-session-3000-17000.txt"},
    };
    Server server;
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.format + " " + std::to_string(c.from) + "-" + std::to_string(c.to));
        std::vector<std::string> args{"decode", kSample, "--quiet", "--from",
                                      "@" + std::to_string(c.from), "--to",
                                      "@" + std::to_string(c.to)};
        args.insert(args.end(), kSampleFlags.begin(), kSampleFlags.end());
        args.insert(args.end(), c.decode_form.begin(), c.decode_form.end());
        const RunResult decode = RunQuobe(args);
        ASSERT_EQ(decode.status, 0) << decode.err;
        ASSERT_FALSE(decode.out.empty());
        const std::string answer = Exchange(
            server.port, server.Get(WithToken(server, "/api/export?from=" + std::to_string(c.from) +
                                                          "&to=" + std::to_string(c.to) +
                                                          "&format=" + c.format)));
        EXPECT_EQ(StatusOf(answer), 200) << answer.substr(0, 400);
        EXPECT_NE(answer.find("Content-Disposition: attachment; filename=\"" + c.file_name + "\""),
                  std::string::npos)
            << answer.substr(0, 400);
        EXPECT_EQ(BodyOf(answer), decode.out);
    }
    const RunResult end = server.Stop();
    EXPECT_EQ(end.status, 0) << end.err;
}

// Input that cannot be read again (here standard input) has no export: 409, saying why.
TEST(ServeTest, RefusesToExportInputThatCannotBeReadAgain) {
    const RunResult vcd = RunQuobe(
        {"simulate", "-o", "-", "--format", "vcd", "--samples", "40000", "--quiet"});
    ASSERT_EQ(vcd.status, 0) << vcd.err;
    Server server({"serve", "-", "--quiet", "--clock", "CLOCK", "--mosi", "MOSI", "--miso", "MISO",
                   "--enable", "ENABLE"},
                  {}, vcd.out);
    const std::string answer = Exchange(
        server.port, server.Get(WithToken(server, "/api/export?from=0&to=1000&format=csv")));
    EXPECT_EQ(StatusOf(answer), 409) << answer.substr(0, 400);
    EXPECT_NE(answer.find("{\"error\":\"an export needs a capture file"), std::string::npos)
        << answer.substr(0, 400);
    // Live input: the first signal ends the capture, the second the program.
    server.mChild.Signal(SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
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

TEST(ServeTest, SpoolsTheLinesInTmpdirAndLeavesNoFile) {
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
    // The spools are open in TMPDIR without a name, so that none is left however the
    // program ends.
    EXPECT_TRUE(tmp.Entries().empty());
    const RunResult end = server.Stop();
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_TRUE(tmp.Entries().empty());
}

}  // namespace
