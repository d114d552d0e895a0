// A calendar of fixed events per date range for the calendar stream's tests, answering
// the two messages the stream asks of the activity calendar; bind it to "##calhack##"
// as the calendar window binds its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ruv/calendar.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"

namespace ruvtest {

struct FixtureCalendar {
    object ob;
};

// The events of each range, in order; the tests fill it and clear it with clear_ranges.
inline std::map<std::string, std::vector<datedevent>> &calendar_ranges()
{
    static std::map<std::string, std::vector<datedevent>> ranges;
    return ranges;
}

inline object *fixture_calendar()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("fixture_calendar", nullptr, nullptr, sizeof(FixtureCalendar), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(+[](FixtureCalendar *, symbol *range) -> long {
                            return static_cast<long>(calendar_ranges()[range->name].size());
                        }),
                        "numitemsinrange", atomtype_cant, 0);
        class_addmethod(
            k,
            reinterpret_cast<method>(+[](FixtureCalendar *, symbol *range, long n, datedevent **e) -> long {
                auto &list = calendar_ranges()[range->name];
                if (n < 0 || n >= static_cast<long>(list.size())) return -1;
                *e = &list[static_cast<size_t>(n)];
                return 0;
            }),
            "getnthiteminrange", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

// A document opened at the time (system seconds).
inline void add_event(const char *range, int64_t time, const char *path, const char *name)
{
    calendar_ranges()[range].push_back(
        {time, gensym("document"), string_new(path), string_new(name), gensym("JSON"), gensym("patcher")});
}

inline void clear_ranges()
{
    for (auto &[range, list] : calendar_ranges())
        for (datedevent &e : list) {
            object_free(e.pathname);
            object_free(e.name);
        }
    calendar_ranges().clear();
}

}  // namespace ruvtest
