#include "code/util/ExceptionManager.h"
#include "code/util/HomeButton.h"

template <> const char* dizov::SingletonHolder<Vyk::ExceptionManager>::sName = "Vyk::TheExceptionManager";
template <> const char* dizov::SingletonHolder<Vyk::HomeButton>::sName = "Vyk::TheHomeButton";
