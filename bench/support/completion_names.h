// The names the completion benchmarks query: 5,000 class names in the object name
// table and 1,000 of them in the typing history, made of three syllables each so that
// a typed text matches some names and not others.
#pragma once

#include <string>

#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/userhistory.h"

namespace ruvbench {

inline std::string completion_name(long i)
{
    static const char *const syllables[] = {"me", "tro", "fo", "li", "ne", "pa", "ck", "ze", "ro", "gen"};
    return std::string(syllables[i % 10]) + syllables[(i / 10) % 10] + syllables[(i / 100) % 10] + "_" +
           std::to_string(i);
}

inline void fill_completion_tables()
{
    static bool done = false;
    if (done) return;
    done = true;
    for (long i = 0; i < 5000; ++i) {
        symbol *s = gensym(completion_name(i).c_str());
        nametab_add(s, s, nullptr, 0);
    }
    for (long i = 0; i < 1000; ++i)
        userhistory_add(gensym("newobj"), gensym(completion_name(i * 5).c_str()), gensym("object"), gensym(""));
}

}  // namespace ruvbench
