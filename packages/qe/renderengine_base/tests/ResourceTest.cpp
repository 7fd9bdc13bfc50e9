#include <gtest/gtest.h>
#include "renderengine_base/Resources.h"
TEST(Placeholder, Builds) {}
