// The HTTP server of `quobe-spi serve`: a small server for one local user, on Boost.Beast.
//
// What it enforces before a handler sees a request (every refusal is a JSON error):
//   - only GET and HEAD; a request line and headers of at most kHeaderLimit bytes, no body;
//   - the Host header names the address listened on (no DNS rebinding): 403 otherwise;
//   - the session's token, as the query value `token`, the cookie `qs_token` or the header
//     `X-Quobe-Token`: 403 without it (the page at "/" sets the cookie);
//   - at most kMaxConnections connections at once: a further one is closed at once;
//   - a request must arrive whole within kRequestDeadline, and a connection idle that
//     long is closed; a response that the client does not read within kWriteDeadline is
//     dropped, as is one whose client went away. A handler may ask whether the client
//     has gone meanwhile (HttpRequest::client_gone), and may answer with a file.
// No CORS header is ever sent.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace app::serve {

struct HttpRequest {
    std::string path;                          // without the query
    std::map<std::string, std::string> query;  // decoded; each name once
    // Whether the client has closed its connection: a long answer asks it to stop early.
    std::function<bool()> client_gone = [] { return false; };
};

// An open file that a response sends as its body; closed with the last owner.
struct ResponseFile {
    explicit ResponseFile(int descriptor) : fd(descriptor) {}
    ~ResponseFile();
    ResponseFile(const ResponseFile&) = delete;
    ResponseFile& operator=(const ResponseFile&) = delete;
    int fd;
};

struct HttpResponse {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    // When set, the body is this file's bytes from its start instead (a download).
    std::shared_ptr<ResponseFile> file;
    // Extra headers (Set-Cookie), as name and value.
    std::map<std::string, std::string> headers;
};

// A JSON error body {"error": message} with a status.
HttpResponse JsonError(int status, const std::string& message);

struct HttpLimits {
    std::size_t header_limit = 8192;  // the request line and all headers
    std::size_t max_connections = 32;
    std::chrono::seconds request_deadline{10};
    std::chrono::seconds write_deadline{30};
};

class HttpServer {
  public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    // Binds `address` (an IPv4 or IPv6 literal) and `port` (0: a free one); throws
    // std::runtime_error with the reason when it cannot.
    HttpServer(const std::string& address, unsigned short port, std::string token, Handler handler,
               HttpLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    unsigned short Port() const;
    // "http://127.0.0.1:PORT" ("[::1]" for IPv6).
    std::string Origin() const;
    // Runs the server on `threads` threads of its own, until Stop.
    void Start(unsigned threads);
    void Stop();

    class Impl;

  private:
    std::unique_ptr<Impl> mImpl;
};

// A token of 32 hexadecimal digits from the system's random source (getrandom).
std::string MakeToken();

}  // namespace app::serve
