#pragma once
// The runtime's singletons for one test, and take files written from descriptions.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "VAZ/VazCameraMover.h"
#include "VAZ/VazContexts.h"
#include "VAZ/VazElements.h"
#include "VAZ/VazManager.h"
#include "VAZ/VazTake.h"
#include "packages/vyk/VAZ/tests/VazFakes.h"

namespace vaztest {

// The bytes of a take file from a description (fails the test when the writer refuses it).
std::vector<uint8_t> Write(const std::string& description);
// A description with one context holding groups of takes given as <take> texts.
std::string File(const std::string& context, const std::vector<std::pair<std::string, std::vector<std::string>>>& groups);
std::string Take(const std::string& channels, float length = 2.0f);

// Up the runtime as the game does: registry, manager, context manager, Init; the fakes are
// registered and owned by the manager, the pointers kept for looking.
class Runtime : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Load(const std::string& description);  // keeps the image alive for the test
    void AddMover();                            // camera and anchor fakes and the mover
    std::vector<std::string> Reports() const { return mReports; }

    FakeSceneManager* scenes = nullptr;
    FakeWorld* world = nullptr;
    FakeCamera* camera = nullptr;
    FakeAnchor* anchor = nullptr;
    VAZ::DIRAzozudIdezu* mover = nullptr;
    std::deque<std::vector<uint8_t>> images;
    std::vector<std::string> mReports;
};

inline VAZ::ZUZAruz& Playback() { return *VAZ::TheDAVErizeda->mPlaybackTake; }

}  // namespace vaztest
