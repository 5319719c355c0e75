#include "engine/app/Application.h"

#include "engine/resources/ArchiveFile.h"

namespace NX2 {

namespace {
Application* g_instance = nullptr;
}

Application::Application() = default;

Application::~Application()
{
    if (g_instance == this)
        g_instance = nullptr;
}

Application* Application::getInstance()
{
    return g_instance;
}

void Application::setInstance(Application* app)
{
    g_instance = app;
}

std::shared_ptr<ArchiveFile> Application::readFile(const utf8string& name)
{
    if (Application* app = getInstance())
        return app->openFile(name);
    return ArchiveFile::openStandalone(name);
}

} // namespace NX2
