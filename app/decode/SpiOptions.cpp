/*
 * Declares the shared flags on a command, and after parsing turns them into settings by one of two
 * ways. Either the line and mode flags become a DialogChoice that the driver applies, or the text
 * of --settings, taken from the command line or read from a file, is loaded as a whole.
 * AddSpiFlags has to run before the parse and ConfigureAnalyzer after it, since the SpiFlags
 * object carries the values between them. Bad input ends in a thrown usage error or failure, not
 * in a return value.
 */
#include "app/decode/SpiOptions.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "app/cli/AppError.h"
#include "app/cli/OptionChecks.h"
#include "app/terminal/Interrupt.h"
#include "host/types/WordWidth.h"

namespace app {

namespace {

// A settings string is some forty characters; this is plenty.
constexpr std::size_t kMaxSettingsFileBytes = 64 * 1024;
// How often a wait for a FIFO's writer looks at the user's Ctrl-C.
constexpr int kPollMilliseconds = 50;

[[noreturn]] void ThrowFileError(const std::string& path, int error) {
    ThrowFailure(path + ": " + std::strerror(error));
}

// Up to `limit` bytes from the start of the file at `path`. A FIFO is opened without
// waiting for its writer and waited for in polls, so that the first Ctrl-C or SIGTERM ends
// the wait (Interrupted) where an open(2) or read(2) would block through it.
std::string ReadFileStart(const std::string& path, std::size_t limit) {
    int fd = -1;
    do {
        // O_NONBLOCK also applies to the reads below, which is why EAGAIN has to be handled there.
        // An open that a signal broke off is tried again.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) ThrowFileError(path, errno);
    // Closes the descriptor on each way out, the throws below included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) ThrowFileError(path, errno);
    if (S_ISDIR(st.st_mode)) ThrowFailure(path + ": is a directory");
    // Only these kinds can keep a reader waiting; a regular file skips the poll and is read
    // straight through.
    const bool waits = S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode);
    std::string content;
    char buffer[4096];
    while (content.size() < limit) {
        if (waits) {
            pollfd p{fd, POLLIN, 0};
            // The poll has to come before the read: a non-blocking read from a FIFO that no writer
            // has opened yet returns 0, which would pass for the end of the file.
            const int ready = ::poll(&p, 1, kPollMilliseconds);
            if (ready < 0 && errno != EINTR) ThrowFileError(path, errno);
            // Checked after each poll, also one that a signal broke off, so a Ctrl-C is noticed
            // within about 50 ms even when no data comes.
            if (SignalReceived()) throw Interrupted();
            if (ready <= 0) continue;
        }
        // The second bound keeps content from growing past limit, however much the file holds.
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - content.size()));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) ThrowFailure(path + ": cannot read the settings file: " + std::strerror(errno));
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

}  // namespace

// Tests whether a flag was given, not its value: --cpol 0 counts. The settings field is left out
// because ConfigureAnalyzer checks this result against it.
bool SpiFlags::AnyDialogFlag() const {
    return mosi || miso || clock || enable || cpol || cpha || bits || lsb_first ||
           enable_active_high;
}

