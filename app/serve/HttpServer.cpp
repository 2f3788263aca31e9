/*
 * Serves GET and HEAD requests over HTTP with a pool of threads that run one io_context. Accept
 * takes a connection and Admit bounds their number; each Connection then goes round from Read
 * through OnRead, the server's Answer, and Send or SendFile to Write, which reads the next request
 * or closes. Answer checks the request and its token before it calls the handler. The constructor
 * already listens, so the port and origin are known before Start, but nothing is accepted until
 * then.
 */
#include "app/serve/HttpServer.h"

#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/serve/QueryText.h"

namespace app::serve {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

HttpResponse JsonError(int status, const std::string& message) {
    HttpResponse response;
    response.status = status;
    response.body = "{\"error\":" + JsonQuoted(message) + "}";
    return response;
}

ResponseFile::~ResponseFile() {
    if (fd >= 0) ::close(fd);
}

std::string MakeToken() {
    unsigned char bytes[16];
    std::size_t got = 0;
    // getrandom may give fewer bytes than asked for, so the loop fills the rest. The 16 bytes
    // become 32 hex digits, the high half of each byte first: 0xA7 gives "a7".
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) throw std::runtime_error("cannot read the system's random source");
        got += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
}

namespace {

// Compares without stopping at the first difference, so that the time taken tells nothing
// of where a guessed token goes wrong.
bool SameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // Equal characters xor to 0, and the or keeps each bit that ever differed, so diff ends at 0
    // just when all characters match.
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Gives the value of the first cookie with exactly this name, or an empty string. In "a=1;
// qs_token=abc" the second pair starts after the skipped space and gives "abc"; "qs_token2=x" does
// not match, since the character after the name must be '='.
std::string CookieValue(const std::string& cookies, const std::string& name) {
    std::size_t at = 0;
    while (at < cookies.size()) {
        std::size_t end = cookies.find(';', at);
        if (end == std::string::npos) end = cookies.size();
        std::size_t begin = at;
        while (begin < end && cookies[begin] == ' ') ++begin;
        const std::string pair = cookies.substr(begin, end - begin);
        if (pair.size() > name.size() && pair.compare(0, name.size(), name) == 0 &&
            pair[name.size()] == '=') {
            return pair.substr(name.size() + 1);
        }
        at = end + 1;
    }
    return {};
}

}  // namespace

