#pragma once
// The save-data manager singleton. Saving comes with the save data; until then it only exists.

#include "dizov/SingletonHolder.h"

namespace Vyk {

class GameMemCardMan {};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::GameMemCardMan>::sName;
