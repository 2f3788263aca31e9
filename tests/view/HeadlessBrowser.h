// Headless Chromium driven over its DevTools protocol on a pipe (--remote-debugging-pipe:
// the browser reads NUL-ended JSON commands on fd 3 and answers on fd 4). Enough of the
// protocol for page tests: open a page, evaluate script, real mouse and key input,
// screenshots.
//
// The browser is found through QUOBE_CHROMIUM, else as chromium, chromium-browser or
// google-chrome on PATH. Every wait has a time limit, so a stuck browser fails the test
// instead of hanging it.
#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ScratchDir.h"

namespace viewtest {

// The browser's path, or nothing when none is installed.
std::optional<std::string> FindChromium();

class HeadlessBrowser {
  public:
    // Starts the browser with one empty tab of this size (CSS pixels).
    HeadlessBrowser(const std::string& chromium, int width, int height);
    ~HeadlessBrowser();
    HeadlessBrowser(const HeadlessBrowser&) = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

    // Loads the page and waits for its load event.
    void Open(const std::string& url);
    // The value of a script expression (JSON-serialisable); a promise is awaited. Throws
    // std::runtime_error with the script's exception text.
    nlohmann::json Evaluate(const std::string& expression);
    // A left click at a point of the page, as a person's mouse gives it.
    void Click(double x, double y);
    // Presses the left button at one point, moves to another in steps and releases it.
    void Drag(double from_x, double from_y, double to_x, double to_y);
    void Wheel(double x, double y, double delta_y);
    // A key press with its character (e.g. "+") or a named key ("ArrowRight"), with Shift
    // held when asked.
    void Key(const std::string& key, bool shift = false);
    // Types an ASCII text into whatever has the focus, one key press per character.
    void Type(const std::string& text);
    // Saves the page as a PNG file.
    void Screenshot(const std::string& path);

  private:
    // Closes the browser (killed when it does not end within seconds) and its pipes.
    void Stop();
    nlohmann::json Command(const std::string& method, const nlohmann::json& params,
                           bool in_page = true);
    nlohmann::json ReadMessage();
    void WaitForEvent(const std::string& method);

    pid_t mPid = -1;
    int mToBrowser = -1;
    int mFromBrowser = -1;
    test_support::ScratchDir mProfile;
    std::string mSession;
    std::string mBuffer;
    int mNextId = 1;
    std::vector<nlohmann::json> mEvents;
};

}  // namespace viewtest
