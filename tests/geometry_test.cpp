#include "cube/geometry.h"
#include <gtest/gtest.h>
TEST(Geometry, Placeholder) { SUCCEED(); }
