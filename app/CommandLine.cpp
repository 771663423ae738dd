/*
 * Turns the argument list into a CommandLine: an action, the runtime options and, on failure, an
 * error text. ParseCommandLine handles the names that choose an action itself and looks up the
 * others in the table from Specs, whose entries tell how many arguments follow and how to store
 * them. The small parsers above the table check the ranges, and rules that involve several options
 * or a file's content are tested after the loop, when the order of the arguments no longer
 * matters. The table also feeds OptionNames, but the usage text is written by hand, so a new
 * option has to be added in both places.
 */
#include "app/CommandLine.h"

#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

#include "hours/OpeningHours.h"
#include "platform/http.h"
#include "platform/sound/FileMicrophone.h"

namespace {

// Caps only the default; --threads itself accepts up to 64.
constexpr int kMaxThreads = 8;

// Reads a whole decimal number that is at least `minimum`. As strtol does, it lets leading spaces
// and a plus sign pass, so "+7" is 7, while "7x" is refused because the parse stops before the end
// of the text.
bool ParseLong(const std::string& text, long minimum, long* value)
{
    // Without this test an empty text would pass as 0: strtol converts nothing and `end` already
    // points at the terminator.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a failure.
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < minimum)
        return false;
    *value = parsed;
    return true;
}

// A whole number from `minimum` to `maximum`; `value` is left alone when the
// text is not one.
bool ParseInt(const std::string& text, int minimum, int maximum, int* value)
{
    // The number is held as a long until the upper limit is tested. Narrowed first, 4294967297
    // would become 1 and pass.
    long parsed = 0;
    if (!ParseLong(text, minimum, &parsed) || parsed > maximum)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

// Accepts 0 to 1000000 seconds, both included, with fractions; `value` is written only on success.
bool ParseSeconds(const std::string& text, double* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    // The negated comparison also refuses "nan", which strtod accepts and for which a plain
    // `parsed < 0.0` would be false. "inf" fails the upper limit.
    if (errno != 0 || *end != '\0' || !(parsed >= 0.0) || parsed > 1e6)
        return false;
    *value = parsed;
    return true;
}

// A video's container follows its name: .mp4, .webm or .mkv.
bool IsVideoName(const std::string& name)
{
    const auto dot = name.rfind('.');
    // A dot that stands before a slash belongs to a folder: in "take.mp4/film" the last dot is not
    // part of the file's name, so there is no extension.
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        return false;
    std::string extension = name.substr(dot + 1);
    // The unsigned char parameter matters, because tolower is undefined for the negative values a
    // plain char can have. Lower case makes "RUN.MP4" count as a video.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == "mp4" || extension == "webm" || extension == "mkv";
}

// WxH with even sides from 16 to 7680 x 4320, as video encoders want them.
bool ParseSize(const std::string& text, int* width, int* height)
{
    const auto x = text.find('x');
    int w = 0;
    int h = 0;
    // "640x480" splits at index 3 into 640 and 480. With "640x480x2" the second part is "480x2",
    // which ParseInt refuses, so a further x needs no test of its own. A capital X is not a
    // separator.
    if (x == std::string::npos || !ParseInt(text.substr(0, x), 16, 7680, &w) || !ParseInt(text.substr(x + 1), 16, 4320, &h))
        return false;
    // Both sides are checked before either result is stored, so "640x481" leaves width and height
    // as they were.
    if (w % 2 != 0 || h % 2 != 0)
        return false;
    *width = w;
    *height = h;
    return true;
}

// The processors this process may run on, which a CPU set or a service's
// affinity can make fewer than the machine has.
int DefaultThreads()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // A failed call gives 0 and leads to the machine's processor count, which may itself be 0 when
    // unknown. The clamp then raises it to 1, and brings 16 processors down to 8.
    int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    if (processors <= 0)
        processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(processors, 1, kMaxThreads);
}

