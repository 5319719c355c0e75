#include "platform/os/SingleInstance.h"

#include "platform/os/Folders.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace NX2::os {

namespace {

// The lock of the saved-data folder; it holds the path of its holder's socket.
const char* const kDataLockName = "instance.lock";

// File names from the id's bytes in hexadecimal: an id may hold any character.
std::string fileStem(const std::string& id)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : id) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out.empty() ? std::string("default") : out.substr(0, 80);
}

// A folder only this user can use, or false.
bool isPrivateFolder(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

bool fillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

// Moves size bytes through fd; false when the peer goes away or stays silent for 2 s.
bool transferAll(int fd, char* buffer, size_t size, bool reading)
{
    size_t done = 0;
    while (done < size) {
        pollfd p{fd, static_cast<short>(reading ? POLLIN : POLLOUT), 0};
        if (::poll(&p, 1, 2000) <= 0)
            return false;
        const ssize_t n = reading ? ::read(fd, buffer + done, size - done)
                                  : ::send(fd, buffer + done, size - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, char* out, size_t size)
{
    return transferAll(fd, out, size, true);
}

bool writeAll(int fd, const char* data, size_t size)
{
    return transferAll(fd, const_cast<char*>(data), size, false);
}

// An open file at path under an exclusive lock, or -1; busy when another holder has the lock.
int lockFile(const std::string& path, bool& busy)
{
    busy = false;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    busy = errno == EWOULDBLOCK;
    ::close(fd);
    return -1;
}

// A socket of this user's: the only kind of address a later copy hands its command line to.
bool isOwnSocket(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

void handOver(const std::string& path, const std::string& commandLine)
{
    sockaddr_un address;
    if (commandLine.size() > SingleInstance::kMaxMessageBytes || !fillAddress(path, address))
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const uint32_t size = static_cast<uint32_t>(commandLine.size());
        const unsigned char prefix[4] = {static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
                                         static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 24)};
        if (writeAll(fd, reinterpret_cast<const char*>(prefix), 4))
            writeAll(fd, commandLine.data(), commandLine.size());
    }
    ::close(fd);
}

} // namespace

struct SingleInstance::Impl {
    int lockFd = -1;
    int dataLockFd = -1;
    int listenFd = -1;
    int wakeFds[2] = {-1, -1};
    std::string socketPath;
    Receiver receiver;
    std::thread listener;

    ~Impl()
    {
        if (listener.joinable()) {
            const char stop = 1;
            (void)!::write(wakeFds[1], &stop, 1);
            listener.join();
        }
        if (listenFd >= 0) {
            ::close(listenFd);
            ::unlink(socketPath.c_str());
        }
        for (int fd : wakeFds)
            if (fd >= 0)
                ::close(fd);
        if (lockFd >= 0)
            ::close(lockFd); // releases the lock
        if (dataLockFd >= 0)
            ::close(dataLockFd);
    }

    void serve()
    {
        for (;;) {
            pollfd p[2] = {{listenFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (p[1].revents)
                return;
            if (p[0].revents & POLLIN)
                accept();
        }
    }

    void accept()
    {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        // Only copies run by this same user may talk to us; what they send is plain text.
        ucred peer{};
        socklen_t length = sizeof peer;
        unsigned char prefix[4];
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid() &&
            readAll(fd, reinterpret_cast<char*>(prefix), 4)) {
            const uint32_t size = prefix[0] | (prefix[1] << 8) | (prefix[2] << 16) | (uint32_t(prefix[3]) << 24);
            std::string text(size, '\0');
            if (size <= kMaxMessageBytes && readAll(fd, text.data(), size) && receiver)
                receiver(text);
        }
        ::close(fd);
    }
};

SingleInstance::SingleInstance(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

SingleInstance::~SingleInstance() = default;

std::string SingleInstance::folder()
{
    const std::string runtime = userRuntimeFolder();
    std::string base = runtime.empty() ? "/tmp/quillmark-" + std::to_string(::getuid()) : runtime + "/quillmark";
    ::mkdir(base.c_str(), 0700);
    return isPrivateFolder(base) ? base : std::string();
}

std::string SingleInstance::socketPath(const std::string& id)
{
    const std::string dir = folder();
    return dir.empty() ? dir : dir + "/" + fileStem(id) + ".sock";
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& id, const std::string& commandLine,
                                                      Receiver receiver, bool& otherRunning,
                                                      const std::string& dataFolder)
{
    otherRunning = false;
    auto impl = std::make_unique<Impl>();
    const std::string dir = folder();
    bool busy = false;
    if (!dir.empty()) {
        impl->socketPath = dir + "/" + fileStem(id) + ".sock";
        impl->lockFd = lockFile(dir + "/" + fileStem(id) + ".lock", busy);
        if (busy) {
            otherRunning = true;
            handOver(impl->socketPath, commandLine);
            return nullptr;
        }
    }
    // A copy started with other runtime folders (another session, a shell without them) does not
    // see the lock above; it meets the first copy here, on the saved data both would write.
    const std::string dataLockPath = dataFolder.empty() ? dataFolder : dataFolder + "/" + kDataLockName;
    if (!dataLockPath.empty()) {
        impl->dataLockFd = lockFile(dataLockPath, busy);
        if (busy) {
            otherRunning = true;
            std::string firstSocket;
            if (readWholeFile(dataLockPath, firstSocket) && isOwnSocket(firstSocket))
                handOver(firstSocket, commandLine);
            return nullptr;
        }
    }
    if (impl->lockFd < 0 && impl->dataLockFd < 0)
        return nullptr;
    if (impl->lockFd >= 0) {
        // We hold the lock: a socket file still there belongs to a copy that died.
        ::unlink(impl->socketPath.c_str());
        sockaddr_un address;
        impl->receiver = std::move(receiver);
        impl->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (impl->listenFd >= 0 && fillAddress(impl->socketPath, address) &&
            ::bind(impl->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(impl->listenFd, 4) == 0 && ::pipe2(impl->wakeFds, O_CLOEXEC) == 0) {
            Impl* raw = impl.get();
            impl->listener = std::thread([raw] { raw->serve(); });
        } else if (impl->listenFd >= 0) {
            // Still the first copy (the lock says so), only deaf to later ones.
            ::close(impl->listenFd);
            impl->listenFd = -1;
        }
    }
    if (impl->dataLockFd >= 0) {
        // Where a later copy that only meets us here hands its command line (without it, it
        // only ends).
        const std::string socket = impl->listenFd >= 0 ? impl->socketPath : std::string();
        (void)!::ftruncate(impl->dataLockFd, 0);
        (void)!::pwrite(impl->dataLockFd, socket.data(), socket.size(), 0);
    }
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(impl)));
}

std::string processCommandLine()
{
    std::string bytes;
    if (!readWholeFile("/proc/self/cmdline", bytes))
        return {};
    std::string out;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string arg = bytes.substr(start, end - start);
        if (!out.empty())
            out += ' ';
        if (arg.empty() || arg.find_first_of(" \t\"") != std::string::npos) {
            out += '"';
            for (char c : arg) {
                if (c == '"')
                    out += '\\';
                out += c;
            }
            out += '"';
        } else {
            out += arg;
        }
        start = end + 1;
    }
    return out;
}

} // namespace NX2::os
