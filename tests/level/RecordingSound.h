/*
 * Plays are recorded along a three-step path: the factory creates a RecordingResourceSound for
 * each script description, and its makeSound hands out RecordingSound objects that append to the
 * journal and then play as usual. Every object only holds the journal by raw pointer, so the
 * caller owns it and it must outlive every sound made.
 */
#pragma once
// Sounds that note every play in a journal (the resource id, whether looped, volume, pan, pitch):
// register RecordingSoundFactory under "Sound" and the level's sounds play through it.

#include "engine/media/ResourceSound.h"
#include "engine/media/Sound.h"
#include "engine/script/ObjectFactory.h"

#include <memory>
#include <string>
#include <vector>

namespace NX2::test {

// One journal entry: the sound's resource id and the arguments of a single play call.
struct PlayedSound {
    std::string name;
    bool looped;
    float volume;
    float pan;
    float pitch;
};
using SoundJournal = std::vector<PlayedSound>;

class RecordingSound : public Sound {
public:
    RecordingSound(std::string id, SoundJournal* journal, float volume, float panning, float pitch)
        : Sound(volume, panning, pitch), m_id(std::move(id)), m_journal(journal)
    {
    }
    int32_t play(bool looped, float volume, float pan, float pitch) override
    {
        // The entry is written before the base play runs, so it is recorded whatever that call
        // returns.
        m_journal->push_back({m_id, looped, volume, pan, pitch});
        return Sound::play(looped, volume, pan, pitch);
    }

private:
    std::string m_id;
    SoundJournal* m_journal;
};

class RecordingResourceSound : public ResourceSound {
public:
    RecordingResourceSound(SoundManager* manager, SoundJournal* journal) : ResourceSound(manager), m_journal(journal) {}

protected:
    std::shared_ptr<Sound> makeSound(float volume, float panning, float pitch) const override
    {
        // Each sound keeps its resource's id as text, which becomes the name in every entry it
        // writes.
        return std::make_shared<RecordingSound>(getId().str(), m_journal, volume, panning, pitch);
    }

private:
    SoundJournal* m_journal;
};

class RecordingSoundFactory : public SharedFactory {
public:
    RecordingSoundFactory(SoundManager* manager, SoundJournal* journal) : m_manager(manager), m_journal(journal) {}
    // Only the script class of ResourceSound is registered; creation still goes through this
    // factory.
    void registerClass(LuaState* state) override { ResourceSound::registerClass(state); }
    std::shared_ptr<BaseObject> create(const LuaVar& description) override
    {
        return setUpShared(std::make_shared<RecordingResourceSound>(m_manager, m_journal), description);
    }

private:
    SoundManager* m_manager;
    SoundJournal* m_journal;
};

} // namespace NX2::test
