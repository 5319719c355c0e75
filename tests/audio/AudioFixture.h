#pragma once
// The sound layer on the silent output: tests pull the mix and read it.

#include "platform/audio/Audio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NX2::audio::setOutputMaker([] { return NX2::audio::makeSilentOutput(); });
        ASSERT_TRUE(NX2::audio::init(44100, 32));
    }
    void TearDown() override
    {
        NX2::audio::shutdown();
        NX2::audio::setOutputMaker(nullptr);
    }

    // Interleaved stereo frames.
    static std::vector<int16_t> pull(int frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2);
        NX2::audio::pull(out.data(), frames);
        return out;
    }

    static NX2::audio::Sample* load(const std::vector<uint8_t>& bytes)
    {
        return NX2::audio::loadSample(bytes.data(), bytes.size());
    }
};
