/*
 * Lists up to ROWS profiles as name buttons built from the description and marks the current one
 * with a single shared border; profiles are added, selected and removed through the player
 * manager. setup builds the rows, binds the buttons, exposes refreshList to scripts and fills the
 * list. refreshList runs again after every removal and keeps the add and remove buttons in step
 * with the profile count. Removing asks first and opens the new-player dialog if the list ends up
 * empty; OK closes the selection and sends the scene "change_player".
 */
#include "game/dialogs/DialogPlayerSelect.h"

#include "engine/app/AbstractPlayer.h"
#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/Log.h"
#include "engine/app/PlayerManager.h"
#include "engine/render/Quad.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Scene.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DialogYesNo.h"

#include <algorithm>
#include <cmath>

using namespace NX2;

namespace {

PlayerManager* playerList()
{
    Application* app = Application::getInstance();
    return app ? app->getPlayerManager() : nullptr;
}

int profileCount()
{
    const PlayerManager* players = playerList();
    return players ? static_cast<int>(players->getPlayers().size()) : 0;
}

// An index outside the list or a null profile gives an empty name, so callers need no bounds check
// of their own.
utf8string profileName(int index)
{
    const PlayerManager* players = playerList();
    if (!players || index < 0 || index >= static_cast<int>(players->getPlayers().size()))
        return utf8string();
    const PlayerManager::PlayerPtr& player = players->getPlayers()[index];
    return player ? player->getName() : utf8string();
}

template <typename T>
SmartPtr<T> createAs(const LuaVar& description, const char* what)
{
    Application* app = Application::getInstance();
    ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
    // Returns null and logs when there is no factory, the description is not a table, or the node
    // made is not of type T.
    const SmartPtr<GameNode> made = factory && description.isTable() ? factory->create(description) : nullptr;
    SmartPtr<T> typed(dynamic_cast<T*>(made.get()));
    if (!typed)
        log(utf8string("Player selection: \"") + what + "\" makes no row\n");
    return typed;
}

} // namespace

DialogPlayerSelect::DialogPlayerSelect() = default;

DialogPlayerSelect::~DialogPlayerSelect()
{
    m_border = nullptr;
    m_removeButton = nullptr;
    m_addButton = nullptr;
    for (auto& label : m_nameLabels)
        label = nullptr;
    for (auto& button : m_nameButtons)
        button = nullptr;
}

void DialogPlayerSelect::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogPlayerSelect", "CorDialog", &CorDialog::registerClass, nullptr);
}

// ---- description -------------------------------------------------------------------------------

void DialogPlayerSelect::setup(const LuaVar& description)
{
    CorDialog::setup(description);
    // The rows must exist before refreshList at the end fills them; the add and remove buttons are
    // looked up after the rows so refreshList can enable them.
    updateBackground();
    buildRows(description);
    m_addButton = findChild<Button>("BUTTON_ADD");
    m_removeButton = findChild<Button>("BUTTON_REMOVE");
    bindButton("BUTTON_ADD", &DialogPlayerSelect::onAdd);
    bindButton("BUTTON_REMOVE", &DialogPlayerSelect::onRemove);
    bindButton("BUTTON_OK", &DialogPlayerSelect::onOk);
    m_border = findChild<Sprite>("BORDER");
    if (luaTable.isTable() && luaTable.getState()) {
        // The main menu refreshes an open selection through its table when the player file changed.
        const WeakRef<GameNode> self = getWeakRef();
        luaTable["refreshList"] = makeLuaFunction(luaTable.getState(), [self]() {
            if (const SmartPtr<GameNode> alive = self.lock())
                static_cast<DialogPlayerSelect*>(alive.get())->refreshList();
        });
    }
    refreshList();
}

void DialogPlayerSelect::buildRows(const LuaVar& description)
{
    if (!description.isTable())
        return;
    const LuaVar buttonDescription = description["nameButton"].toLuaVar();
    const LuaVar labelDescription = description["nameLabel"].toLuaVar();
    // The horizontal centre of the dialog's quad is rounded down, so a width of 301 gives 150;
    // without a quad the rows stand at 0.
    const float centreX = hasQuad() ? std::floor(getQuad()->getBounds().width * 0.5f) : 0.0f;
    const LuaVar spacingValue = description["buttonSpacing"].toLuaVar();
    const float spacing = spacingValue.isNumber() ? spacingValue.toFloat() : 0.0f;
    LuaState* lua = luaTable.getState();
    const WeakRef<GameNode> self = getWeakRef();
    // If a row cannot be made, building stops there; the rows after it stay null, and every user
    // of m_nameButtons and m_nameLabels checks for null.
    for (int row = 0; row < ROWS; ++row) {
        SmartPtr<Button> button = createAs<Button>(buttonDescription, "nameButton");
        if (!button)
            return;
        m_nameButtons[row] = button;
        addComponent(SmartPtr<GameNode>(button.get()), true);
        // Each row keeps the vertical position from its description, moved down by row times the
        // spacing; with a spacing of 50, row 2 moves down by 100.
        button->setLocation(centreX, button->getY() + static_cast<float>(row) * spacing);
        if (lua)
            button->getCallback() = makeLuaFunction(lua, [self](Button* clicked) {
                if (const SmartPtr<GameNode> alive = self.lock())
                    static_cast<DialogPlayerSelect*>(alive.get())->onNameClicked(clicked);
            });
        SmartPtr<Label> label = createAs<Label>(labelDescription, "nameLabel");
        if (!label)
            return;
        // A name is shown as typed: a backslash and an n stay two characters.
        label->setNewlineEscapes(false);
        m_nameLabels[row] = label;
        // The label is a child of its button, so it moves with the row.
        button->addChildRef(SmartPtr<GameNode>(label.get()));
    }
}