// `arguments` is 0, 1 or 2, and `apply` receives an empty string for each argument the option does
// not take. It may have stored a value before returning false, so the options are not to be used
// after a failure.
struct OptionSpec {
    int arguments;
    // Applies the option; returns false when an argument is bad.
    std::function<bool(platform::RuntimeOptions&, const std::string&, const std::string&)> apply;
};

const std::map<std::string, OptionSpec>& Specs()
{
    using Options = platform::RuntimeOptions;
    // Built at the first call and kept for the whole process, so iterators into it stay valid. The
    // flag entries return the value they assign, which is true, and so report success.
    static const std::map<std::string, OptionSpec> specs = {
        {"--windowed", {0, [](Options& o, auto&, auto&) { return o.windowed = true; }}},
        {"--headless", {0, [](Options& o, auto&, auto&) { return o.headless = true; }}},
        {"--realtime", {0, [](Options& o, auto&, auto&) { return o.realtime = true; }}},
        {"--voice", {1, [](Options& o, const std::string& a, auto&) { o.voiceFile = a; return !a.empty(); }}},
        {"--voice-start", {1, [](Options& o, const std::string& a, auto&) { return ParseSeconds(a, &o.voiceStart); }}},
        {"--voice-repeat", {1, [](Options& o, const std::string& a, auto&) { return ParseSeconds(a, &o.voiceRepeat); }}},
        {"--frames", {1, [](Options& o, const std::string& a, auto&) { return ParseLong(a, 0, &o.frames); }}},
        {"--escape-at", {1, [](Options& o, const std::string& a, auto&) { return ParseLong(a, 0, &o.escapeAt); }}},
        {"--dump", {1, [](Options& o, const std::string& a, auto&) { o.dumpDir = a; return !a.empty(); }}},
        {"--audio-out", {1, [](Options& o, const std::string& a, auto&) { o.audioOut = a; return !a.empty(); }}},
        {"--threads", {1, [](Options& o, const std::string& a, auto&) { return ParseInt(a, 1, 64, &o.threads); }}},
        {"--sheet", {1, [](Options& o, const std::string& a, auto&) { o.sheetFile = a; return !a.empty(); }}},
        {"--trace-frame",
         {2,
          [](Options& o, const std::string& frame, const std::string& file) {
              // The file name is stored before either argument is checked; a bad one still ends
              // the parsing with an error.
              o.traceFile = file;
              return ParseLong(frame, 0, &o.traceFrame) && !file.empty();
          }}},
        {"--verbose", {0, [](Options& o, auto&, auto&) { return o.verbose = true; }}},
        {"--quiet", {0, [](Options& o, auto&, auto&) { return o.quiet = true; }}},
        {"--display", {1, [](Options& o, const std::string& a, auto&) { return ParseInt(a, 0, 63, &o.display); }}},
        {"--microphone", {1, [](Options& o, const std::string& a, auto&) { o.microphone = a; return !a.empty(); }}},
        {"--speakers", {1, [](Options& o, const std::string& a, auto&) { o.speakers = a; return !a.empty(); }}},
        {"--reconnect", {0, [](Options& o, auto&, auto&) { return o.reconnect = true; }}},
        {"--record", {1, [](Options& o, const std::string& a, auto&) { o.recordFile = a; return IsVideoName(a); }}},
        {"--record-size",
         {1, [](Options& o, const std::string& a, auto&) { return ParseSize(a, &o.recordWidth, &o.recordHeight); }}},
        {"--keep-running", {0, [](Options& o, auto&, auto&) { return o.keepRunning = true; }}},
        {"--forget-voices", {0, [](Options& o, auto&, auto&) { return o.forgetVoices = true; }}},
        {"--status",
         {1,
          [](Options& o, const std::string& a, auto&) {
              // Parsed here only to refuse a bad address early. The text itself is kept, and
              // App::StartStatus parses it again when it starts the page.
              platform::http::Endpoint endpoint;
              std::string ignored;
              o.status = a;
              return platform::http::ParseEndpoint(a, &endpoint, &ignored);
          }}},
        {"--hours", {1, [](Options& o, const std::string& a, auto&) { o.hours = a; return !a.empty(); }}},
    };
    return specs;
}

