/*
 * Fills the shared table of substance types to its limit and checks that one more is refused while
 * the known ones stay available. Serials are expected from 1, so no type may have been made
 * earlier in the same process.
 */
#include "Elements.h"
#include "Substance.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Chemistry::ElementInfo;
using Chemistry::Substance;

TEST(SubstanceLimit, FiftyTypesAtMost) {
    // Charges from 0.00 to 0.49 in steps of 0.01 stay distinct after rounding, so each pass adds a
    // type.
    for (int i = 0; i < Substance::MaxTypes; ++i)
        ASSERT_EQ(Substance::Make(ElementInfo::C, i * 0.01, 0)->Serial(), i + 1);
    try {
        Substance::Make(ElementInfo::N, 0, 0);
        FAIL();
    } catch (char const* error) {
        EXPECT_EQ(std::string(error).rfind(
                      "\n\nError: Number of substance types exceeds the limit\nfile \"Atoms\" line ", 0),
                  0u)
            << error;
    }
    // Known types are still handed out, and the failed request left no trace.
    EXPECT_EQ(Substance::Make(ElementInfo::C, 0.49, 0)->Serial(), 50);
    EXPECT_THROW(Substance::Make(ElementInfo::N, 0, 0), char const*);
    EXPECT_EQ(Substance::Get(50)->Charge(), 0.49);
}

}  // namespace
