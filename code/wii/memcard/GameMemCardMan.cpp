#include "code/wii/memcard/GameMemCardMan.h"

template <> const char* dizov::SingletonHolder<Vyk::GameMemCardMan>::sName = "Vyk::TheGameMemCardMan";