// Takes the line by value and returns it with the options gathered so far, marked as an error.
CommandLine Failed(CommandLine line, const std::string& error)
{
    line.action = CommandLine::Action::Error;
    line.error = error;
    return line;
}

} // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    // Set before the loop, so that --threads overrides it.
    line.options.threads = DefaultThreads();
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // Help, version and the device list end the parsing at once: what follows them is not
        // looked at, and the tests after the loop do not run. A bad option standing before them is
        // still reported first.
        if (name == "--help" || name == "-h") {
            line.action = CommandLine::Action::ShowHelp;
            return line;
        }
        if (name == "--version") {
            line.action = CommandLine::Action::ShowVersion;
            return line;
        }
        if (name == "--list-devices") {
            line.action = CommandLine::Action::ListDevices;
            return line;
        }
        // The checks take the options that choose what they look at
        // (--microphone, --headless, ...), so they do not end the parsing.
        if (name == "--check" || name == "--mic-check") {
            // When both checks are given, the later one decides the action.
            line.action = name == "--check" ? CommandLine::Action::Check : CommandLine::Action::MicCheck;
            continue;
        }
        const auto spec = Specs().find(name);
        if (spec == Specs().end())
            return Failed(line, "unknown option " + name);
        // The last argument's index has to stay below argc. For "quorin --voice" argc is 2 and i
        // is 1, so 1 + 1 >= 2 is an error; with a file name argc is 3 and it passes.
        if (i + spec->second.arguments >= argc)
            return Failed(line, name + " needs " + (spec->second.arguments == 1 ? "an argument" : "two arguments"));
        // The next word is taken as it stands, even if it looks like an option: "--voice --quiet"
        // names a file called "--quiet".
        const std::string first = spec->second.arguments >= 1 ? argv[i + 1] : "";
        const std::string second = spec->second.arguments >= 2 ? argv[i + 2] : "";
        if (!spec->second.apply(line.options, first, second))
            return Failed(line, "bad argument for " + name + ": " + first + (second.empty() ? "" : " " + second));
        // Steps over the arguments just used; the loop's own increment steps over the option. A
        // repeated option is applied again, so its last value stays.
        i += spec->second.arguments;
    }
    // Tested after the loop because --headless may come after --realtime.
    if (line.options.realtime && !line.options.headless)
        return Failed(line, "--realtime goes with --headless");
    std::string hoursProblem;
    // The parsed hours are dropped; only the verdict and its reason are wanted. The text stays in
    // the options, from which App::Init hands it to the venue hours.
    if (!line.options.hours.empty() && !OpeningHours().Parse(line.options.hours, &hoursProblem))
        return Failed(line, "bad --hours: " + hoursProblem);
    std::string voiceProblem;
    // Checking the voice file here makes an unusable one a command line error, told before any
    // start-up step. It applies to the check actions too, as they run through the whole loop.
    if (!line.options.voiceFile.empty() && !platform::sound::CheckVoiceFile(line.options.voiceFile, &voiceProblem))
        return Failed(line, voiceProblem);
    return line;
}

std::vector<std::string> OptionNames()
{
    // These names are handled directly in ParseCommandLine and are missing from the table, so
    // another one of that kind has to be added here by hand. The short form -h is not listed.
    std::vector<std::string> names = {"--help", "--version", "--list-devices", "--check", "--mic-check"};
    // The map is ordered by key, so the table's names follow in alphabetical order.
    for (const auto& [name, spec] : Specs())
        names.push_back(name);
    return names;
}

