#pragma once

/*  The first index at which a test that changes its answer at most once turns
    true: the clock's counts (ClockLanes.h) and the envelope's stretches
    (SampleStage.h) both ask it of positions that rise by the same increment from
    sample to sample, so a straight line guesses the answer to within a sample
    or so, and a walk from the guess settles it exactly. A bisection's branches
    could not be predicted; these can, and a search costs a test or two.
*/
namespace OrvantiSearch
{
/** The first index from `first` to `end` - 1 where `test` holds, or `end`; for a
    test that, once it holds, holds for every later index. The walk starts at
    `guess`; any guess, NaN included, still gives the exact answer, only later
    (MonotoneSearchTests). */
template <typename Test>
inline int firstWhere (int first, int end, double guess, Test&& test) noexcept
{
    // Where the last does not hold, none does: a segment within one repeat, or
    // one that stays in its step, learns that from one test.
    if (first >= end || ! test (end - 1))
        return end;

    // test (end - 1) holds, so the answer lies in [first, end - 1].
    auto n = guess >= (double) first && guess < (double) end ? (int) guess : (guess >= (double) end ? end - 1 : first);

    while (n > first && test (n - 1))
        --n;

    while (n < end - 1 && ! test (n))
        ++n;

    return n;
}
} // namespace OrvantiSearch
