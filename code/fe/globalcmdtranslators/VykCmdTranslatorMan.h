#pragma once
// Makes the twenty command translators and publishes each as a script global, in a fixed order,
// so that they exist before the root movie's first frame runs. The runtime owns them once
// registered (its global table and value pools) and they go with it; the manager keeps nothing
// of them. Built by the binding's Initialize after the runtime starts (runtime lock taken inside).

#include <cstdint>

namespace Vyk::FE {

class OvoBaseCmdTranslator;

class VykCmdTranslatorMan {
public:
    static constexpr uint32_t kNumTranslators = 20;
    static const char* const kTranslatorNames[kNumTranslators];  // in registration order

    VykCmdTranslatorMan();
    virtual ~VykCmdTranslatorMan() = default;
    VykCmdTranslatorMan(const VykCmdTranslatorMan&) = delete;
    VykCmdTranslatorMan& operator=(const VykCmdTranslatorMan&) = delete;

    // Those the runtime took; one that could not be made (the pools ran out) is left out and
    // reported.
    uint32_t GetTranslatorCount() const { return mRegistered; }

private:
    uint32_t mRegistered = 0;
};

}  // namespace Vyk::FE