// ---- showing -----------------------------------------------------------------------------------

void DialogPlayerSelect::onShown()
{
    CorDialog::onShown();
    fadeIn();
}

// There is one border: marking a row moves it under that row's button, leaving the previously
// marked row unmarked.
void DialogPlayerSelect::markRow(int row)
{
    if (!m_border || !m_nameButtons[row])
        return;
    m_border->setVisible(true);
    GameTree::addChildFirst(m_nameButtons[row].get(), m_border.get());
    m_border->setObsolete(false);
}

void DialogPlayerSelect::refreshList()
{
    const PlayerManager* players = playerList();
    const int n = profileCount();
    // Rows past the profile count are blanked first, so rows left behind by a removal show no
    // stale name.
    for (int row = std::max(n, 0); row < ROWS; ++row)
        if (m_nameLabels[row])
            m_nameLabels[row]->setText(utf8string());
    const int shown = std::min(n, ROWS);
    for (int row = 0; row < shown; ++row) {
        if (m_nameLabels[row])
            m_nameLabels[row]->setText(profileName(row));
        // The current profile's row is marked and becomes the selection; if the current profile is
        // beyond the shown rows, the previous selection stays.
        if (players && players->getPlayers()[row] && players->getPlayers()[row] == players->getCurrentPlayer()) {
            markRow(row);
            m_selectedIndex = row;
        }
    }
    if (n == 0) {
        if (m_border)
            m_border->setVisible(false);
        m_selectedIndex = -1;
    }
    if (m_addButton)
        m_addButton->setEnabled(n < ROWS);
    if (m_removeButton)
        m_removeButton->setEnabled(n >= 1);
}

// ---- handlers ----------------------------------------------------------------------------------

void DialogPlayerSelect::onNameClicked(Button* clicked)
{
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    if (m_border)
        m_border->setVisible(true);
    const int n = profileCount();
    for (int row = 0; row < ROWS; ++row) {
        Button* button = m_nameButtons[row].get();
        if (!button)
            continue;
        // Every row other than the clicked one is enabled again.
        if (button != clicked) {
            button->setEnabled(true);
            continue;
        }
        if (row < n) {
            m_selectedIndex = row;
            if (PlayerManager* players = playerList())
                players->selectPlayer(profileName(row));
            markRow(row);
        } else {
            // A click on an empty row acts like the Add button.
            onAdd();
        }
    }
}

void DialogPlayerSelect::onAdd()
{
    // With every row taken nothing opens, which matches the disabled Add button.
    if (profileCount() >= ROWS)
        return;
    const SmartPtr<Scene> scene = currentScene();
    openNamed(scene.get(), "new_player");
}

void DialogPlayerSelect::onRemove()
{
    const SmartPtr<Scene> scene = currentScene();
    const SmartPtr<DialogYesNo> question =
        DialogYesNo::showYesNo("CTEXT_REMOVE_PLAYER", "CTEXT_REMOVE_PLAYER_HEADER", scene.get());
    if (!question)
        return;
    const WeakRef<GameNode> self = getWeakRef();
    const WeakRef<GameNode> asked = question->getWeakRef();
    // The yes callback holds both dialogs weakly and acts only if both still live; the question is
    // passed on so that it can be closed.
    question->getYesCallback() = std::function<void()>([self, asked]() {
        const SmartPtr<GameNode> alive = self.lock();
        const SmartPtr<GameNode> dialog = asked.lock();
        if (alive && dialog)
            static_cast<DialogPlayerSelect*>(alive.get())->onRemoveConfirmed(static_cast<Dialog*>(dialog.get()));
    });
    scene->openDialog(SmartPtr<Dialog>(question.get()));
}

void DialogPlayerSelect::onRemoveConfirmed(Dialog* question)
{
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    PlayerManager* players = playerList();
    const int n = profileCount();
    // Nothing is removed when no row is selected or the selection is past the profile list, but
    // the question is still closed below.
    if (players && m_selectedIndex >= 0 && m_selectedIndex < ROWS && m_selectedIndex < n) {
        // The profile at the row, not the row's text: a label may show a name otherwise.
        const utf8string name = profileName(m_selectedIndex);
        Application* app = Application::getInstance();
        if (DataGatherer* gatherer = app ? app->getDataGatherer() : nullptr) {
            LuaVar record = gatherer->setSessionValue("Players_RemovePlayer");
            if (record.isTable())
                record["name"] = name;
        }
        const PlayerManager::PlayerPtr& current = players->getCurrentPlayer();
        // Before the current profile is removed, the next one becomes current, or the one before
        // it if the removed one was last. With n = 3 and row 2 selected, the index becomes 3, then
        // 1; with n = 1 it becomes -1 and no profile is selected.
        if (current && current->getName().str() == name.str()) {
            m_selectedIndex += 1;
            if (m_selectedIndex >= n)
                m_selectedIndex = n - 2;
            if (m_selectedIndex >= 0)
                players->selectPlayer(profileName(m_selectedIndex));
        }
        // refreshList then marks the new current row and corrects m_selectedIndex for the
        // shortened list.
        players->removePlayer(name);
        refreshList();
    }
    if (question)
        question->close();
    // With no profile left, the new-player dialog opens; with an empty list it offers no Cancel,
    // so a profile must be made.
    if (profileCount() == 0)
        openNamed(currentScene().get(), "new_player");
}

void DialogPlayerSelect::onOk()
{
    // The strong reference keeps the dialog alive through close() and the command that still
    // passes this.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    close();
    if (const SmartPtr<Scene> scene = currentScene())
        scene->handleCommand("change_player", this);
}
