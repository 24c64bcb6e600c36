#include "TupexParams.h"

#include <gtest/gtest.h>

TEST(TupexParams, ConstructedWithDefaults) {
    TupexParams const params;
    EXPECT_EQ(params.FilePath, "bbDepRotLib.bin");
    EXPECT_FALSE(params.Interpolation);
    EXPECT_TRUE(params.AutoCapByDefault);
    EXPECT_EQ(params.TypeParams[19].cfrmRT, 3.0);
    EXPECT_EQ(params.ResidueThreshold, 500);
}
