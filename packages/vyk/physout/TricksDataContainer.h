#pragma once
// The HUD's trick data of one step, handed to the back end by pointer. Its fields come with the
// physics output modules.

namespace Vyk::Physics {

struct TricksDataContainer {};

}  // namespace Vyk::Physics
