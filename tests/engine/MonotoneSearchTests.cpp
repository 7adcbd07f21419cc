#include "engine/MonotoneSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The clock's counts and the envelope's searches start where a straight line
// through the ends would cross; the answer they give must not depend on how
// good that guess is, and a good guess must settle it in a few tests.

TEST (MonotoneSearch, TheFirstIndexWhereATestHoldsIsExactWhateverTheGuess)
{
    const auto nan = std::nan ("");
    const auto infinity = std::numeric_limits<double>::infinity();

    for (int first : { 0, 5 })
        for (int length : { 0, 1, 2, 7, 9, 64, 256 })
        {
            const auto end = first + length;

            for (int answer = first; answer <= end; ++answer)
                for (double guess : { nan, -infinity, infinity, -3.0, 0.0, (double) first, answer - 7.5, answer - 5.5, answer - 1.0, answer - 0.5, answer - 0.25, (double) answer, answer + 0.75, answer + 1.0, answer + 6.0, answer + 9.0, 1e300 })
                {
                    auto tests = 0;
                    const auto found = OrvantiSearch::firstWhere (first, end, guess, [&] (int j)
                        {
                            EXPECT_TRUE (j >= first && j < end) << "tested out of range: " << j;
                            ++tests;
                            return j >= answer; });

                    EXPECT_EQ (found, answer) << "from " << first << " to " << end << ", guess " << guess;

                    // A guess within one of the answer settles it in at most four tests, the
                    // first the last index's.
                    if (std::abs (guess - answer) <= 1.0)
                    {
                        EXPECT_LE (tests, 4) << "from " << first << " to " << end << ", guess " << guess;
                    }
                }
        }
}
