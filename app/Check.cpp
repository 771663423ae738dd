/*
 * Reports what a run would find in its folders, settings and assets, then makes one attempt at the
 * image server and returns 0 or 1. RunCheck drives a single Checker, whose steps share their
 * state: Settings fills the peer address and sets the flag without which Server does nothing, so
 * it has to run first. Findings go through Say, which only prints, or Problem, which prints and
 * counts, and Finish turns that count into the result. The server step is the one that starts the
 * platform runtime and changes the process-wide options.
 */
#include "app/Check.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Configuration.h"
#include "common/Window.h"
#include "network/PeerLink.h"
#include "platform/d3dx/MeshXFile.h"
#include "platform/files.h"
#include "platform/image/Image.h"
#include "platform/multimedia.h"
#include "platform/runtime.h"
#include "platform/startup.h"

namespace {

constexpr DWORD kServerWaitMs = 5000;

struct Asset {
    const char* name; // the system's name
    const char* what;
    bool required; // start-up fails without it
};

// Each name has to begin with the five characters of "data\", which Leaf cuts off, and
// DescribeContent has to know its kind: "logo.x" is read as a model, anything else as a PNG or BMP
// picture.
const Asset kAssets[] = {
    {"data\\title.png", "the title image", true},
    {"data\\CopyRight.png", "the credit image", true},
    {"data\\light1.bmp", "a light", true},
    {"data\\light2.bmp", "a light", true},
    {"data\\spheremap.bmp", "the tree's material", true},
    {"data\\logo.x", "the logo model", true},
    {"data\\logo.bmp", "the logo's picture", false},
    {"data\\ground.bmp", "the ground", false},
};

std::string Leaf(const char* systemName)
{
    // The doubled backslash is one character in memory, so the prefix is five long and
    // "data\\logo.x" becomes "logo.x". A name shorter than five characters would make substr
    // throw.
    return std::string(systemName).substr(5);
}

// Appends to `bytes` without clearing it, so the caller passes an empty vector. False means that
// the file could not be opened or that a read failed midway, in which case `bytes` holds the part
// read before.
bool ReadAll(const char* systemName, std::vector<std::uint8_t>* bytes)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::OpenFile(systemName, "rb"), &std::fclose);
    if (!file)
        return false;
    std::uint8_t chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;)
        bytes->insert(bytes->end(), chunk, chunk + got);
    // fread returns 0 at the end of the file and on an error alike; only ferror tells a whole file
    // from a truncated read.
    return std::ferror(file.get()) == 0;
}

// What the file holds, as its loader would take it; empty `problem` when it
// is usable.
std::string DescribeContent(const char* systemName, const std::vector<std::uint8_t>& bytes, std::string* problem)
{
    if (Leaf(systemName) == "logo.x") {
        platform::xfile::Model model;
        std::string error;
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // The size is tested first, so an oversized file is never parsed and leaves `error` empty,
        // which selects the message below.
        if (bytes.size() > platform::xfile::kMaxFileBytes || !platform::xfile::Parse(text, model, error)) {
            *problem = error.empty() ? "too large for a model" : error;
            return {};
        }
        return std::to_string(model.vertices.size()) + " vertices, " + std::to_string(model.indices.size() / 3) +
               " triangles";
    }
    using platform::image::FileFormat;
    // The format comes from the content, not from the extension, so a PNG stored under a .bmp name
    // is accepted and reported as PNG.
    const FileFormat format = platform::image::DetectFormat(bytes.data(), bytes.size());
    if (format != FileFormat::Bmp && format != FileFormat::Png) {
        *problem = "not a PNG or BMP file";
        return {};
    }
    platform::image::Image image;
    platform::image::Notes notes;
    if (!platform::image::DecodeImage(bytes.data(), bytes.size(), &image, nullptr, &notes)) {
        *problem = notes.error;
        return {};
    }
    return std::to_string(image.width) + " x " + std::to_string(image.height) +
           (format == FileFormat::Png ? " PNG" : " BMP");
}

class Checker {
public:
    explicit Checker(std::FILE* output) : out(output) {}

    void Folders();
    void Settings();
    void Assets();
    void Server();
    int Finish();

private:
    // Flushed line by line, so that it keeps its place among the log's lines
    // on a terminal.
    void Say(const std::string& line)
    {
        std::fprintf(out, "%s\n", line.c_str());
        std::fflush(out);
    }
    void Problem(const std::string& line)
    {
        ++problems;
        Say("problem: " + line);
    }

    std::FILE* out;
    int problems = 0;
    bool haveSettings = false;
    // Starts with the defaults, which ReadPeerConfiguration then works on; Server uses the result
    // only when haveSettings is set.
    PeerConfiguration peer = DefaultPeerConfiguration();
};

