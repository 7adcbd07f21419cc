#include "engine/SampleStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The envelope's searches start where a straight line through the ends would
// cross; the answer they give must not depend on how good that guess is.

TEST (EnvelopeSearch, TheFirstIndexWhereATestHoldsIsExactWhateverTheGuess)
{
    const auto nan = std::nan ("");
    const auto infinity = std::numeric_limits<double>::infinity();

    for (int first : { 0, 5 })
        for (int length : { 0, 1, 2, 9, 64, 256 })
        {
            const auto end = first + length;

            for (int answer = first; answer <= end; ++answer)
                for (double guess : { nan, -infinity, infinity, -3.0, (double) first, answer - 7.5, answer - 1.0, answer - 0.5, (double) answer, answer + 1.0, answer + 6.0, 1e300 })
                {
                    const auto found = OrvantiSampleStage::firstWhere (first, end, guess, [&] (int j)
                        {
                            EXPECT_TRUE (j >= first && j < end) << "tested out of range: " << j;
                            return j >= answer; });

                    EXPECT_EQ (found, answer) << "from " << first << " to " << end << ", guess " << guess;
                }
        }
}
