/*
 * Checks MessageSender's delivery order through Recorder, which logs "name:id" and runs an
 * optional action inside onMessage so that each case can post, add, remove or delete listeners
 * while a message is being delivered. A post made during delivery waits until the current message
 * has reached every listener. POST_QUEUE holds a message until processQueue runs. List changes
 * made during a delivery take effect only after it. The last TEST_F-free case goes through
 * Application, where a recorder deleted during a drain is not called again.
 */
#include "engine/app/Application.h"
#include "engine/app/MessageSender.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// Records "name:id" for every message and runs an optional action inside onMessage.
class Recorder : public iMessageListener {
public:
    // The log is held by reference, so it must outlive the recorder; each case declares its Log
    // before its recorders.
    Recorder(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void onMessage(const Message& message) override
    {
        m_log.push_back(m_name + ":" + std::to_string(message.id));
        if (action)
            action(message);
    }
    std::function<void(const Message&)> action;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

using Log = std::vector<std::string>;

} // namespace

// a posts 2 while handling 1, yet b still gets 1 before anyone gets 2, and the queue is empty when
// postMessage returns.
TEST(MessageSender, PostInsideDeliveryIsDeliveredAfterCurrentInSameDrain)
{
    MessageSender sender;
    Log log;
    Recorder a("a", log), b("b", log);
    sender.addListener(&a);
    sender.addListener(&b);
    a.action = [&](const Message& m) {
        if (m.id == 1)
            sender.postMessage(Message(2));
    };
    sender.postMessage(Message(1));
    EXPECT_EQ(log, (Log{"a:1", "b:1", "a:2", "b:2"}));
    EXPECT_EQ(sender.queuedMessageCount(), 0u);
}

TEST(MessageSender, QueueOnlyWaitsForTheNextDrain)
{
    MessageSender sender;
    Log log;
    Recorder a("a", log);
    sender.addListener(&a);
    // With POST_QUEUE nothing is delivered until processQueue drains the queue.
    sender.postMessage(Message(7), POST_QUEUE);
    EXPECT_TRUE(log.empty());
    sender.processQueue();
    EXPECT_EQ(log, (Log{"a:7"}));
}

TEST(MessageSender, SelfRemovalKeepsTheRestOfTheRunningDrain)
{
    MessageSender sender;
    Log log;
    Recorder a("a", log);
    sender.addListener(&a);
    // a removes itself while handling message 1, but message 2 was already in the draining queue
    // and still reaches it; message 3, posted afterwards, does not.
    a.action = [&](const Message&) { sender.removeListener(&a); };
    sender.postMessage(Message(1), POST_QUEUE);
    sender.postMessage(Message(2), POST_QUEUE);
    sender.processQueue();
    EXPECT_EQ(log, (Log{"a:1", "a:2"}));
    EXPECT_FALSE(sender.hasListener(&a));
    sender.postMessage(Message(3));
    EXPECT_EQ(log.size(), 2u);
}

TEST(MessageSender, ListsChangesOnceAndOnlyAfterDelivery)
{
    MessageSender sender;
    Log log;
    Recorder a("a", log), late("late", log);
    sender.addListener(&a);
    // Adding the same listener twice keeps one entry: the log shows a single "a:1".
    sender.addListener(&a);
    // Added during a direct delivery: nothing for it until the next one.
    a.action = [&](const Message&) { sender.addListener(&late); };
    sender.postMessage(Message(1), POST_DIRECT);
    EXPECT_EQ(log, (Log{"a:1"}));
    a.action = nullptr;
    sender.postMessage(Message(2), POST_DIRECT);
    EXPECT_EQ(log, (Log{"a:1", "a:2", "late:2"}));
    sender.removeListener(&late);
    // A second removal of a listener that is no longer listed is harmless.
    sender.removeListener(&late);
    EXPECT_FALSE(sender.hasListener(&late));
}

TEST(MessageSender, PostDuringDirectDeliveryGoesOutWhenItEnds)
{
    MessageSender sender;
    Log log;
    Recorder a("a", log), b("b", log);
    sender.addListener(&a);
    sender.addListener(&b);
    a.action = [&](const Message& m) {
        if (m.id == 1)
            sender.postMessage(Message(2));
    };
    // sendMessage holds a post made inside delivery until every listener has seen message 1.
    sender.sendMessage(Message(1));
    EXPECT_EQ(log, (Log{"a:1", "b:1", "a:2", "b:2"}));
}

TEST(MessageSender, ListenerDestroyedDuringDrainIsNeverCalledAgain)
{
    Application app;
    Application::setInstance(&app);
    Log log;
    Recorder first("first", log);
    auto* victim = new Recorder("victim", log);
    auto* added = new Recorder("added", log);
    app.addListener(&first);
    app.addListener(victim);
    // first is called before victim, so victim is deleted before it could see message 1, and added
    // is registered and deleted within the same call; the log shows neither is ever called.
    first.action = [&](const Message& m) {
        if (m.id != 1)
            return;
        app.addListener(added);
        delete victim;
        delete added;
    };
    app.postMessage(Message(1), POST_QUEUE);
    app.postMessage(Message(2), POST_QUEUE);
    app.processQueue();
    EXPECT_EQ(log, (Log{"first:1", "first:2"}));
    EXPECT_FALSE(app.hasListener(victim));
    EXPECT_FALSE(app.hasListener(added));
    // Clears the instance so that later cases are not left pointing at this stack Application.
    Application::setInstance(nullptr);
}

TEST(Message, PayloadOfAnotherKindReadsEmpty)
{
    // getBoolData reads a bool payload and getData of another payload type reads null. A copy
    // keeps the same payload pointer, and a message built without data reads null.
    Message boolMessage(MSG_ACTIVATED, new TemplateMessageData<bool>(true));
    ASSERT_TRUE(boolMessage.getBoolData());
    EXPECT_TRUE(boolMessage.getBoolData()->value);
    EXPECT_FALSE(boolMessage.getData<MouseMessageData>());

    Message copy = boolMessage;
    EXPECT_EQ(copy.payload, boolMessage.payload);
    EXPECT_FALSE(Message(MSG_RESIZED).getBoolData());
}
