// Replays every saved input of every fuzz target (fuzz/corpus/<target>/*) through the
// target's own checks, so the cases that once failed keep being run with the tests.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/SeedWriter.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vardexfuzz
{
void PrintTo (const RegisteredTarget& target, std::ostream* os)
{
    *os << target.name;
}

// Collects the failed checks of the input being replayed; while it is null, a failure goes
// straight to GoogleTest.
static std::vector<std::string>* currentFailures = nullptr;

// Returns instead of aborting, so the target runs on past a failed check and one input can report
// several.
void checkFailed (const char* file, int line, const char* expression)
{
    const auto message = std::string (file) + ":" + std::to_string (line) + ": " + expression;
    if (currentFailures != nullptr)
        currentFailures->push_back (message);
    else
        ADD_FAILURE() << message;
}
}

namespace
{
juce::File corpusFolder (const char* target)
{
    return juce::File (VARDEX_FUZZ_CORPUS_DIR).getChildFile (target);
}

class FuzzCorpus : public ::testing::TestWithParam<vardexfuzz::RegisteredTarget>
{
};

TEST_P (FuzzCorpus, EverySavedInputHoldsTheTargetsChecks)
{
    const auto target = GetParam();
    const auto folder = corpusFolder (target.name);
    auto files = folder.findChildFiles (juce::File::findFiles, false);
    // A fixed order makes runs repeatable where targets share a processor whose state carries
    // over.
    files.sort();
    // An absent or empty corpus folder fails here, so a target cannot pass without replaying
    // anything.
    ASSERT_FALSE (files.isEmpty()) << "no saved inputs in " << folder.getFullPathName();

    for (const auto& file : files)
    {
        juce::MemoryBlock input;
        ASSERT_TRUE (file.loadFileAsData (input)) << file.getFullPathName();
        std::vector<std::string> failures;
        vardexfuzz::currentFailures = &failures;
        target.function (static_cast<const std::uint8_t*> (input.getData()), input.getSize());
        // failures is destroyed at the end of this pass, so the pointer is cleared before it can
        // dangle.
        vardexfuzz::currentFailures = nullptr;
        for (const auto& failure : failures)
            ADD_FAILURE() << file.getFileName() << ": " << failure;
    }
}

// GoogleTest asks for these values in InitGoogleTest, after static initialisation, so targets
// registered from other source files are included.
INSTANTIATE_TEST_SUITE_P (Targets, FuzzCorpus,
                          ::testing::ValuesIn (vardexfuzz::registeredTargets()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
}

int main (int argc, char** argv)
{
    // Only this exact form writes seeds, into a folder resolved against the working directory, and
    // no tests run.
    if (argc == 3 && juce::String (argv[1]) == "--write-seeds")
    {
        vardexfuzz::writeSeeds (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        return 0;
    }

    vardexfuzz::initialiseOnce();
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
