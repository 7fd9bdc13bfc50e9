#pragma once
// One player's simulation input: the input map's state and the named-action accessors. Messages
// and listeners hold it by pointer; what it offers comes with the input manager.

namespace Vyk::Input {

class InputVYK {};

}  // namespace Vyk::Input