class HttpServer::Impl {
  public:
    Impl(const std::string& address, unsigned short port, std::string token, Handler handler,
         HttpLimits limits)
        : mToken(std::move(token)),
          mHandler(std::move(handler)),
          mLimits(limits),
          mAcceptor(mContext) {
        beast::error_code ec;
        const net::ip::address ip = net::ip::make_address(address, ec);
        if (ec) throw std::runtime_error("not an IP address: " + address);
        const tcp::endpoint endpoint(ip, port);
        mAcceptor.open(endpoint.protocol(), ec);
        if (!ec) mAcceptor.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec) mAcceptor.bind(endpoint, ec);
        if (!ec) mAcceptor.listen(net::socket_base::max_listen_connections, ec);
        if (ec) {
            throw std::runtime_error("cannot listen on " + address + " port " +
                                     std::to_string(port) + ": " + ec.message());
        }
        // Asked back from the socket because port 0 lets the system choose one; the Host names and
        // the origin below need the real number.
        mPort = mAcceptor.local_endpoint().port();
        const std::string host = ip.is_v6() ? "[" + ip.to_string() + "]" : ip.to_string();
        mHosts.push_back(host + ":" + std::to_string(mPort));
        if (ip.is_loopback()) mHosts.push_back("localhost:" + std::to_string(mPort));
        mOrigin = "http://" + mHosts.front();
    }

    // The first accept is queued before the threads start: run() returns at once when the context
    // has no work. Each accept queues the next, which keeps the threads running.
    void Start(unsigned threads) {
        Accept();
        for (unsigned i = 0; i < threads; ++i) mThreads.emplace_back([this] { mContext.run(); });
    }

    // Waits for handlers that are already running, so it must not be called from one of the
    // server's own threads. A second call finds no threads and does nothing. The context is not
    // restarted, so a stopped server cannot be started again.
    void Stop() {
        mContext.stop();
        for (std::thread& thread : mThreads) thread.join();
        mThreads.clear();
    }

    unsigned short Port() const { return mPort; }
    const std::string& Origin() const { return mOrigin; }

    // One connection: reads a request within the deadline, answers it, and reads the next.
    class Connection : public std::enable_shared_from_this<Connection> {
      public:
        Connection(tcp::socket socket, Impl& server)
            : mStream(std::move(socket)), mServer(server) {}
        ~Connection() { mServer.mConnections.fetch_sub(1); }

        void Read() {
            // A parser takes one message only, so each request gets a new one. mBuffer stays, as
            // it may already hold the start of the next request.
            mParser.emplace();
            mParser->header_limit(static_cast<std::uint32_t>(mServer.mLimits.header_limit));
            mParser->body_limit(0);
            // The deadline covers the wait for the request as well as its reading, so a kept
            // connection that stays idle is closed when it runs out.
            mStream.expires_after(mServer.mLimits.request_deadline);
            http::async_read(mStream, mBuffer, *mParser,
                             [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                 self->OnRead(ec);
                             });
        }

      private:
        void OnRead(beast::error_code ec) {
            // In these cases the peer has gone or the stream is finished, so there is nobody to
            // answer.
            if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
                ec == net::error::operation_aborted || ec == net::error::connection_reset ||
                ec == net::error::eof) {
                Close();
                return;
            }
            if (ec) {
                // A request that breaks the limits or the grammar: one answer, then closed.
                const std::string why =
                    ec == http::error::header_limit ? "the request line or headers are too long"
                    : ec == http::error::body_limit ? "a request has no body here"
                                                    : "a malformed request: " + ec.message();
                // After a failed parse it is unknown where the next request would begin, so the
                // connection is not kept.
                Send(JsonError(400, why), false, false);
                return;
            }
            const http::request<http::empty_body>& request = mParser->get();
            const bool head = request.method() == http::verb::head;
            const int socket = mStream.socket().native_handle();
            // The handler runs to its end on this thread, which serves no other connection
            // meanwhile. The lambda holds the bare descriptor, so it may be called only until the
            // handler returns; afterwards the number may belong to another file.
            Send(mServer.Answer(request, [socket] { return PeerClosed(socket); }),
                 request.keep_alive(), head);
        }

        // Whether the peer closed the connection (or it broke): a zero-time poll, which
        // leaves any bytes it sent unread.
        static bool PeerClosed(int socket) {
            // A peer that has shut down only its sending side counts as closed too. The last three
            // events are reported without being asked for.
            pollfd entry{socket, POLLRDHUP, 0};
            return ::poll(&entry, 1, 0) > 0 &&
                   (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
        }

        void Send(const HttpResponse& answer, bool keep_alive, bool head) {
            if (answer.file && !head) {
                SendFile(answer, keep_alive);
                return;
            }
            auto response = std::make_shared<http::response<http::string_body>>();
            SetHeaders(*response, answer);
            response->body() = head ? std::string() : answer.body;
            response->prepare_payload();
            // A HEAD answer must state the length that GET would have. prepare_payload has just
            // set 0 for the empty body, so for a body of 120 bytes this puts 120 in its place.
            if (head) response->content_length(FileOrBodySize(answer));
            response->keep_alive(keep_alive);
            Write(response, keep_alive);
        }

        // The file is read as it is written out; a client that goes away ends the write.
        void SendFile(const HttpResponse& answer, bool keep_alive) {
            auto response = std::make_shared<http::response<http::file_body>>();
            SetHeaders(*response, answer);
            beast::error_code ec;
            beast::file file;
            // The file body closes the descriptor it is given, and ResponseFile closes its own, so
            // each needs one of its own.
            const int fd = ::dup(answer.file->fd);
            if (fd >= 0) file.native_handle(fd);
            // The comma runs reset and then tests its error. JsonError sets no file, so the Send
            // below takes the string path and does not come back here.
            if (fd < 0 || (response->body().reset(std::move(file), ec), ec)) {
                Send(JsonError(500, "cannot read the answer's file"), false, false);
                return;
            }
            response->prepare_payload();
            response->keep_alive(keep_alive);
            Write(response, keep_alive);
        }

        static std::uint64_t FileOrBodySize(const HttpResponse& answer) {
            struct stat status {};
            if (answer.file && ::fstat(answer.file->fd, &status) == 0)
                return static_cast<std::uint64_t>(status.st_size);
            return answer.body.size();
        }

        template <typename Message>
        static void SetHeaders(Message& response, const HttpResponse& answer) {
            response.version(11);
            response.result(static_cast<unsigned>(answer.status));
            response.set(http::field::server, "quobe-spi");
            response.set(http::field::content_type, answer.content_type);
            response.set(http::field::cache_control, "no-store");
            response.set("X-Content-Type-Options", "nosniff");
            response.set("Referrer-Policy", "no-referrer");
            response.set("X-Frame-Options", "DENY");
            // Set last, and set replaces a field of the same name, so an answer can override the
            // defaults above.
            for (const auto& [name, value] : answer.headers) response.set(name, value);
        }

        template <typename Message>
        void Write(const std::shared_ptr<Message>& response, bool keep_alive) {
            // One deadline for the whole answer, however large: a client too slow to take it in
            // time is cut off. The callback holds the response, which must live until the write
            // ends.
            mStream.expires_after(mServer.mLimits.write_deadline);
            http::async_write(mStream, *response,
                              [self = shared_from_this(), response, keep_alive](
                                  beast::error_code ec, std::size_t) {
                                  if (ec || !keep_alive) {
                                      self->Close();
                                      return;
                                  }
                                  self->Read();
                              });
        }

        void Close() {
            beast::error_code ignored;
            mStream.socket().shutdown(tcp::socket::shutdown_both, ignored);
            mStream.close();
        }

        beast::tcp_stream mStream;
        beast::flat_buffer mBuffer;
        std::optional<http::request_parser<http::empty_body>> mParser;
        Impl& mServer;
    };

  private:
    void Accept() {
        // Each socket gets its own strand, so the callbacks of one connection never run at the
        // same time, though several threads run the context.
        mAcceptor.async_accept(net::make_strand(mContext),
                               [this](beast::error_code ec, tcp::socket socket) {
                                   if (!ec) Admit(std::move(socket));
                                   if (mAcceptor.is_open()) Accept();
                               });
    }

    void Admit(tcp::socket socket) {
        // fetch_add gives the number before this connection: with a bound of 2, the third one sees
        // 2 and is refused. An admitted connection is taken off the count by its destructor, once
        // no pending operation holds it.
        if (mConnections.fetch_add(1) >= mLimits.max_connections) {
            // Over the bound: closed before anything is read.
            mConnections.fetch_sub(1);
            beast::error_code ignored;
            socket.shutdown(tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
            return;
        }
        std::make_shared<Connection>(std::move(socket), *this)->Read();
    }

    // The checks run in a fixed order, and the first that fails decides the status: method 405,
    // Host 403, target 400, token 403. The handler sees only requests that pass them all.
    HttpResponse Answer(const http::request<http::empty_body>& request,
                        std::function<bool()> client_gone) {
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            return JsonError(405, "only GET and HEAD are answered");
        }
        const std::string host(request[http::field::host]);
        bool host_ok = false;
        for (const std::string& name : mHosts) host_ok = host_ok || host == name;
        if (!host_ok) return JsonError(403, "the Host header does not name this server");
        HttpRequest parsed;
        parsed.client_gone = std::move(client_gone);
        const std::string target(request.target());
        std::string error;
        if (!SplitTarget(target, parsed.path, parsed.query, error)) return JsonError(400, error);
        std::string token;
        // The query comes first, then the header, then the cookie. Only an empty token falls
        // through to the next place, so a wrong one in the query is refused even when the cookie
        // is right.
        if (auto it = parsed.query.find("token"); it != parsed.query.end()) token = it->second;
        if (token.empty()) token = std::string(request["X-Quobe-Token"]);
        if (token.empty())
            token = CookieValue(std::string(request[http::field::cookie]), "qs_token");
        if (!SameSecret(token, mToken)) return JsonError(403, "a missing or wrong token");
        parsed.query.erase("token");
        try {
            return mHandler(parsed);
        } catch (const std::exception& e) {
            return JsonError(500, e.what());
        }
    }

    std::string mToken;
    // Called from any of the server's threads, several at once when Start was given more than one,
    // so it must guard what it shares.
    Handler mHandler;
    HttpLimits mLimits;
    net::io_context mContext;
    tcp::acceptor mAcceptor;
    unsigned short mPort = 0;
    std::vector<std::string> mHosts;
    std::string mOrigin;
    std::atomic<std::size_t> mConnections{0};
    std::vector<std::thread> mThreads;
};

HttpServer::HttpServer(const std::string& address, unsigned short port, std::string token,
                       Handler handler, HttpLimits limits)
    : mImpl(std::make_unique<Impl>(address, port, std::move(token), std::move(handler), limits)) {}

// The threads must be joined before mImpl goes: destroying a std::thread that is still joinable
// ends the program.
HttpServer::~HttpServer() {
    Stop();
}

unsigned short HttpServer::Port() const {
    return mImpl->Port();
}

std::string HttpServer::Origin() const {
    return mImpl->Origin();
}

void HttpServer::Start(unsigned threads) {
    mImpl->Start(threads);
}

void HttpServer::Stop() {
    mImpl->Stop();
}

}  // namespace app::serve
