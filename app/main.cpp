// Program entry: one application object, kept in the global while it runs.
#include "engine/app/Application.h"

int main()
{
    NX2::Application::setInstance(nullptr);
    auto* app = new NX2::Application("script/Application.lua");
    NX2::Application::setInstance(app);
    app->run();
    if (NX2::Application::getInstance()) {
        // Deleted through its message-sender part, whose destructor is virtual.
        NX2::MessageSender* sender = app;
        delete sender;
        NX2::Application::setInstance(nullptr);
    }
    return 0;
}
