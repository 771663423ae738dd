// quorin-imageserver: sends pictures to Quorin installations.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/http.h"
#include "platform/log.h"
#include "platform/service.h"
#include "platform/backend/Backend.h"
#include "platform/core/clock.h"
#include "platform/runtime.h"
#include "tools/imageserver/ImageServer.h"

namespace {

// A missing folder counts as a failed start, not as a bad command line; help, version and an
// ordinary stop return 0.
constexpr int kExitStartupFailed = 1;
constexpr int kExitBadCommandLine = 2;

// The defaults and limits named here are written by hand and must be kept in step with Options and
// the checks in main.
const char kUsage[] =
    "usage: quorin-imageserver [--port N] [--listen ADDRESS] [--interval SECONDS] [--dir FOLDER]\n"
    "                          [--status [ADDRESS:]PORT]\n"
    "\n"
    "Serves pictures to Quorin installations: each connects by TCP, registers\n"
    "by UDP and then gets one 128 x 128 picture every interval.\n"
    "\n"
    "  --port N            TCP and UDP port (default 1000, the installations' default;\n"
    "                      ports below 1024 need root or CAP_NET_BIND_SERVICE)\n"
    "  --listen ADDRESS    listen on this one IPv4 address of the machine, written\n"
    "                      as four numbers (default: every address)\n"
    "  --interval SECONDS  time between pictures (default 2)\n"
    "  --dir FOLDER        send the PNG, JPEG and BMP files of FOLDER, newest first,\n"
    "                      picking up new files as they arrive; without it the\n"
    "                      server sends pictures of its own\n"
    "  --status [ADDRESS:]PORT\n"
    "                      serve a status page, /status.json and /metrics\n"
    "                      (Prometheus); with only a port on 127.0.0.1 and ::1,\n"
    "                      0.0.0.0:PORT for the whole network\n"
    "  --help              show this text\n"
    "  --version           show the version\n"
    "\n"
    "As a systemd service (Type=notify) it tells when it is ready and feeds the\n"
    "watchdog (WatchdogSec= of 2 s or more).\n";

// The interval is in seconds here and becomes milliseconds only in main. An empty address means
// every address, an empty folder the server's own pictures, an empty status no status page.
struct Options {
    int port = 1000;
    std::string address;
    double interval = 2.0;
    std::string folder;
    std::string status;
};

// The problem is passed as an argument, not as the format, so a percent sign typed by the user is
// printed as it stands.
int BadCommandLine(const std::string& problem)
{
    platform::log::Failure("%s; usage: quorin-imageserver [options] (--help lists them)", problem.c_str());
    return kExitBadCommandLine;
}

// Four decimal numbers from 0 to 255 and nothing else: a name would need a
// look-up, and the C library's readings of "1" or "0x7f.1" surprise.
bool IsDottedAddress(const std::string& text)
{
    int parts = 0;
    // Running on while at equals the size makes a trailing dot fail: in "1.2.3.4." the fifth pass
    // finds no digits. Without that dot, the last step moves past the size and ends the loop.
    // "1.2.3" ends with three parts and is refused below.
    for (std::size_t at = 0; at <= text.size(); ++parts) {
        std::size_t digits = 0;
        int value = 0;
        // Stops after four digits, enough to see that a number is too long while value cannot
        // overflow. The cast is needed because isdigit is undefined for negative characters.
        while (at + digits < text.size() && std::isdigit(static_cast<unsigned char>(text[at + digits])) && digits < 4)
            value = value * 10 + (text[at + digits++] - '0');
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        at += digits;
        if (at < text.size() && text[at] != '.')
            return false;
        ++at;
    }
    return parts == 4;
}

bool ParseNumber(const char* text, double* value)
{
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an older error would otherwise
    // refuse a good number. The end check refuses empty text and leftovers such as "12x".
    errno = 0;
    *value = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0;
}

// The status page, when asked for, serves the counts of `server`.
bool StartStatus(const std::string& where, ImageServer* server, ServerStatus* status, std::string* error)
{
    // No page asked for counts as success, so main can chain this call after Init.
    if (where.empty())
        return true;
    platform::http::Endpoint endpoint;
    if (!platform::http::ParseEndpoint(where, &endpoint, error) || !status->Start(endpoint, error))
        return false;
    // The server is told of the page only once it is listening.
    server->PublishTo(status);
    platform::log::Info("status page: listening on %s", status->Where().c_str());
    return true;
}

// The server needs no window system and no devices: the real clock, the
// headless backend for the pump's waits and the termination signals, and the
// service manager's notices.
void StartServerRuntime()
{
    // The options and the clock are settled before the backend starts, and the service notices
    // come last; main shuts the last two down in reverse order.
    platform::Options().headless = true;
    platform::Options().realtime = true;
    platform::clock::UseRealClock();
    platform::UseBackend(&platform::HeadlessBackend());
    platform::HeadlessBackend().Init();
    platform::service::Start();
}

} // namespace

