#pragma once
// Session telemetry: a frame task with an upload thread.

#include "engine/app/NXThread.h"
#include "engine/app/Task.h"

#include <memory>

namespace NX2 {

class DataGatherer : public iTask {
public:
    DataGatherer() : iTask("DataGatherer") {}

    // The thread that sends the requests; empty while there is none.
    const std::shared_ptr<NXThread>& getUploader() const { return m_uploader; }

protected:
    std::shared_ptr<NXThread> m_uploader;
};

} // namespace NX2
