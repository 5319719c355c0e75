#include "engine/app/Application.h"
#include "platform/os/Folders.h"
#include "platform/os/SingleInstance.h"
#include "platform/window/SdlVideo.h"
#include "platform/window/WindowEvent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using NX2::os::SingleInstance;

namespace {

const char* const kChildIdVariable = "NX2_INSTANCE_CHILD_ID";
// The test main gives every run its own runtime folder; the second copy must use the first's.
const char* const kChildRuntimeVariable = "NX2_INSTANCE_CHILD_RUNTIME";
// The saved-data folder the second copy claims, when it claims one.
const char* const kChildDataVariable = "NX2_INSTANCE_CHILD_DATA";

// Collects the command lines a first copy receives.
class Inbox {
public:
    SingleInstance::Receiver receiver()
    {
        return [this](const std::string& text) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_texts.push_back(text);
            m_arrived.notify_all();
        };
    }
    std::vector<std::string> waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_arrived.wait_for(lock, std::chrono::seconds(10), [&] { return m_texts.size() >= count; });
        return m_texts;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<std::string> m_texts;
};

// Starts this test program again as a second copy for id, by default with this run's runtime
// folder and no saved-data folder; returns its exit code.
int runSecondCopy(const std::string& id, const std::string& runtime = std::getenv("XDG_RUNTIME_DIR"),
                  const std::string& data = std::string())
{
    const std::string exe = NX2::os::executablePath();
    std::string filter = "--gtest_filter=SingleInstanceChild.ClaimsAsASecondCopy";
    std::string extra = "open level 3";
    char* argv[] = {const_cast<char*>(exe.c_str()), filter.data(), extra.data(), nullptr};
    setenv(kChildIdVariable, id.c_str(), 1);
    setenv(kChildRuntimeVariable, runtime.c_str(), 1);
    setenv(kChildDataVariable, data.c_str(), 1);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ);
    unsetenv(kChildIdVariable);
    unsetenv(kChildRuntimeVariable);
    unsetenv(kChildDataVariable);
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Claims id as the first copy, then lets a second copy hand over its command line.
std::unique_ptr<SingleInstance> firstWithHandOver(const std::string& id, Inbox& inbox)
{
    bool otherRunning = true;
    auto first = SingleInstance::claim(id, "", inbox.receiver(), otherRunning);
    EXPECT_NE(first, nullptr);
    EXPECT_FALSE(otherRunning);
    EXPECT_EQ(runSecondCopy(id), 0);
    return first;
}

} // namespace

// Runs only inside the second copy started above.
TEST(SingleInstanceChild, ClaimsAsASecondCopy)
{
    const char* id = std::getenv(kChildIdVariable);
    if (!id)
        GTEST_SKIP() << "only run as a second copy";
    setenv("XDG_RUNTIME_DIR", std::getenv(kChildRuntimeVariable), 1);
    const char* data = std::getenv(kChildDataVariable);
    bool otherRunning = false;
    auto holder = SingleInstance::claim(id, NX2::os::processCommandLine(), nullptr, otherRunning, data ? data : "");
    EXPECT_TRUE(otherRunning);
    EXPECT_EQ(holder, nullptr);
}

