// The tests' entry point: the program introduced to the platform as its own
// entry point does, then every test.
#include <gtest/gtest.h>

#include "app/Program.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    IntroduceProgram();
    return RUN_ALL_TESTS();
}
