#include <gtest/gtest.h>
TEST(HelperServiceWin32Test, Placeholder) {}
