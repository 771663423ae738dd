#include "tests/support/XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/GoldenImage.h"

namespace screentest {
namespace {

// Reads what the server writes on `fd` up to a newline, waiting at most 20 s.
std::string ReadLine(int fd)
{
    std::string line;
    for (int waited = 0; waited < 200;) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            ++waited;
            continue;
        }
        char c;
        if (read(fd, &c, 1) != 1 || c == '\n')
            break;
        line += c;
    }
    return line;
}

} // namespace

bool XServer::Start(int width, int height, const std::vector<std::string>& extra, std::string* error)
{
    Stop();
    int numbers[2];
    if (pipe(numbers) != 0) {
        *error = "cannot make a pipe for Xvfb";
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // Made before the fork: the child of a process with threads may not allocate.
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(numbers[1], 3);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(numbers[1]);
    const std::string number = pid_ > 0 ? ReadLine(numbers[0]) : "";
    close(numbers[0]);
    if (number.empty()) {
        *error = "Xvfb did not start (is it installed?)";
        Stop();
        return false;
    }
    display_ = ":" + number;
    const char* old = std::getenv("DISPLAY");
    hadDisplay_ = old != nullptr;
    oldDisplay_ = old ? old : "";
    setenv("DISPLAY", display_.c_str(), 1);
    return true;
}

void XServer::Stop()
{
    if (pid_ <= 0)
        return;
    // A server that does not end on SIGTERM within 5 s is killed: a test
    // never waits on it for good.
    kill(pid_, SIGTERM);
    bool ended = false;
    for (int i = 0; i < 50 && !ended; ++i) {
        ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
        if (!ended)
            usleep(100000);
    }
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    if (hadDisplay_)
        setenv("DISPLAY", oldDisplay_.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

bool XServer::Capture(scaletest::Picture& screen, std::string* error) const
{
    char path[] = "/tmp/quorin-screen-XXXXXX.png";
    const int fd = mkstemps(path, 4);
    if (fd < 0) {
        *error = "cannot make a file for the screenshot";
        return false;
    }
    close(fd);
    // PNG24 keeps plain RGB: a picture of few colours would get a palette.
    const std::string command = "import -display " + display_ + " -window root PNG24:" + path + " 2>&1";
    const int status = std::system(command.c_str());
    rendertest::Image image;
    const bool read = status == 0 && rendertest::ReadPng(path, image);
    unlink(path);
    if (!read) {
        *error = "ImageMagick's import could not take the screenshot";
        return false;
    }
    screen = {image.width, image.height, std::move(image.pixels)};
    return true;
}

} // namespace screentest
