#include "code/camera/Scenes.h"

template <> const char* dizov::SingletonHolder<User_VOZAdadiRudovid>::sName = "TheVOZAdadiRudovid";