std::string UsageText()
{
    // Limits and defaults are repeated here as plain text. The "at most 8" for --threads, for
    // example, has to follow kMaxThreads when that changes.
    return "usage: quorin [options]\n"
           "\n"
           "Without options: the installation, full screen, with the default microphone and\n"
           "speakers, reading its files from data/ in the current directory. Started from a\n"
           "directory without data/, it reads ~/.config/quorin/, then ~/.local/state/quorin/,\n"
           "then the installed share/quorin/data/, and writes to ~/.local/state/quorin/\n"
           "($XDG_CONFIG_HOME and $XDG_STATE_HOME move the first two).\n"
           "\n"
           "  --windowed             a captioned 640 x 480 window instead of full screen\n"
           "  --headless             no window and no audio devices; simulated clock\n"
           "  --realtime             with --headless: the real clock (for network peers)\n"
           "  --voice FILE           a WAV file stands in for the microphone\n"
           "  --voice-start S        seconds before the voice file starts (default 3)\n"
           "  --voice-repeat S       start the voice file again every S seconds (default 0: once)\n"
           "  --frames N             end after N frames, as a closed window ends\n"
           "  --escape-at N          hold Escape during frame N (frames count from 0)\n"
           "  --dump DIR             write every frame as DIR/frame-NNNNNN.png\n"
           "  --audio-out FILE       write everything played to FILE (WAV)\n"
           "  --threads N            worker threads of the renderer (default: processors, at most 8)\n"
           "  --sheet FILE           write a contact sheet of the run as one PNG\n"
           "  --trace-frame N FILE   write every device call of frame N as text\n"
           "  --verbose              headless: the operator's log on simulated time\n"
           "  --quiet                only errors and warnings in the log\n"
           "  --display N            the monitor to use, 0 first\n"
           "  --microphone NAME      the capture device, by name or a unique part of it\n"
           "  --speakers NAME        the playback device, by name or a unique part of it\n"
           "  --list-devices         print the displays, microphones and speakers, and end\n"
           "  --reconnect            the image link tries again after a refusal, a loss or 5 s\n"
           "                         without a welcome: after 1 s, then 2, 4, ... up to 30 s\n"
           "  --record FILE          write the run as a video with its sound (.mp4, .webm, .mkv)\n"
           "  --record-size WxH      the video's picture size (default 640x480)\n"
           "  --keep-running         go on drawing and listening when another window has the\n"
           "                         focus (without it the piece pauses); full screen takes the\n"
           "                         focus back when no other window holds it\n"
           "  --forget-voices        remove the voice memory file as each cycle ends and at exit\n"
           "  --check                read the settings and assets, try the image server once,\n"
           "                         report what was found; status 0 when all is well, else 1\n"
           "  --mic-check            a live level meter of the microphone against the level a\n"
           "                         voice must pass to start a tree; Ctrl-C ends it\n"
           "  --status [ADDRESS:]PORT\n"
           "                         serve a status page, /status.json, /frame.png and\n"
           "                         /metrics (Prometheus); with only a port on 127.0.0.1\n"
           "                         and ::1, 0.0.0.0:PORT for the whole network\n"
           "  --hours SPEC           opening hours, local time: \"mon-fri 10:00-18:00, sat,sun\n"
           "                         11:00-17:00\" (no days: every day; 20:00-02:00 is the\n"
           "                         evening's). Closed, the picture is black, the monitor\n"
           "                         sleeps and the microphone is off: nothing is heard or kept\n"
           "  --help                 this text\n"
           "  --version              the version\n"
           "\n"
           "Exit status: 0 when the window closed, 1 when start-up failed (the reason is\n"
           "the last line on standard error), 2 for a bad command line, 3 when an output\n"
           "asked for (--dump, --sheet, --audio-out, --trace-frame, --record) could not be\n"
           "written completely.\n";
}

std::string UsageLine()
{
    // Has no line end, unlike UsageText and VersionText, so the caller adds one where it is
    // needed.
    return "usage: quorin [options] (quorin --help lists them)";
}

std::string VersionNumber()
{
    // The one place the number is written: VersionText builds on it, and App::StartStatus passes
    // it to the status server.
    return "0.1.0";
}

std::string VersionText()
{
    return "quorin " + VersionNumber() + "\n";
}
