#pragma once
// The side of a book's dialog that the scrapbooks scene talks to: the scene that opened the
// dialog, held weakly, is told to zoom back once the dialog has taken itself out of its scene.

#include "engine/scene/RefCount.h"

class SceneScrapBooks;

class iScrapBookDialog {
public:
    virtual ~iScrapBookDialog() = default;

    void setOpenerScene(SceneScrapBooks* scene);
    SceneScrapBooks* getOpenerScene() const;

protected:
    // Called by the dialog after its removal; nothing happens when no scrapbooks scene opened it
    // or that scene is gone.
    void notifyOpenerClosed();

private:
    NX2::WeakRef<NX2::GameNode> m_opener;
};
