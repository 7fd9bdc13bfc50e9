#include "vykrender/TextureMan.h"

template <> const char* dizov::SingletonHolder<TextureMan>::sName = "Vyk::TheTextureMan";
