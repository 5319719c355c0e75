#include "engine/app/Application.h"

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

} // namespace NX2
