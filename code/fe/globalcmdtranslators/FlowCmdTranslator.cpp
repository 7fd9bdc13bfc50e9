#include "code/fe/globalcmdtranslators/FlowCmdTranslator.h"

#include <cstring>

#include "code/fe/FrontEndManager.h"
#include "code/fe/ScreenManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/StringPool.h"
#include "ztcore/Stdc.h"

namespace Vyk::FE {

namespace {

FrontEndManager* FE() { return dizov::SingletonHolder<FrontEndManager>::Get(); }
BE::ProfileBackEnd* Profile() { return BE::BackEndManager::Get<BE::ProfileBackEnd>(); }

}  // namespace

void FlowCmdTranslator::Initialize() {
    AddMethod("InitialScreen", sMethod_InitialScreen);
    AddMethod("GetScreenBuffer", sMethod_GetScreenBuffer);
    AddMethod("RegisterTemplates", sMethod_RegisterTemplates);
    AddMethod("LogCurrentScreen", sMethod_LogCurrentScreen);
    AddMethod("LogCurrentPopup", sMethod_LogCurrentPopup);
    AddMethod("Get101TypeAndID", sMethod_Get101TypeAndID);
    AddMethod("Set101TypeAndID", sMethod_Set101TypeAndID);
    AddMethod("GetAvailable101List", sMethod_GetAvailable101List);
}

void FlowCmdTranslator::InitialScreenPath(int32_t state, char* out, uint32_t size) {
    if (!out || !size) return;
    out[0] = '\0';
    const sScreenTemplates* row = GetScreenTemplate(state);
    if (!row || !row->mScreenUrl) return;
    const size_t length = std::strlen(row->mScreenUrl);
    if (length < 4) return;
    const size_t kept = length - 4 < size - 1 ? length - 4 : size - 1;
    std::memcpy(out, row->mScreenUrl, kept);
    out[kept] = '\0';
}

bool FlowCmdTranslator::Mark101Seen(int32_t type) {
    BE::ProfileBackEnd* profile = Profile();
    if (!profile || type < 0 || type >= kNum101Flags) return false;
    char& seen = profile->mProgressionData.mChallenge101Done[type];
    if (seen != 0) return false;
    seen = 1;
    return true;
}

OvoValue* FlowCmdTranslator::sMethod_InitialScreen(OvoValue*, int) {
    char path[128];
    FrontEndManager* fe = FE();
    InitialScreenPath(fe ? int32_t(fe->mInitialScreen) : eVykFEScreenState_Unknown, path, sizeof path);
    return OvoValueFactory::CreateString(path);
}

OvoValue* FlowCmdTranslator::sMethod_GetScreenBuffer(OvoValue*, int) {
    OvoValue* screens[1] = {OvoValueFactory::CreateString(gScreenTemplate[eVykFEScreenState_MainMenu].mScreenUrl)};
    OvoValue* array = OvoValueFactory::CreateArray(1, screens);
    return array ? array : GetUndefinedValue();
}

OvoValue* FlowCmdTranslator::sMethod_RegisterTemplates(OvoValue*, int) {
    if (FrontEndManager* fe = FE()) fe->RegisterScreenTemplates();
    return OvoValueFactory::CreateUndefined();
}

OvoValue* FlowCmdTranslator::sMethod_LogCurrentScreen(OvoValue*, int) { return OvoValueFactory::CreateUndefined(); }

OvoValue* FlowCmdTranslator::sMethod_LogCurrentPopup(OvoValue*, int) { return OvoValueFactory::CreateUndefined(); }

OvoValue* FlowCmdTranslator::sMethod_Get101TypeAndID(OvoValue*, int) {
    FrontEndManager* fe = FE();
    OvoObject* result = CreateNewOvoObject(2);
    if (!result) return GetUndefinedValue();
    AddReturnParam(result, "iType", int32_t(fe ? fe->m101Type : -1));
    AddReturnParam(result, "iID", int32_t(fe ? fe->m101ID : -1));
    return result;
}

OvoValue* FlowCmdTranslator::sMethod_Set101TypeAndID(OvoValue*, int) {
    const int32_t type = GetIntParam(0);
    const int32_t id = GetIntParam(1);
    // A type the profile has no flag for is refused whole: no flag is written past the table.
    if (type < 0 || type >= kNum101Flags) return OvoValueFactory::CreateBoolean(0);
    if (FrontEndManager* fe = FE()) {
        fe->m101Type = type;
        fe->m101ID = id;
    }
    return OvoValueFactory::CreateBoolean(Mark101Seen(type) ? 1 : 0);
}

OvoValue* FlowCmdTranslator::sMethod_GetAvailable101List(OvoValue*, int) {
    OvoObject* result = CreateNewOvoObject(kLast101Type - kFirst101Type + 1);
    if (!result) return GetUndefinedValue();
    const BE::ProfileBackEnd* profile = Profile();
    for (int32_t type = kFirst101Type; type <= kLast101Type; ++type) {
        char name[24];
        zt::core::stdc::Snprintf(name, sizeof name, "available%d", int(type));
        const bool seen = profile && profile->mProgressionData.mChallenge101Done[type] != 0;
        AddReturnParam(result, name, type == kFirst101Type || seen);
    }
    return result;
}

}  // namespace Vyk::FE
