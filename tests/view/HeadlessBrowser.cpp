/*
 * Starts a Chromium child process and drives it with NUL-ended JSON messages over two pipes. The
 * constructor forks the browser, then opens a tab and attaches to it; the session id it gets back
 * addresses the later page commands. Input, script and screenshot calls go through Command, which
 * writes a numbered request and reads messages until the answer with that number arrives. Events
 * met on the way are queued in mEvents, where WaitForEvent looks before it reads more. Failures
 * surface as exceptions, and Stop ends the process and closes the pipes.
 */
#include "HeadlessBrowser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"

namespace viewtest {

namespace {

// The longest wait for one complete message; each ReadMessage call starts counting anew.
constexpr auto kWaitLimit = std::chrono::seconds(90);

// Collects six bits per character and emits a byte whenever eight are there. For "TWFu", T (19)
// and W (22) give 19 * 64 + 22 = 1238 with 12 bits held; shifting out the spare 4 leaves 77, the
// letter M. Padding and line breaks are skipped, and leftover bits at the end are dropped.
std::string DecodeBase64(const std::string& text) {
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (const char c : text) {
        int digit;
        if (c >= 'A' && c <= 'Z')
            digit = c - 'A';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            digit = c - '0' + 52;
        else if (c == '+')
            digit = 62;
        else if (c == '/')
            digit = 63;
        else
            continue;
        // Bits already emitted stay in value and eventually shift out of its top; the mask below
        // keeps them out of the output.
        value = (value << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xFF));
        }
    }
    return out;
}

// Moves a descriptor to 10 or above, so that placing the pipes on 3 and 4 cannot clobber it.
int Lift(int fd) {
    return fcntl(fd, F_DUPFD, 10);
}

}  // namespace

// A QUOBE_CHROMIUM that is set but not executable gives nothing instead of falling back to PATH,
// so a mistyped path does not quietly select another browser. An empty value counts as unset.
std::optional<std::string> FindChromium() {
    if (const char* given = std::getenv("QUOBE_CHROMIUM"); given != nullptr && *given != '\0') {
        if (test_support::IsExecutable(given)) return std::string(given);
        return std::nullopt;
    }
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        if (std::optional<std::string> found = test_support::FindProgram(name)) return found;
    }
    return std::nullopt;
}