int main(int argc, char** argv)
{
    platform::log::SetProgram("quorin-imageserver");
    Options options;
    // Options take effect from left to right: a repeated one overrides the earlier value, and
    // --help answers only if nothing before it was wrong.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (option == "--version") {
            std::puts("quorin-imageserver " QUORIN_VERSION);
            return 0;
        }
        // Checked before the value, so a misspelt last option is reported as unknown rather than
        // as lacking a value. It also leaves --interval as the only case for the final else.
        if (option != "--port" && option != "--interval" && option != "--dir" && option != "--listen" &&
            option != "--status")
            return BadCommandLine("unknown option " + option);
        if (i + 1 >= argc)
            return BadCommandLine(option + " needs a value");
        // Taken whatever it looks like: "--dir --help" names a folder called --help.
        const char* value = argv[++i];
        double number = 0;
        platform::http::Endpoint endpoint;
        std::string problem;
        if (option == "--dir") {
            options.folder = value;
        } else if (option == "--listen") {
            if (!IsDottedAddress(value))
                return BadCommandLine("--listen needs an IPv4 address as four numbers (127.0.0.1), not \"" +
                                      std::string(value) + "\"");
            options.address = value;
        } else if (option == "--status") {
            // Parsed here only to report a mistake as a command line error; the text is kept and
            // StartStatus parses it again.
            if (!platform::http::ParseEndpoint(value, &endpoint, &problem))
                return BadCommandLine("--status: " + problem);
            options.status = value;
        } else if (!ParseNumber(value, &number)) {
            return BadCommandLine(option + " needs a number, not \"" + value + "\"");
        } else if (option == "--port") {
            // The range comes first, so 1e300 never reaches the cast to int; the cast then exposes
            // fractions, as 80.5 differs from 80.
            if (number < 1 || number > 65535 || number != static_cast<int>(number))
                return BadCommandLine("--port must be a whole number from 1 to 65535");
            options.port = static_cast<int>(number);
        } else {
            // Negated so that NaN, which strtod accepts and which fails every comparison, is
            // refused too.
            if (!(number >= 0.05 && number <= 86400))
                return BadCommandLine("--interval must be from 0.05 to 86400 seconds");
            options.interval = number;
        }
    }
    if (!options.folder.empty()) {
        std::error_code error;
        // The error_code form reports a failed look-up as false instead of throwing. Nothing has
        // been started yet, so returning needs no shutdown.
        if (!std::filesystem::is_directory(options.folder, error)) {
            platform::log::Error("folder %s does not exist or is not a folder", options.folder.c_str());
            return kExitStartupFailed;
        }
    }

    StartServerRuntime();
    int status = 0;
    {
        ServerSettings settings;
        // Adding a half rounds to the nearest millisecond: 1.2346 s gives 1235, not 1234. The
        // longest interval, 86400000 ms, fits a DWORD.
        settings.intervalMs = static_cast<DWORD>(options.interval * 1000 + 0.5);
        ImageServer server(PictureSource(options.folder), settings);
        std::string error;
        ServerStatus statusPage;
        // The page starts only if Init succeeded, and whichever step fails leaves its reason in
        // error for the line logged below.
        if (server.Init(options.port, &error, options.address) &&
            StartStatus(options.status, &server, &statusPage, &error)) {
            server.Serve();
            platform::log::Info("stopped: %llu pictures sent", static_cast<unsigned long long>(server.Stats().picturesSent));
        } else {
            platform::log::Error("%s", error.c_str());
            status = kExitStartupFailed;
        }
    }
    // The block above has already destroyed the server and its status page, so neither outlives
    // the service notices or the backend.
    platform::service::Stop();
    platform::CurrentBackend().Quit();
    return status;
}
