// The output file of qorvelint-xm: written beside its name and renamed, or written in place
// where the name is a stream.
#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {
bool fail(OutputFile& out, int error)
{
    if (out.error.empty())
        out.error = "cannot write " + out.name + ": " + std::strerror(error);
    return false;
}

// Names that are doors to streams and descriptors, not places to put a file beside.
bool isStreamName(const std::string& name) { return name.rfind("/dev/", 0) == 0 || name.rfind("/proc/", 0) == 0; }

constexpr size_t bufferBytes = size_t(1) << 20;

// A block is a few KB: with the default buffer nearly every one would be a system call of its
// own. Standard output's buffer lives as long as the program; a file's as long as its
// OutputFile (a render writes several at once: the mix and the stems).
void bigBuffer(std::FILE* f)
{
    static std::vector<char> buffer(bufferBytes);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
}

void bigBuffer(OutputFile& out)
{
    out.buffer = std::make_unique<char[]>(bufferBytes);
    std::setvbuf(out.file, out.buffer.get(), _IOFBF, bufferBytes);
}

// Where an in-place regular file stands now, so that a failure can cut it back; -1 for
// anything else (a pipe, a device, a file opened for appending).
long regularFileOffset(std::FILE* f)
{
#ifdef _WIN32
    (void)f;
    return -1;
#else
    struct stat st { };
    const int fd = fileno(f);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (fcntl(fd, F_GETFL) & O_APPEND))
        return -1;
    return static_cast<long>(lseek(fd, 0, SEEK_CUR));
#endif
}
}

bool sameFile(const std::string& path, const std::string& output)
{
#ifndef _WIN32
    if (output == "-") {
        struct stat in {
        }, st{};
        return stat(path.c_str(), &in) == 0 && fstat(1, &st) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino;
    }
#endif
    if (output == "-")
        return false;
    std::error_code ec;
    return fs::equivalent(path, output, ec) && !ec;
}

bool openOutputFile(const std::string& name, OutputFile& out)
{
    out = OutputFile{};
    out.name = name;
    if (name == "-") {
#ifdef _WIN32
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        out.file = stdout;
        out.isStdout = true;
        bigBuffer(stdout);
        out.startOffset = regularFileOffset(stdout);
        return true;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(name, ec);
    if (fs::is_directory(status))
        return fail(out, EISDIR);
    if (isStreamName(name) || (fs::exists(status) && !fs::is_regular_file(status))) {
        out.file = std::fopen(name.c_str(), "wb");
        if (!out.file)
            return fail(out, errno);
        bigBuffer(out);
        out.startOffset = regularFileOffset(out.file);
        return true;
    }
    // A link is followed: the file it names is replaced, the link stays.
    out.finalPath = fs::is_symlink(fs::symlink_status(name, ec)) ? fs::weakly_canonical(name, ec).string() : name;
    if (out.finalPath.empty())
        out.finalPath = name;
    const fs::path target(out.finalPath);
    const std::string directory = target.has_parent_path() ? target.parent_path().string() : ".";
#ifdef _WIN32
    out.tempPath = out.finalPath + ".part";
    out.file = std::fopen(out.tempPath.c_str(), "wb");
    if (!out.file) {
        const int error = errno;
        out.tempPath.clear();
        return fail(out, error);
    }
#else
    std::string pattern = directory + "/." + target.filename().string() + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return fail(out, errno);
    out.tempPath = pattern;
    // mkstemp makes the file private; give it the mode the file it replaces had, or the one a
    // new file gets.
    struct stat old { };
    mode_t mode;
    if (stat(out.finalPath.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    out.file = fdopen(fd, "wb");
    if (!out.file) {
        const int error = errno;
        close(fd);
        std::remove(out.tempPath.c_str());
        out.tempPath.clear();
        return fail(out, error);
    }
#endif
    bigBuffer(out);
    return true;
}

bool writeOutput(OutputFile& out, const void* data, size_t size)
{
    if (!out.error.empty())
        return false;
    errno = 0;
    if (std::fwrite(data, 1, size, out.file) != size)
        return fail(out, errno ? errno : EIO);
    return true;
}

bool rewriteStart(OutputFile& out, const void* data, size_t size)
{
    if (!out.error.empty())
        return false;
    if (std::fflush(out.file) != 0 || std::fseek(out.file, 0, SEEK_SET) != 0)
        return fail(out, errno ? errno : EIO);
    return writeOutput(out, data, size);
}

bool finishOutput(OutputFile& out)
{
    if (out.error.empty() && std::fflush(out.file) != 0)
        fail(out, errno ? errno : EIO);
    if (!out.isStdout) {
        if (std::fclose(out.file) != 0)
            fail(out, errno ? errno : EIO);
        out.file = nullptr;
    }
    if (!out.error.empty()) {
        abandonOutput(out);
        return false;
    }
    if (out.tempPath.empty())
        return true;
#ifdef _WIN32
    std::remove(out.finalPath.c_str());
#endif
    if (std::rename(out.tempPath.c_str(), out.finalPath.c_str()) != 0) {
        fail(out, errno);
        std::remove(out.tempPath.c_str());
        out.tempPath.clear();
        return false;
    }
    out.tempPath.clear();
    return true;
}

void abandonOutput(OutputFile& out)
{
    if (out.file) {
#ifndef _WIN32
        // What the buffer still holds is dropped; only what reached the file is cut back.
        if (out.startOffset >= 0) {
            std::fflush(out.file);
            if (ftruncate(fileno(out.file), out.startOffset) != 0) { }
        }
#endif
        if (!out.isStdout)
            std::fclose(out.file);
        out.file = nullptr;
    }
    if (!out.tempPath.empty()) {
        std::remove(out.tempPath.c_str());
        out.tempPath.clear();
    }
}
