#pragma once
// The two UI script calls of the save data and the UI's ready flag, through the UI binding.
// Without a binding there is no UI to wait for or to tell.

namespace Vyk::MemCard {

enum eSaveUICall { kSaveUI_DisplaySaveIcon, kSaveUI_UpdateMsg };

void CallSaveUI(eSaveUICall call);
bool IsSaveUIReady();

}  // namespace Vyk::MemCard