// The parser keeps references to the fields of flags and fills them during the parse, so flags
// must stay alive and in place until then.
void AddSpiFlags(CLI::App& command, SpiFlags& flags, bool with_settings_string,
                 const std::string& line_help) {
    const std::string group = "Lines and mode";
    command.add_option("--clock", flags.clock, "CLOCK line (" + line_help + ")")
        ->type_name("CH")
        ->group(group);
    command.add_option("--mosi", flags.mosi, "MOSI line")->type_name("CH")->group(group);
    command.add_option("--miso", flags.miso, "MISO line")->type_name("CH")->group(group);
    command.add_option("--enable", flags.enable, "ENABLE (chip select) line")
        ->type_name("CH")
        ->group(group);
    command.add_option("--cpol", flags.cpol, "clock level when idle (default 0)")
        ->transform(CountOption({"the clock polarity", 0, 1}))
        ->type_name("0|1")
        ->group(group);
    command
        .add_option("--cpha", flags.cpha,
                    "data valid on the leading (0) or trailing (1) clock edge (default 0)")
        ->transform(CountOption({"the clock phase", 0, 1}))
        ->type_name("0|1")
        ->group(group);
    // The help text and the check below take the range from the same constants, so they cannot
    // drift apart.
    const std::string widths =
        std::to_string(kMinBitsPerWord) + " to " + std::to_string(kMaxBitsPerWord);
    command.add_option("--bits", flags.bits, "bits per word, " + widths + " (default 8)")
        ->transform(CountOption({"the word width", kMinBitsPerWord, kMaxBitsPerWord}))
        ->type_name("N")
        ->group(group);
    command.add_flag("--lsb-first", flags.lsb_first, "least significant bit first")->group(group);
    command
        .add_flag("--enable-active-high", flags.enable_active_high,
                  "ENABLE is active high (default: active low)")
        ->group(group);
    // Without the option flags.settings stays empty, and ConfigureAnalyzer then takes the way
    // through the dialog flags.
    if (!with_settings_string) return;
    command
        .add_option("--settings", flags.settings,
                    "a settings string (from `quobe-spi settings`), or @FILE holding one, "
                    "instead of the line and mode flags")
        ->type_name("STRING|@FILE")
        ->group(group);
}

DialogChoice MakeDialogChoice(const SpiFlags& flags, const LineLookup& lookup) {
    const auto line = [&lookup](const char* flag, const std::optional<std::string>& value) {
        // The lookup runs only for a flag that was given, and may itself answer nullopt to select
        // None.
        return value ? lookup(flag, *value) : std::nullopt;
    };
    DialogChoice choice;
    choice.mosi = line("--mosi", flags.mosi);
    choice.miso = line("--miso", flags.miso);
    choice.clock = line("--clock", flags.clock);
    choice.enable = line("--enable", flags.enable);
    // A switch that is absent leaves its field empty, so the driver leaves that list as it is
    // instead of setting it to 0. The same holds for enable_active_level below.
    if (flags.lsb_first) choice.shift_order = 1;
    choice.bits_per_transfer = flags.bits;
    choice.clock_inactive_level = flags.cpol;
    choice.data_valid_edge = flags.cpha;
    if (flags.enable_active_high) choice.enable_active_level = 1;
    return choice;
}

// The conflict is refused before the driver is touched, so no setting changes on that error.
void ConfigureAnalyzer(SettingsDriver& driver, const SpiFlags& flags, const LineLookup& lookup,
                       const LineRange& lines) {
    if (flags.settings && flags.AnyDialogFlag()) {
        ThrowUsage("--settings replaces the line and mode flags: give one or the other");
    }
    if (flags.settings) {
        driver.Load(ReadSettingsText(*flags.settings), lines, "--settings");
    } else {
        driver.Apply(MakeDialogChoice(flags, lookup), lines);
    }
}

std::string ReadSettingsText(const std::string& value) {
    if (!value.starts_with('@')) return value;
    const std::string path = value.substr(1);
    if (path.empty()) ThrowUsage("--settings @: no file name after @");
    // One byte more than a settings file may hold tells that it holds too much; reading
    // stops there, so a device or a pipe that never ends (/dev/zero) is refused too.
    std::string content = ReadFileStart(path, kMaxSettingsFileBytes + 1);
    // The size counts before trimming: 65536 bytes pass, while 65537, the most that is read, are
    // refused even if the surplus is blank.
    if (content.size() > kMaxSettingsFileBytes) {
        ThrowUsage(path + ": a settings file holds at most " +
                   std::to_string(kMaxSettingsFileBytes / 1024) +
                   " KiB (a settings string is one short line); this one is larger");
    }
    if (content.find('\0') != std::string::npos) {
        ThrowUsage(path + ": the settings file holds a NUL byte; a settings string is text");
    }
    // Only the ends are trimmed. For "\n ab c\r\n" first is 2 and last is 5, which gives the 4
    // characters "ab c". A file of nothing but white space counts as empty.
    const std::size_t first = content.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) ThrowUsage(path + ": the settings file is empty");
    const std::size_t last = content.find_last_not_of(" \t\r\n");
    return content.substr(first, last - first + 1);
}

}  // namespace app
