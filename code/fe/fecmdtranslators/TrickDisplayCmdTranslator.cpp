#include "code/fe/fecmdtranslators/TrickDisplayCmdTranslator.h"

#include <cmath>

#include "Localizer/LocalizerManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/LanguageManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/TricksBackEnd.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/StringPool.h"
#include "vykscore/TrickScoringSettings.h"

namespace Vyk::HUD {

namespace {

using Qe::Localizer::LocalizerManager;

constexpr uint32_t kTextChars = 250;

const BE::TricksBackEnd* TricksBE() { return BE::BackEndManager::Get<BE::TricksBackEnd>(); }

const FE::TrickDisplayManager* Display() {
    const FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    return fe ? &fe->mTrickDispMan : nullptr;
}

OvoValue* Array(OvoValue** values, int32_t count) {
    OvoValue* array = OvoValueFactory::CreateArray(count, values);
    return array ? array : OvoValueFactory::CreateUndefined();
}

OvoValue* Integer(int32_t n) { return OvoValueFactory::CreateInteger(n); }
OvoValue* Boolean(bool b) { return OvoValueFactory::CreateBoolean(b ? 1 : 0); }

// A score in the language's number format.
OvoValue* FormattedScore(uint32_t score) {
    char packed[32];
    LocalizerManager::FormatNumber(packed, sizeof packed, long(score), true);
    return CreatePackedText(packed);
}

}  // namespace

OvoValue* CreatePackedText(const char* packed) {
    const char* p = packed ? packed : "";
    uint16_t wide[kTextChars + 1] = {};
    LocalizerManager::PackedToUCS2(wide, int(kTextChars + 1), p);
    if (wide[0] == 0 && p[0]) LocalizerManager::AsciiToUCS2(wide, int(kTextChars + 1), p);
    wide[kTextChars] = 0;
    char text[3 * kTextChars + 1];
    FE::LanguageManager::UCS2ToUTF8(wide, kTextChars, text, sizeof text);
    return OvoValueFactory::CreateString(text);
}

float TrickDisplayCmdTranslator::DisplayedMultiplier(float multiplier) {
    return multiplier == 1.5f || multiplier == 2.0f || multiplier == 3.0f ? multiplier : 1.0f;
}

int32_t TrickDisplayCmdTranslator::Truncate(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return int32_t(value);
}

const char* const TrickDisplayCmdTranslator::kMethodNames[TrickDisplayCmdTranslator::kNumMethods] = {
    "GetCurrentTrickMetrics",
    "GetCurrentTrickStance",
    "GetCurrentSequenceScore",
    "GetFormattedCurrentSequenceScore",
    "GetMomentumScore",
    "GetLineScore",
    "GetGestureString",
    "GetLineTimeRemaining",
    "GetSequenceMultiplier",
    "GetLineTimerFirstThreshold",
    "GetLineTimerSecondThreshold",
    "GetLineTimerThirdThreshold",
    "GetMomentumMaxPoints",
    "GetLineTimerMaxPoints",
    "GetLineTimerPoints",
    "GetFormatLineScore",
    "IsSketchyLanding",
};

namespace {

const OvoNativeFn kMethodFns[TrickDisplayCmdTranslator::kNumMethods] = {
    TrickDisplayCmdTranslator::sMethod_GetCurrentTrickMetrics,
    TrickDisplayCmdTranslator::sMethod_GetCurrentTrickStance,
    TrickDisplayCmdTranslator::sMethod_GetCurrentSequenceScore,
    TrickDisplayCmdTranslator::sMethod_GetFormattedCurrentSequenceScore,
    TrickDisplayCmdTranslator::sMethod_GetMomentumScore,
    TrickDisplayCmdTranslator::sMethod_GetLineScore,
    TrickDisplayCmdTranslator::sMethod_GetGestureString,
    TrickDisplayCmdTranslator::sMethod_GetLineTimeRemaining,
    TrickDisplayCmdTranslator::sMethod_GetSequenceMultiplier,
    TrickDisplayCmdTranslator::sMethod_GetLineTimerFirstThreshold,
    TrickDisplayCmdTranslator::sMethod_GetLineTimerSecondThreshold,
    TrickDisplayCmdTranslator::sMethod_GetLineTimerThirdThreshold,
    TrickDisplayCmdTranslator::sMethod_GetMomentumMaxPoints,
    TrickDisplayCmdTranslator::sMethod_GetLineTimerMaxPoints,
    TrickDisplayCmdTranslator::sMethod_GetLineTimerPoints,
    TrickDisplayCmdTranslator::sMethod_GetFormatLineScore,
    TrickDisplayCmdTranslator::sMethod_IsSketchyLanding,
};

}  // namespace

void TrickDisplayCmdTranslator::Initialize() {
    for (uint32_t i = 0; i < kNumMethods; ++i) AddMethod(kMethodNames[i], kMethodFns[i]);
}

OvoValue* TrickDisplayCmdTranslator::sMethod_GetCurrentTrickMetrics(OvoValue*, int) {
    const FE::TrickDisplayManager* d = Display();
    OvoValue* values[5] = {CreatePackedText(d ? d->GetCurrentTrickName() : ""),
                           Boolean(d && d->GetCurrentStance() == BE::eTrickStance_Switch), Boolean(d && d->GetIsFakie()),
                           Boolean(d && d->GetWipeout()), Boolean(d && d->GetIsNewTrick())};
    return Array(values, 5);
}

OvoValue* TrickDisplayCmdTranslator::sMethod_GetCurrentTrickStance(OvoValue*, int) {
    const FE::TrickDisplayManager* d = Display();
    OvoValue* values[3] = {Boolean(d && d->GetCurrentStance() == BE::eTrickStance_Switch), Boolean(d && d->GetIsFakie()),
                           Boolean(d && d->CanUpdateStance())};
    return Array(values, 3);
}

OvoValue* TrickDisplayCmdTranslator::sMethod_GetCurrentSequenceScore(OvoValue*, int) {
    const BE::TricksBackEnd* t = TricksBE();
    return Integer(t ? int32_t(t->GetSequenceScore()) : 0);
}

OvoValue* TrickDisplayCmdTranslator::sMethod_GetFormattedCurrentSequenceScore(OvoValue*, int) {
    const BE::TricksBackEnd* t = TricksBE();
    return FormattedScore(t ? t->GetSequenceScore() : 0);
}

OvoValue* TrickDisplayCmdTranslator::sMethod_GetMomentumScore(OvoValue*, int) {
    const BE::TricksBackEnd* t = TricksBE();
    return Integer(t ? t->GetMomentumScore() : 0);
}

OvoValue* TrickDisplayCmdTranslator::sMethod_GetLineScore(OvoValue*, int) {
    const BE::TricksBackEnd* t = TricksBE();
    return Integer(t ? int32_t(t->GetLineScore()) : 0);
}

OvoValue* TrickDisplayCmdTranslator::sMethod_GetGestureString(OvoValue*, int) {
    // The gesture's picture is the movie's own; the settings are read (any index is safe) and
    // nothing is returned.
    const int32_t index = GetIntParam(0);
    if (index >= 0) (void)Score::TrickScoringSettings(uint32_t(index)).mTrickGesture;
    return OvoValueFactory::CreateUndefined();
}

OvoValue* TrickDisplayCmdTranslator::sMethod_GetLineTimeRemaining(OvoValue*, int) {
    const BE::TricksBackEnd* t = TricksBE();
    return Integer(t ? Truncate(t->GetLineTimeLeft()) : 0);
}

OvoValue* TrickDisplayCmdTranslator::sMethod_GetSequenceMultiplier(OvoValue*, int) {
    const BE::TricksBackEnd* t = TricksBE();
    return OvoValueFactory::CreateFloat(DisplayedMultiplier(t ? t->GetSequenceScoreMultiplier() : 0.0f));
}

OvoValue* TrickDisplayCmdTranslator::sMethod_GetLineTimerFirstThreshold(OvoValue*, int) {
    const BE::TricksBackEnd* t = TricksBE();
    return Integer(t ? Truncate(t->GetLineTimerFirstThreshold()) : 0);
}

OvoValue* TrickDisplayCmdTranslator::sMethod_GetLineTimerSecondThreshold(OvoValue*, int) {
    const BE::TricksBackEnd* t = TricksBE();
    return Integer(t ? Truncate(t->GetLineTimerSecondThreshold()) : 0);
}

OvoValue* TrickDisplayCmdTranslator::sMethod_GetLineTimerThirdThreshold(OvoValue*, int) {
    const BE::TricksBackEnd* t = TricksBE();
    return Integer(t ? Truncate(t->GetLineTimerThirdThreshold()) : 0);
}

OvoValue* TrickDisplayCmdTranslator::sMethod_GetMomentumMaxPoints(OvoValue*, int) {
    const BE::TricksBackEnd* t = TricksBE();
    return Integer(t ? t->GetMomentumMaxPoints() : 0);
}

OvoValue* TrickDisplayCmdTranslator::sMethod_GetLineTimerMaxPoints(OvoValue*, int) {
    const BE::TricksBackEnd* t = TricksBE();
    return Integer(t ? t->GetLineTimerMaxPoints() : 0);
}

OvoValue* TrickDisplayCmdTranslator::sMethod_GetLineTimerPoints(OvoValue*, int) {
    const BE::TricksBackEnd* t = TricksBE();
    return Integer(t ? t->GetLineTimerPoints() : 0);
}

OvoValue* TrickDisplayCmdTranslator::sMethod_GetFormatLineScore(OvoValue*, int) {
    const BE::TricksBackEnd* t = TricksBE();
    return FormattedScore(t ? t->GetLineScore() : 0);
}

OvoValue* TrickDisplayCmdTranslator::sMethod_IsSketchyLanding(OvoValue*, int) {
    const BE::TricksBackEnd* t = TricksBE();
    return Boolean(t && t->GetSequenceSketchy());
}

}  // namespace Vyk::HUD
