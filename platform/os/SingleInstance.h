#pragma once
// One running copy of the program per user and game id. The first copy holds a lock file and
// listens on a local socket, both in a private folder of the user's runtime directory; a later
// copy hands its command line over that socket and ends. The first copy also locks its saved-data
// folder, so that a copy started with other runtime folders still finds it there (and the socket
// it listens on). A crash leaves the socket file behind but releases the locks, so the next start
// takes over.

#include <functional>
#include <memory>
#include <string>

namespace NX2::os {

class SingleInstance {
public:
    // Called on the listener's own thread with each later copy's command line.
    using Receiver = std::function<void(const std::string& commandLine)>;

    // The most a later copy may hand over.
    static constexpr size_t kMaxMessageBytes = 64 * 1024;

    // This copy is the first for id (and for dataFolder, the saved data it writes, when given):
    // returns the holder (release it to let the next copy in). Another copy runs: hands
    // commandLine to it (when it listens), sets otherRunning and returns null. Null without
    // otherRunning when no lock at all can be had: the copy then runs as if it were the first.
    static std::unique_ptr<SingleInstance> claim(const std::string& id, const std::string& commandLine,
                                                 Receiver receiver, bool& otherRunning,
                                                 const std::string& dataFolder = std::string());
    ~SingleInstance();

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // The private folder the lock and socket live in; empty when there is none.
    static std::string folder();
    // The socket of id inside folder().
    static std::string socketPath(const std::string& id);

private:
    struct Impl;
    explicit SingleInstance(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// This process's command line: the arguments joined by blanks, those with blanks or quotes
// quoted the desktop way.
std::string processCommandLine();

} // namespace NX2::os
