#pragma once
// What the two state-graph targets share: their input form and the load they run. An input is
// parts as JoinParts writes them: the file to load (an XML file, or its binary twin), then the
// files its includes may name, "data/sg/inc1.xml", "data/sg/inc2.xml" and so on.
#include <cstdint>
#include <span>

namespace corvalo::fuzz {

enum class StateGraphForm { kXml, kTwin };

// Writes the parts on a disc of its own, loads "data/sg/main.xml" in the given form, checks the
// tree against the loader's limits and releases it; aborts on a broken promise.
void LoadStateGraphInput(std::span<const uint8_t> input, StateGraphForm form);

}  // namespace corvalo::fuzz
