/*
 * Turns the system's file names into paths here, then opens, reads or removes what stands there.
 * MapSystemPath makes the choice: drive-root names go to the private directory, data names of an
 * installed run to the per-user or installed folders, and the rest only have their slashes and
 * letter case adjusted. An empty path means no permitted place was found, and callers turn it into
 * EACCES. Text reads pass through a cookie stream that drops the CR of each CR LF. The shared
 * layout has to be set before names are mapped, because both the installed check and the data
 * prefix depend on it.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/faults.h"

namespace platform {
namespace {

// Uses lstat, so a symbolic link whose target is gone still counts as present and its name is kept
// as written.
bool Exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The one entry of `folder` whose name equals `name` but for letter case;
// empty when there is none or more than one.
std::string CaseInsensitiveEntry(const std::string& folder, const std::string& name)
{
    // ResolveLetterCase passes an empty folder for the first part of a relative path, which means
    // the working directory.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string match;
    int matches = 0;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            match = entry->d_name;
            ++matches;
        }
    }
    closedir(dir);
    // With both "A.wav" and "a.WAV" present, a request for "a.wav" matches two entries and gets
    // neither, so the result never depends on directory order.
    return matches == 1 ? match : std::string();
}

// Empty parts are kept: "/a/b" gives "", "a", "b", and that leading empty part is how
// ResolveLetterCase recognises an absolute path.
std::vector<std::string> SplitComponents(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Resolves each component of a relative or absolute path, taking a
// case-insensitive match where the exact name is missing.
std::string ResolveLetterCase(const std::string& path)
{
    std::vector<std::string> parts = SplitComponents(path);
    std::string resolved;
    // Works left to right, each part looked up in the folder already resolved. With
    // "data/sound/x.wav" on disk, "data/Sound/X.WAV" first becomes "data/sound" and then
    // "data/sound/x.wav". A part without a match stays as written, so the name of a file yet to be
    // created comes through unchanged.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        const std::string folder = resolved;
        std::string candidate = folder.empty() ? part : (folder == "/" ? "/" + part : folder + "/" + part);
        if (i == 0 && part.empty()) {
            resolved = "/";
            continue;
        }
        if (!part.empty() && part != "." && part != ".." && !Exists(candidate)) {
            const std::string entry = CaseInsensitiveEntry(folder, part);
            if (!entry.empty())
                candidate = folder.empty() ? entry : (folder == "/" ? "/" + entry : folder + "/" + entry);
        }
        resolved = candidate;
    }
    return resolved;
}

std::string WithSlashes(const char* name)
{
    std::string path(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// The lstat makes a symbolic link fail the directory test even if it leads to a private folder.
// Any permission bit for group or others also fails it: 0700 passes, 0750 does not.
bool IsPrivateFolder(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 0077) == 0;
}

// The rest of a drive-root name, as one plain file name: no folders, no
// parent references, so it cannot leave the private directory.
std::string DriveRootLeaf(const char* systemName)
{
    // Skips the letter, colon and slash, so the caller must have checked IsDriveRootName first.
    // The letter is dropped: "c:\memory0.wav" and "d:\memory0.wav" are the same file, while
    // "c:\a\b.wav" is refused for its inner slash.
    std::string rest = WithSlashes(systemName + 3);
    if (rest.empty() || rest.find('/') != std::string::npos || rest == "." || rest == "..")
        return {};
    return rest;
}

// Gives the open() equivalent of an fopen mode, needed because fopen has no standard way to ask
// for O_NOFOLLOW. Only the first letter and a '+' matter; -1 marks a mode that starts with
// anything else.
int OpenFlags(const char* mode)
{
    const bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        return plus ? O_RDWR : O_RDONLY;
    case 'w':
        return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
        return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
        return -1;
    }
}

// Drive-root names live in the private directory and are never opened
// through a symbolic link, so nobody else can point them elsewhere.
std::FILE* OpenPrivate(const char* systemName, const char* mode)
{
    const std::string leaf = DriveRootLeaf(systemName);
    const std::string folder = PrivateDirectory();
    const int flags = OpenFlags(mode);
    if (leaf.empty() || folder.empty() || flags < 0) {
        errno = EACCES;
        return nullptr;
    }
    const std::string path = folder + "/" + leaf;
    // Truncation has to happen here through O_TRUNC, since fdopen does not truncate for "w". New
    // files are readable and writable by the user alone.
    const int fd = open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, mode);
    if (!file)
        close(fd);
    return file;
}

// Text mode: each CR LF is served as LF, as the platform's text streams read
// it, as the file is read, and no more than `left` bytes of it.
struct TextStream {
    // Must differ from EOF and from every byte value 0 to 255, because the held field can contain
    // any of those.
    static constexpr int kNothingHeld = -2;

    std::FILE* raw;
    // Counts bytes of the raw file, before CR LF is shortened: with a limit of 3, "a\r\nb" yields
    // "a\n".
    std::size_t left;
    int held = kNothingHeld; // a byte read after a CR that was not LF, or EOF
};

int NextRaw(TextStream& stream)
{
    // A held byte was already taken off the allowance when it was first read, so it is handed back
    // without counting it again.
    if (stream.held != TextStream::kNothingHeld) {
        const int c = stream.held;
        stream.held = TextStream::kNothingHeld;
        return c;
    }
    if (stream.left == 0)
        return EOF;
    const int c = std::fgetc(stream.raw);
    if (c != EOF)
        --stream.left;
    return c;
}

// Read callback of the cookie stream. The look-ahead lives in the stream, not in this call, so a
// CR LF pair split between two buffer fills is still joined. "\r\r\n" comes out as "\r\n": the
// first CR is delivered alone, and the held second one then pairs with the LF.
ssize_t ReadText(void* cookie, char* buffer, size_t size)
{
    auto* stream = static_cast<TextStream*>(cookie);
    size_t count = 0;
    while (count < size) {
        int c = NextRaw(*stream);
        if (c == EOF)
            break;
        if (c == '\r') {
            const int next = NextRaw(*stream);
            if (next == '\n')
                c = '\n';
            else
                stream->held = next;
        }
        buffer[count++] = static_cast<char>(c);
    }
    return static_cast<ssize_t>(count);
}

int CloseText(void* cookie)
{
    auto* stream = static_cast<TextStream*>(cookie);
    const int closed = std::fclose(stream->raw);
    delete stream;
    return closed;
}

// Takes ownership of the raw file in every outcome: it is closed here when the cookie stream
// cannot be made, otherwise by CloseText. The result is read-only and cannot seek, as no write or
// seek callback is given.
std::FILE* OpenText(std::FILE* raw, std::size_t limit)
{
    auto stream = std::make_unique<TextStream>(TextStream{raw, limit});
    cookie_io_functions_t functions{};
    functions.read = ReadText;
    functions.close = CloseText;
    std::FILE* file = fopencookie(stream.get(), "r", functions);
    if (!file) {
        std::fclose(raw);
        return nullptr;
    }
    // From here CloseText deletes the object when the caller closes the file; keeping it in the
    // unique_ptr would free it while still in use.
    stream.release();
    return file;
}

// Asks a general switch and one for this very name, spelled as the caller gave it, before mapping.
// The errno is EACCES whatever code was armed.
bool OpenRefused(const char* systemName)
{
    if (!faults::Active("files.Open") && !faults::Active(std::string("files.Open:") + systemName))
        return false;
    errno = EACCES;
    return true;
}

// Opened without waiting, so that a FIFO without a writer cannot hold the
// caller up, and checked on the open descriptor, so that nothing can be
// swapped in between the check and the reading.
std::FILE* OpenIfRegular(const std::string& path, int extraFlags, bool* irregular, off_t* size)
{
    *irregular = false;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *irregular = true;
        close(fd);
        // Set after close, so that a failing close cannot replace it.
        errno = EINVAL;
        return nullptr;
    }
    *size = info.st_size;
    std::FILE* file = nullptr;
    // Non-blocking mode was only wanted for the open itself; it is cleared before the descriptor
    // becomes an ordinary stream.
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return file;
}

// The installed layout. A working directory without "data/" is a user's,
// not a checkout's: the system's "data\X" names then read the user's
// settings, then what the program wrote (and the user's own assets), then
// the installed assets, and write only under the per-user state folder.
struct FileLayout {
    std::string program;
    // Kept without a trailing slash, because StartsWithFolder expects the slash right after it.
    std::string dataFolder;
};

FileLayout& Layout()
{
    static FileLayout layout;
    return layout;
}

bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Evaluated anew at each call against the working directory, so changing directory, or creating
// the data folder, switches the layout for later names.
bool RunsInstalled()
{
    return !IsDirectory(Layout().dataFolder);
}

bool StartsWithFolder(const std::string& path, const std::string& folder)
{
    // The size test demands at least one character after the slash, so "data/" alone has no leaf,
    // and it also keeps the index below in range. "DATA/x" matches; "database/x" fails on the
    // slash.
    return path.size() > folder.size() + 1 && strncasecmp(path.c_str(), folder.c_str(), folder.size()) == 0 &&
           path[folder.size()] == '/';
}

// "X" of "data/X"; empty for any other name.
std::string DataLeaf(const std::string& path)
{
    const std::string& data = Layout().dataFolder;
    return StartsWithFolder(path, data) ? path.substr(data.size() + 1) : std::string();
}

// A relative value of the variable is ignored and HOME is used instead. For program P,
// XDG_STATE_HOME=/s gives "/s/P"; unset, with HOME=/home/u, it gives "/home/u/.local/state/P".
std::string HomeFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return std::string(value) + "/" + Layout().program;
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/" + fallback + "/" + Layout().program : std::string();
}

// Beside the program: ".../bin/PROGRAM" reads ".../share/PROGRAM/data", so a
// package and an install under any prefix both find their assets.
std::string InstalledFolder()
{
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return {};
    // readlink adds no terminating null, so the length it returned bounds the string.
    std::string path(exe, static_cast<std::size_t>(length));
    // Strips the program's name and then its folder: "/opt/bin/P" becomes "/opt/bin", then "/opt".
    for (int up = 0; up < 2; ++up) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return {};
        path.resize(slash);
    }
    return path + "/share/" + Layout().program + "/" + Layout().dataFolder;
}

// The first of the three folders that holds the name, else the installed
// one, so that a missing asset is reported under its installed name.
std::string InstalledReadPath(const std::string& leaf)
{
    const std::string installed = InstalledFolder() + "/" + leaf;
    for (const std::string& folder : {ConfigFolder(), StateFolder()}) {
        if (folder.empty())
            continue;
        // Letter case is resolved per folder, so a differently cased file in the settings folder
        // wins over an exact match in the state folder.
        const std::string candidate = ResolveLetterCase(folder + "/" + leaf);
        if (Exists(candidate))
            return candidate;
    }
    return ResolveLetterCase(installed);
}

// Made with its missing parents, each private to the user.
bool MakeFolders(const std::string& folder)
{
    // The search starts at 1 to step over the root slash; "/h/u/P" makes "/h", "/h/u" and finally
    // the whole path, when no slash is left.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        // EEXIST is also what mkdir reports for a plain file of that name, hence the check that a
        // folder really stands there.
        if (slash == std::string::npos)
            return IsDirectory(folder);
    }
}

std::string InstalledWritePath(const std::string& leaf)
{
    const std::string folder = StateFolder();
    if (folder.empty() || !MakeFolders(folder))
        return {};
    return ResolveLetterCase(folder + "/" + leaf);
}

// "r+" counts as writing, so an installed run opens the state folder's file for it and not the
// installed asset.
bool IsWriteMode(const char* mode)
{
    return mode[0] != 'r' || std::strchr(mode, '+') != nullptr;
}

std::FILE* OpenMapped(const std::string& path, const std::string& mode)
{
    if (path.empty()) {
        errno = EACCES;
        return nullptr;
    }
    return std::fopen(path.c_str(), mode.c_str());
}

// Modes with '+' are left out because the text stream can only read.
bool IsReadText(const char* mode)
{
    return mode[0] == 'r' && std::strchr(mode, 't') != nullptr && std::strchr(mode, '+') == nullptr;
}

// Drops the 't', which is not a standard fopen mode letter: "rt" becomes "r". The conversion it
// asks for is added by OpenText.
std::string BinaryMode(const char* mode)
{
    std::string result;
    for (const char* c = mode; *c; ++c)
        if (*c != 't')
            result += *c;
    return result;
}

} // namespace

bool IsDriveRootName(const char* systemName)
{
    return systemName && std::isalpha(static_cast<unsigned char>(systemName[0])) && systemName[1] == ':' &&
           (systemName[2] == '\\' || systemName[2] == '/');
}

bool RemoveFile(const char* systemName)
{
    // Mapping for writing confines an installed run's data names to the state folder, so the
    // installed asset stays. unlink removes a symbolic link itself, not what it points to.
    const std::string path = systemName ? MapSystemPath(systemName, true) : std::string();
    if (path.empty()) {
        errno = EACCES;
        return false;
    }
    return unlink(path.c_str()) == 0;
}

std::string PrivateDirectory()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && IsPrivateFolder(runtime))
        return runtime;
    const std::string folder = "/tmp/quorin-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // An existing folder was accepted above, but /tmp is shared and another user may have made it
    // first, so owner and permissions decide.
    return IsPrivateFolder(folder) ? folder : std::string();
}

void SetFileLayout(const std::string& program, const std::string& dataFolder)
{
    Layout() = FileLayout{program, dataFolder};
}

std::string ConfigFolder()
{
    return HomeFolder("XDG_CONFIG_HOME", ".config");
}

std::string StateFolder()
{
    return HomeFolder("XDG_STATE_HOME", ".local/state");
}

std::vector<std::string> ReadFolders()
{
    if (!RunsInstalled())
        return {"data"};
    // Must keep the search order of InstalledReadPath, since DescribeReadPath presents this list
    // as the folders searched.
    std::vector<std::string> folders;
    for (const std::string& folder : {ConfigFolder(), StateFolder(), InstalledFolder()})
        if (!folder.empty())
            folders.push_back(folder);
    return folders;
}

std::string DescribeReadPath(const char* systemName)
{
    const std::string path = MapSystemPath(systemName);
    struct stat info {};
    // stat follows links, so a link without a target is described as missing, although Exists
    // would accept it.
    if (!path.empty() && stat(path.c_str(), &info) == 0)
        return path;
    const std::string leaf = DataLeaf(WithSlashes(systemName));
    if (!RunsInstalled() || leaf.empty())
        return (path.empty() ? WithSlashes(systemName) : path) + " (missing)";
    std::string searched;
    const std::vector<std::string> folders = ReadFolders();
    // Joins the names as prose: three folders read "A, B and C", two read "A and B".
    for (std::size_t i = 0; i < folders.size(); ++i)
        searched += (i == 0 ? "" : i + 1 == folders.size() ? " and " : ", ") + folders[i];
    return leaf + " (in none of " + searched + ")";
}

// With forWriting set in an installed run, this also creates the state folder and its parents, so
// it is more than a lookup. Drive-root names skip the letter-case search and must match exactly.
std::string MapSystemPath(const char* systemName, bool forWriting)
{
    if (IsDriveRootName(systemName)) {
        const std::string leaf = DriveRootLeaf(systemName);
        const std::string folder = PrivateDirectory();
        return leaf.empty() || folder.empty() ? std::string() : folder + "/" + leaf;
    }
    const std::string path = WithSlashes(systemName);
    if (RunsInstalled()) {
        const std::string leaf = DataLeaf(path);
        if (!leaf.empty())
            return forWriting ? InstalledWritePath(leaf) : InstalledReadPath(leaf);
    }
    return ResolveLetterCase(path);
}

std::FILE* OpenFile(const char* systemName, const char* mode)
{
    if (!systemName || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    if (OpenRefused(systemName))
        return nullptr;
    const std::string binaryMode = BinaryMode(mode);
    std::FILE* file = IsDriveRootName(systemName) ? OpenPrivate(systemName, binaryMode.c_str())
                                                  : OpenMapped(MapSystemPath(systemName, IsWriteMode(mode)), binaryMode);
    if (file && IsReadText(mode))
        return OpenText(file, SIZE_MAX);
    return file;
}

std::FILE* OpenRegularText(const char* systemName, std::size_t limit, FileCheck* check)
{
    *check = FileCheck{};
    if (!systemName) {
        errno = EINVAL;
        return nullptr;
    }
    // Filled in before anything can fail, so the caller can name the path in its message.
    check->path = MapSystemPath(systemName);
    if (OpenRefused(systemName))
        return nullptr;
    off_t size = 0;
    std::FILE* file = OpenIfRegular(check->path, IsDriveRootName(systemName) ? O_NOFOLLOW : 0, &check->irregular, &size);
    if (!file)
        return nullptr;
    // Compares raw sizes: a file of exactly the limit is not cut.
    check->cut = static_cast<std::uintmax_t>(size) > limit;
    return OpenText(file, limit);
}

std::FILE* OpenRegularPath(const std::string& path, std::string* problem)
{
    bool irregular = false;
    off_t size = 0;
    std::FILE* file = OpenIfRegular(path, 0, &irregular, &size);
    if (!file && problem)
        *problem = irregular ? "not a regular file" : std::strerror(errno);
    return file;
}

namespace {

// Closes the descriptor on every way out of ReadOpenedFile. It must not be copied, as each copy
// would close the same descriptor.
struct OpenDescriptor {
    int fd;
    ~OpenDescriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

// Returns false so that callers can fail in one statement. The error is passed by value and stored
// last, so building the text cannot disturb it.
bool Refused(std::string* problem, const std::string& text, int error)
{
    *problem = text;
    errno = error;
    return false;
}

// Reads up to `size` bytes; fewer only at the end of the file.
bool ReadUpTo(int fd, std::uint8_t* into, std::size_t size, std::size_t* got, std::string* problem)
{
    *got = 0;
    while (*got < size) {
        const ssize_t n = read(fd, into + *got, size - *got);
        // A signal arriving before any data was read is no failure; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Refused(problem, std::strerror(errno), errno);
        if (n == 0)
            break;
        *got += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadOpenedFile(const std::string& path, int extraFlags, std::size_t limit, std::vector<std::uint8_t>* bytes,
                    std::string* problem)
{
    // O_NOCTTY keeps a terminal opened by mistake from becoming the controlling one. O_NONBLOCK
    // can stay on, since only regular files get as far as being read.
    const OpenDescriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags)};
    const int fd = file.fd;
    if (fd < 0)
        return Refused(problem, std::strerror(errno), errno);
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return Refused(problem, std::strerror(errno), errno);
    if (!S_ISREG(info.st_mode))
        return Refused(problem, "not a regular file", EINVAL);
    if (static_cast<std::uintmax_t>(info.st_size) > limit)
        return Refused(problem, "file larger than " + std::to_string(limit / (1024 * 1024)) + " MB", EFBIG);
    // One byte more than the size tells a file that grew since.
    bytes->resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t got = 0;
    if (!ReadUpTo(fd, bytes->data(), bytes->size(), &got, problem))
        return false;
    // For a file of 10 bytes the buffer holds 11: 10 read is right, 11 means it grew, fewer means
    // it shrank. The vector is trimmed to the contents only on success, so after a failure it must
    // not be used.
    if (got != static_cast<std::size_t>(info.st_size))
        return Refused(problem, "the file changed while it was read", EAGAIN);
    bytes->resize(got);
    return true;
}

} // namespace

bool ReadRegularFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>* bytes,
                     std::string* problem)
{
    return ReadOpenedFile(path, 0, limit, bytes, problem);
}

bool ReadSystemFile(const char* systemName, std::size_t limit, std::vector<std::uint8_t>* bytes,
                    std::string* problem)
{
    if (OpenRefused(systemName))
        return Refused(problem, std::strerror(EACCES), EACCES);
    const std::string path = MapSystemPath(systemName);
    if (path.empty())
        return Refused(problem, std::strerror(EACCES), EACCES);
    // O_NOFOLLOW gives drive-root names the same rule as OpenPrivate; other names may lead through
    // links.
    return ReadOpenedFile(path, IsDriveRootName(systemName) ? O_NOFOLLOW : 0, limit, bytes, problem);
}

} // namespace platform
