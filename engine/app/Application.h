#pragma once
// The one application object: owner of every engine manager and the central message sender.

#include "engine/app/MessageSender.h"

namespace NX2 {

class Application : public MessageSender {
public:
    Application();
    ~Application() override;

    // Null before the program entry stores the application and after it is deleted.
    static Application* getInstance();
    static void setInstance(Application* app);
};

} // namespace NX2
