// Finding an element of a sequence by looking from both of its ends at once: the
// canvas's lists of components lose their members mostly from one end or the other
// (a selection deleted from its first box on, undone from its last), and each is
// then found in a step or two rather than after a walk over the others.
#pragma once

#include <cstddef>

template <typename Sequence, typename Pred>
typename Sequence::iterator find_from_both_ends(Sequence &s, Pred matches)
{
    for (size_t front = 0, back = s.size(); front < back; ++front, --back) {
        if (matches(s[back - 1])) return s.begin() + static_cast<std::ptrdiff_t>(back - 1);
        if (matches(s[front])) return s.begin() + static_cast<std::ptrdiff_t>(front);
    }
    return s.end();
}
