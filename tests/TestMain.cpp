// Test entry point: every test runs with HOME pointing at a fresh temporary folder,
// so nothing touches the real user's application-data folder.
#include <gtest/gtest.h>
#include "support/TestEnvironment.h"

int main (int argc, char** argv)
{
    vardextest::useTemporaryHome();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