HeadlessBrowser::HeadlessBrowser(const std::string& chromium, int width, int height) {
    int to_browser[2] = {-1, -1};
    int from_browser[2] = {-1, -1};
    // Close-on-exec keeps the original pipe ends out of the browser; it gets its two ends as
    // duplicates on 3 and 4.
    if (pipe2(to_browser, O_CLOEXEC) != 0 || pipe2(from_browser, O_CLOEXEC) != 0) {
        // Descriptors still at -1 were never opened, as when the second pipe2 call fails after the
        // first worked.
        for (int fd : {to_browser[0], to_browser[1], from_browser[0], from_browser[1]}) {
            if (fd >= 0) close(fd);
        }
        throw std::runtime_error("cannot make the browser's pipes");
    }
    std::vector<std::string> args = {
        chromium,
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--hide-scrollbars",
        "--user-data-dir=" + mProfile.Path(),
        "--window-size=" + std::to_string(width) + "," + std::to_string(height),
        "--remote-debugging-pipe",
    };
    // The browser's sandbox refuses to run as root; people run it as themselves.
    if (geteuid() == 0) args.push_back("--no-sandbox");
    args.push_back("about:blank");
    // The pointers refer into the strings of args, so args must not change from here until execv.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string log = mProfile.File("browser.log");

    mPid = fork();
    if (mPid == 0) {
        const int in = Lift(to_browser[0]);
        const int out = Lift(from_browser[1]);
        // The lifted descriptors are at least 10, so dup2 never meets equal numbers. With equal
        // numbers it would do nothing and leave close-on-exec set, and the browser would start
        // without its pipe.
        if (in < 0 || out < 0 || dup2(in, 3) < 0 || dup2(out, 4) < 0) _exit(127);
        const int quiet = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (quiet >= 0) {
            dup2(quiet, 1);
            dup2(quiet, 2);
        }
        execv(argv[0], argv.data());
        // Reached when execv fails. _exit ends the child without running the exit handlers or
        // flushing the stdio buffers it copied from the test process.
        _exit(127);
    }
    // The parent gives up the child's ends. If it kept the write end of from_browser, a browser
    // that died would never show up as end of file in ReadMessage.
    close(to_browser[0]);
    close(from_browser[1]);
    mToBrowser = to_browser[1];
    mFromBrowser = from_browser[0];
    // After a failed fork mPid is -1, so Stop skips the process and just closes the pipes.
    if (mPid < 0) {
        Stop();
        throw std::runtime_error("cannot start the browser");
    }

    // A browser that does not come up is stopped here: no destructor runs for it.
    try {
        // These two commands go to the browser itself, since mSession is still empty. With flatten
        // set, page traffic shares this pipe and is told apart by its sessionId.
        const nlohmann::json target =
            Command("Target.createTarget", {{"url", "about:blank"}}, false);
        const nlohmann::json attached =
            Command("Target.attachToTarget",
                    {{"targetId", target.at("targetId")}, {"flatten", true}}, false);
        mSession = attached.at("sessionId").get<std::string>();
        // Without this the page domain sends no events, and Open would wait in vain for the load
        // event.
        Command("Page.enable", nlohmann::json::object());
        // Fixes the viewport at the requested size with one device pixel per CSS pixel, so mouse
        // coordinates match screenshot pixels.
        Command(
            "Emulation.setDeviceMetricsOverride",
            {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
    } catch (...) {
        Stop();
        throw;
    }
}

HeadlessBrowser::~HeadlessBrowser() {
    Stop();
}

// Can run again after a first call, because the process id and both descriptors are reset to -1.
// The pipes stay open until the process has ended, since the polite close request needs them.
void HeadlessBrowser::Stop() {
    if (mPid > 0) {
        try {
            // A browser that is already gone makes this throw; that is swallowed so the child is
            // still reaped below.
            Command("Browser.close", nlohmann::json::object(), false);
        } catch (const std::exception&) {
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        // With WNOHANG, 0 means still running. After ten seconds the child is killed, and the
        // blocking waitpid then collects it so no zombie remains.
        while (waitpid(mPid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(mPid, SIGKILL);
                waitpid(mPid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    mPid = -1;
    if (mToBrowser >= 0) close(mToBrowser);
    if (mFromBrowser >= 0) close(mFromBrowser);
    mToBrowser = -1;
    mFromBrowser = -1;
}

// Sends one request and returns its result, or an empty object when the answer has none. An error
// answer throws with the method's name. in_page adds the session id, so it needs an attached tab.
nlohmann::json HeadlessBrowser::Command(const std::string& method, const nlohmann::json& params,
                                        bool in_page) {
    const int id = mNextId++;
    nlohmann::json message = {{"id", id}, {"method", method}, {"params", params}};
    if (in_page) message["sessionId"] = mSession;
    std::string bytes = message.dump();
    // The NUL ends the message. dump escapes control characters, so none can occur inside it.
    bytes.push_back('\0');
    // A pipe may take part of a long message, so writing goes on from where the last write
    // stopped.
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = write(mToBrowser, bytes.data() + at, bytes.size() - at);
        if (n <= 0) throw std::runtime_error("the browser stopped reading (" + method + ")");
        at += static_cast<std::size_t>(n);
    }
    for (;;) {
        nlohmann::json answer = ReadMessage();
        if (answer.contains("id") && answer["id"] == id) {
            if (answer.contains("error")) {
                throw std::runtime_error(method + ": " + answer["error"].dump());
            }
            return answer.value("result", nlohmann::json::object());
        }
        // Events can arrive before the answer, a load event among them; dropping them here would
        // leave WaitForEvent waiting.
        if (answer.contains("method")) mEvents.push_back(std::move(answer));
    }
}

// Returns the next message and keeps whatever follows it in mBuffer. One read may bring half a
// message or several, so the buffer is searched before the pipe is touched.
nlohmann::json HeadlessBrowser::ReadMessage() {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    for (;;) {
        const std::size_t end = mBuffer.find('\0');
        if (end != std::string::npos) {
            nlohmann::json message = nlohmann::json::parse(mBuffer.substr(0, end));
            mBuffer.erase(0, end + 1);
            return message;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("the browser did not answer in time");
        pollfd ready{mFromBrowser, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, where the deadline check decides
        // whether to give up.
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[1 << 16];
        const ssize_t n = read(mFromBrowser, chunk, sizeof chunk);
        if (n <= 0) throw std::runtime_error("the browser closed its pipe");
        mBuffer.append(chunk, static_cast<std::size_t>(n));
    }
}

// Takes the oldest event with this name out of the queue, so one event satisfies one wait. Other
// events keep their order.
void HeadlessBrowser::WaitForEvent(const std::string& method) {
    for (;;) {
        for (auto it = mEvents.begin(); it != mEvents.end(); ++it) {
            if ((*it)["method"] == method) {
                mEvents.erase(it);
                return;
            }
        }
        nlohmann::json message = ReadMessage();
        if (message.contains("method")) mEvents.push_back(std::move(message));
    }
}

void HeadlessBrowser::Open(const std::string& url) {
    // Load events left from an earlier page would otherwise end the wait below at once.
    mEvents.clear();
    const nlohmann::json navigated = Command("Page.navigate", {{"url", url}});
    // A failed navigation still comes as a successful answer with errorText inside, so Command
    // does not throw for it.
    if (navigated.contains("errorText")) {
        throw std::runtime_error("cannot open " + url + ": " + navigated["errorText"].dump());
    }
    WaitForEvent("Page.loadEventFired");
}

nlohmann::json HeadlessBrowser::Evaluate(const std::string& expression) {
    const nlohmann::json answer =
        Command("Runtime.evaluate",
                {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}});
    // A script exception also arrives inside a successful answer. The description is added when
    // the thrown value has one, as Error objects do.
    if (answer.contains("exceptionDetails")) {
        const nlohmann::json& details = answer["exceptionDetails"];
        std::string text = details.value("text", "exception");
        if (details.contains("exception")) {
            text += ": " + details["exception"].value("description", std::string());
        }
        throw std::runtime_error(text);
    }
    // An expression that yields undefined has no value field and comes back as JSON null.
    return answer.at("result").value("value", nlohmann::json());
}

void HeadlessBrowser::Click(double x, double y) {
    // The pointer moves there first, so the page sees hover before the press.
    Command("Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", x}, {"y", y}});
    for (const char* type : {"mousePressed", "mouseReleased"}) {
        Command("Input.dispatchMouseEvent", {{"type", type},
                                             {"x", x},
                                             {"y", y},
                                             {"button", "left"},
                                             {"buttons", 1},
                                             {"clickCount", 1}});
    }
}

void HeadlessBrowser::Drag(double from_x, double from_y, double to_x, double to_y) {
    constexpr int kSteps = 8;
    Command("Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", from_x}, {"y", from_y}});
    Command("Input.dispatchMouseEvent", {{"type", "mousePressed"},
                                         {"x", from_x},
                                         {"y", from_y},
                                         {"button", "left"},
                                         {"buttons", 1},
                                         {"clickCount", 1}});
    for (int i = 1; i <= kSteps; ++i) {
        // From 100 to 180 the moves go to 110, 120 and so on up to 180. The last step lands on the
        // end point, so the release happens where the pointer already is.
        const double x = from_x + (to_x - from_x) * i / kSteps;
        const double y = from_y + (to_y - from_y) * i / kSteps;
        Command("Input.dispatchMouseEvent",
                {{"type", "mouseMoved"}, {"x", x}, {"y", y}, {"button", "left"}, {"buttons", 1}});
    }
    Command("Input.dispatchMouseEvent", {{"type", "mouseReleased"},
                                         {"x", to_x},
                                         {"y", to_y},
                                         {"button", "left"},
                                         {"buttons", 1},
                                         {"clickCount", 1}});
}

void HeadlessBrowser::Wheel(double x, double y, double delta_y) {
    Command("Input.dispatchMouseEvent",
            {{"type", "mouseWheel"}, {"x", x}, {"y", y}, {"deltaX", 0}, {"deltaY", delta_y}});
}

void HeadlessBrowser::Key(const std::string& key, bool shift) {
    constexpr int kShift = 8;  // the protocol's modifier bit for Shift
    const int modifiers = shift ? kShift : 0;
    nlohmann::json down = {{"type", "keyDown"}, {"key", key}, {"modifiers", modifiers}};
    // A single character carries text, so it is typed into the focused element. A named key goes
    // as rawKeyDown without text, with its name also used as the code, which fits names such as
    // ArrowRight.
    if (key.size() == 1) {
        down["text"] = key;
    } else {
        down["type"] = "rawKeyDown";
        down["code"] = key;
    }
    Command("Input.dispatchKeyEvent", down);
    Command("Input.dispatchKeyEvent", {{"type", "keyUp"}, {"key", key}, {"modifiers", modifiers}});
}

void HeadlessBrowser::Type(const std::string& text) {
    for (const char c : text) Key(std::string(1, c));
}

void HeadlessBrowser::Screenshot(const std::string& path) {
    const nlohmann::json shot = Command("Page.captureScreenshot", {{"format", "png"}});
    // Written beside the target and renamed over it, so that runs at the same time never
    // leave a mixed file.
    const std::string part = path + "." + std::to_string(getpid()) + ".part";
    // The process id in the name keeps parallel runs apart, and the shared directory keeps the
    // rename within one file system.
    test_support::WriteFile(part, DecodeBase64(shot.at("data").get<std::string>()));
    std::error_code error;
    std::filesystem::rename(part, path, error);
    if (error) {
        // The non-throwing remove reuses error, so a failed cleanup cannot replace the exception
        // below.
        std::filesystem::remove(part, error);
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace viewtest