void Checker::Folders()
{
    const std::vector<std::string> read = platform::ReadFolders();
    // When "data" is the sole folder read, it is also the one written to; otherwise writing goes
    // to the state folder.
    const bool checkout = read.size() == 1 && read[0] == "data";
    std::string folders;
    for (const std::string& folder : read)
        folders += (folders.empty() ? "" : ", ") + folder;
    char here[4096];
    if (checkout && getcwd(here, sizeof here))
        folders += std::string(" (in ") + here + ", which has a data folder: no other folder is read)";
    Say("files are read from: " + folders);
    const std::string written = checkout ? "data" : platform::StateFolder();
    // The order of these tests matters: an empty path has no folder to look at, and a folder that
    // does not exist yet would also fail the write test, although it is no problem.
    if (written.empty())
        Say("the voice memory is written to " + platform::PrivateDirectory() +
            " (neither $XDG_STATE_HOME nor $HOME is set)");
    else if (access(written.c_str(), F_OK) != 0)
        Say("the voice memory is written to " + written + " (made at the first start)");
    else if (access(written.c_str(), W_OK) != 0)
        Problem("the voice memory cannot be written: " + written + " is not writable");
    else
        Say("the voice memory is written to " + written);
}

void Checker::Settings()
{
    std::FILE* file = platform::OpenFile("data\\theStrings.ini", "rt");
    if (!file) {
        // No settings file is a normal way to run, so this is not counted, and haveSettings stays
        // false.
        Say("settings: " + platform::DescribeReadPath("data\\theStrings.ini") +
            "; the piece runs without an image server");
        return;
    }
    const std::string path = platform::MapSystemPath("data\\theStrings.ini");
    std::vector<ConfigurationNote> notes;
    ReadPeerConfiguration(file, peer, &notes);
    std::fclose(file);
    haveSettings = true;
    Say("settings: " + path);
    for (const ConfigurationNote& note : notes) {
        if (note.warning)
            Problem(DescribeNote(path, note));
        else
            Say(DescribeNote(path, note));
    }
    Say("image server: " + std::string(peer.address) + " port " + std::to_string(peer.port));
}

void Checker::Assets()
{
    for (const Asset& asset : kAssets) {
        const std::string name = Leaf(asset.name);
        const std::string where = platform::DescribeReadPath(asset.name);
        std::vector<std::uint8_t> bytes;
        if (!ReadAll(asset.name, &bytes)) {
            // An optional asset counts as a problem only when it can be read but its content is
            // unusable; being unreadable is merely told.
            if (asset.required)
                Problem(name + " (" + asset.what + "): cannot read " + where);
            else
                Say(name + " (" + asset.what + "): " + where + "; the piece starts without it");
            continue;
        }
        std::string problem;
        const std::string content = DescribeContent(asset.name, bytes, &problem);
        if (!problem.empty())
            Problem(name + " (" + asset.what + "): " + where + ": " + problem);
        else
            Say(name + " (" + asset.what + "): " + where + ", " + content);
    }
}

// A window of its own for the link's socket messages, pumped until the link
// registers, goes down or has waited long enough.
class ServerProbe : public Window {
public:
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        link.OnMessage(window, message, wParam, lParam);
        return Window::WindowProc(window, message, wParam, lParam);
    }
    void Tick() override
    {
        // Unsigned subtraction keeps the wait right when the millisecond counter wraps: from
        // 0xFFFFFF00 to 0x00000100 is 512 ms. `done` keeps later ticks from posting a second quit
        // message.
        if (!done && (link.myId >= 0 || link.IsDown() || timeGetTime() - started > kServerWaitMs)) {
            done = true;
            PostQuitMessage(0);
        }
    }

    PeerLink link;
    DWORD started = 0;
    bool done = false;
};

void Checker::Server()
{
    if (!haveSettings)
        return;
    // Both options must be set before the runtime starts. Headless alone runs on a simulated
    // clock, by which the wait for a real server could not be measured.
    platform::Options().headless = true;
    platform::Options().realtime = true;
    if (!platform::StartRuntime()) {
        Problem("cannot start the socket layer: " + platform::LastFailure());
        return;
    }
    const std::string server = std::string(peer.address) + ":" + std::to_string(peer.port);
    {
        // The inner block destroys the probe, and with it the link and its window, before
        // StopRuntime ends the layer they work on.
        ServerProbe probe;
        probe.started = timeGetTime();
        // Create has to come first, because the link is started with the window handle it makes;
        // if it fails, the link is not started.
        if (!probe.Create(nullptr, SW_SHOW, "QuorinCheck", "quorin --check", 0, 1, 1) ||
            !probe.link.Start(probe.hwnd, kRoleClient, peer.address, peer.port)) {
            Problem("cannot try the image server " + server);
        } else {
            probe.Run();
            // Registration is asked first, so a link that got its slot and then went down still
            // counts as reached. Neither registered nor down leaves the timeout.
            if (probe.link.myId >= 0)
                Say("image server " + server + ": registered as slot " + std::to_string(probe.link.myId));
            else if (probe.link.IsDown())
                Problem("image server " + server + ": not reached (the log line before says why)");
            else
                Problem("image server " + server + ": no welcome within " + std::to_string(kServerWaitMs / 1000) +
                        " s");
        }
    }
    platform::StopRuntime();
}

int Checker::Finish()
{
    Say(problems == 0 ? "all is well" : std::to_string(problems) + (problems == 1 ? " problem" : " problems"));
    return problems == 0 ? 0 : 1;
}

} // namespace

int RunCheck(std::FILE* out)
{
    Checker checker(out);
    checker.Folders();
    checker.Settings();
    checker.Assets();
    checker.Server();
    return checker.Finish();
}
