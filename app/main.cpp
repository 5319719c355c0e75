// Program entry: one game application object, kept in the global while it runs.
#include "game/shell/CorApp.h"

int main()
{
    NX2::Application::setInstance(nullptr);
    auto* app = new CorApp();
    NX2::Application::setInstance(app);
    app->run();
    const int exitCode = app->getExitCode();
    if (NX2::Application::getInstance()) {
        delete app;
        NX2::Application::setInstance(nullptr);
    }
    return exitCode;
}
