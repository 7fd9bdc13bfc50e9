#pragma once
// What every test source reads first, precompiled once for all test binaries: parsing the test
// framework's header alone costs more than a second a source.
#include <gtest/gtest.h>

#include "tests/support/TestPaths.h"
