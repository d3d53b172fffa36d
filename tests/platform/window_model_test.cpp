#include <gtest/gtest.h>

#include "platform/gui/window_model.h"

TEST(WindowModel, Placeholder) {}
