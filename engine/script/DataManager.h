#pragma once
// The native reader of the script data tables: "blueprints", "dialogs" and "scenes" (descriptions
// created through the object factory) and "texts" (with the platform variant of a key).

#include "engine/app/utf8string.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/RefCount.h"

namespace NX2 {

class Dialog;
class LuaState;
class ObjectFactory;
class Scene;

class DataManager {
public:
    DataManager(ObjectFactory* factory, LuaState* state);

    // The object described by blueprints[name]; null when there is none.
    SmartPtr<GameNode> createBlueprint(const utf8string& name);
    // The entry of the global "dialogs", kept only when it makes a dialog.
    SmartPtr<Dialog> createDialog(const utf8string& name);
    // The entry of the global "scenes", kept only when it makes a scene.
    SmartPtr<Scene> createScene(const utf8string& name);
    // Any node described in the global table tableName under name (the global is made when missing).
    SmartPtr<GameNode> createFromTable(const char* tableName, const utf8string& name);
    // The same, kept only when the node is of class T (dialogs, scenes).
    template <typename T>
    SmartPtr<T> createAs(const char* tableName, const utf8string& name)
    {
        return SmartPtr<T>(dynamic_cast<T*>(createFromTable(tableName, name).get()));
    }

    bool hasText(const utf8string& key) const;
    // The text under key, else under key + "_WIN"; empty when neither is a string.
    utf8string getText(const utf8string& key) const;

private:
    bool findText(const utf8string& key, utf8string& text) const;

    ObjectFactory* m_factory;
    LuaState* m_state;
};

} // namespace NX2