TEST(SingleInstance, SecondCopyHandsOverItsCommandLine)
{
    Inbox inbox;
    auto first = firstWithHandOver("cafe-game", inbox);
    const auto texts = inbox.waitFor(1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(NX2::os::executablePath(), 0), 0u);
    EXPECT_NE(texts[0].find("--gtest_filter=SingleInstanceChild.ClaimsAsASecondCopy \"open level 3\""), std::string::npos);

    // A different game id is a first copy of its own.
    Inbox other;
    bool otherRunning = true;
    auto second = SingleInstance::claim("other-game", "x", other.receiver(), otherRunning);
    EXPECT_NE(second, nullptr);
    EXPECT_FALSE(otherRunning);

    struct stat st;
    ASSERT_EQ(::stat(SingleInstance::folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777u, 0700u);
}

// A copy started from another session or a shell without the desktop's runtime folder does not
// see the first copy's runtime lock: it meets it on the saved data they share, and still hands over.
TEST(SingleInstance, ACopyWithOtherRuntimeFoldersMeetsTheFirstOnTheSavedData)
{
    const std::string data = std::string(std::getenv("XDG_DATA_HOME")) + "/shared-game";
    const std::string otherRuntime = std::string(std::getenv("XDG_RUNTIME_DIR")) + "-elsewhere";
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(otherRuntime.c_str(), 0700), 0);
    Inbox inbox;
    bool otherRunning = true;
    auto first = SingleInstance::claim("shared-game", "", inbox.receiver(), otherRunning, data);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(otherRunning);
    EXPECT_EQ(runSecondCopy("shared-game", otherRuntime, data), 0);
    const auto texts = inbox.waitFor(1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("\"open level 3\""), std::string::npos);

    // In one process too: the saved data alone is enough to keep a second holder out.
    first.reset();
    auto runtimeOnly = SingleInstance::claim("other-id", "", nullptr, otherRunning, data);
    ASSERT_NE(runtimeOnly, nullptr);
    EXPECT_EQ(SingleInstance::claim("shared-game", "", nullptr, otherRunning, data), nullptr);
    EXPECT_TRUE(otherRunning);
    runtimeOnly.reset();
    EXPECT_NE(SingleInstance::claim("shared-game", "", nullptr, otherRunning, data), nullptr);
    EXPECT_FALSE(otherRunning);
}

TEST(SingleInstance, StaleSocketDoesNotBlockTheNextStart)
{
    // A copy that crashed: its socket file is still there, nobody listens and nobody holds the lock.
    const std::string path = SingleInstance::socketPath("crashed-game");
    ASSERT_FALSE(path.empty());
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    Inbox inbox;
    auto first = firstWithHandOver("crashed-game", inbox);
    EXPECT_EQ(inbox.waitFor(1).size(), 1u);

    // Once released, the next claim is first again.
    first.reset();
    bool otherRunning = true;
    auto again = SingleInstance::claim("crashed-game", "", nullptr, otherRunning);
    EXPECT_NE(again, nullptr);
    EXPECT_FALSE(otherRunning);
}

TEST(SingleInstance, OversizedMessagesAreDropped)
{
    Inbox inbox;
    bool otherRunning = false;
    auto first = SingleInstance::claim("big-game", "", inbox.receiver(), otherRunning);
    ASSERT_NE(first, nullptr);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, SingleInstance::socketPath("big-game").c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const uint32_t size = SingleInstance::kMaxMessageBytes + 1;
    (void)!::write(fd, &size, 4);
    ::close(fd);
    // A well-formed message after it still arrives.
    auto later = SingleInstance::claim("big-game", "after", nullptr, otherRunning);
    EXPECT_TRUE(otherRunning);
    const auto texts = inbox.waitFor(1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "after");
}

TEST(SingleInstance, ApplicationsOfOneGameMeetThroughTheWindowEvents)
{
    ASSERT_TRUE(NX2::platform::acquireVideo());
    NX2::Application first;
    first.setName("spine-game");
    EXPECT_FALSE(first.checkSingleInstance());
    {
        NX2::Application second;
        second.setName("spine-game");
        EXPECT_TRUE(second.checkSingleInstance());
        NX2::Application third;
        third.setName("another-game");
        EXPECT_FALSE(third.checkSingleInstance());
    }
    // The hand-over arrives as a command-line event for the game window.
    NX2::platform::WindowEvent event;
    bool arrived = false;
    for (int i = 0; i < 2000 && !arrived; ++i) {
        while (NX2::platform::pollEvent(event))
            arrived = arrived || (event.kind == NX2::platform::EventKind::CommandLine &&
                                  event.text == NX2::os::processCommandLine());
        if (!arrived)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(arrived);
    NX2::platform::releaseVideo();
}
