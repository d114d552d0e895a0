// The cords of a patcher by each box they touch: the oldest in the box's slot, the
// others in a list kept in the order they were listed.
#include "patcher/document/cords_at_box.h"

#include <algorithm>
#include <new>

#include "patcher/boxes/jpatchline_internal.h"

namespace {

// End 0 is box1 and any other value box2. The result is null for an end not yet joined, so callers
// test it before listing.
object *end_of(const object *line, int end)
{
    const auto *l = reinterpret_cast<const jpatchline *>(line);
    return end == 0 ? l->box1 : l->box2;
}

}  // namespace

// Numbers follow the order of lines, starting from 0 because sleep resets next_. The flag goes up
// before the loop since add does nothing while asleep; when add fails it calls sleep, and the
// lowered flag ends the loop.
bool CordsAtBox::wake(const std::vector<object *> &lines)
{
    if (awake_) return true;
    awake_ = true;
    for (object *line : lines) {
        add(line);
        if (!awake_) return false;
    }
    return true;
}

void CordsAtBox::sleep()
{
    // The slots own their lists through raw pointers, so each list is deleted before the map is
    // cleared.
    byBox_.all_keys([this](object *box) {
        if (Slot *s = byBox_.find(box)) delete s->more;
        return true;
    });
    byBox_.clear();
    next_ = 0;
    awake_ = false;
}

// Keeps the slot's cord the lowest number and the list ascending. With 3 in the slot and 5, 8 in
// the list, 4 goes before 5, while 1 takes the slot and 3 goes to the front of the list. A false
// answer can leave the entry half placed, so callers then put the whole index to sleep.
bool CordsAtBox::list_under(object *box, Entry e)
{
    if (Slot *s = byBox_.find(box)) {
        if (!s->more) {
            s->more = new (std::nothrow) std::vector<Entry>;
            if (!s->more) return false;
        }
        // Nearly always the newest; a cord given its other end later goes in its place.
        std::vector<Entry> &more = *s->more;
        if (e.number < s->first.number) std::swap(e, s->first);
        auto at = std::upper_bound(more.begin(), more.end(), e.number,
                                   [](uint64_t n, const Entry &x) { return n < x.number; });
        try {
            more.insert(at, e);
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }
    return byBox_.set(box, Slot{e, nullptr});
}

void CordsAtBox::add(object *line)
{
    if (!awake_ || !line) return;
    const Entry e{line, next_++};
    object *from = end_of(line, 0), *to = end_of(line, 1);
    bool ok = !from || list_under(from, e);
    if (ok && to && to != from) ok = list_under(to, e);
    if (!ok) sleep();
}

bool CordsAtBox::number_under(object *box, object *line, uint64_t &number) const
{
    const Slot *s = box ? byBox_.find(box) : nullptr;
    if (!s) return false;
    if (s->first.line == line) {
        number = s->first.number;
        return true;
    }
    if (s->more)
        for (const Entry &e : *s->more)
            if (e.line == line) {
                number = e.number;
                return true;
            }
    return false;
}

// Called once the cord already holds box, as the ends are read from the cord itself. Its number
// comes from the other end, or else from was, so an old cord numbered 2 lands between 1 and 7
// under its new box.
void CordsAtBox::end_given(object *line, object *was, object *box)
{
    if (!awake_ || !line || !box || was == box) return;
    object *from = end_of(line, 0), *to = end_of(line, 1);
    object *other = box == to ? from : to;
    uint64_t number = 0;
    if (!number_under(other, line, number) && !(was && number_under(was, line, number))) {
        // Listed under neither end: it takes its place as the newest.
        add(line);
        return;
    }
    // A cord from a box to itself is listed there once.
    if (was && was != other) unlist_under(was, line);
    uint64_t already = 0;
    if (number_under(box, line, already)) return;
    if (!list_under(box, Entry{line, number})) sleep();
}

// The oldest of the list moves up when the slot's cord leaves, and a box left with no cord loses
// its entry.
void CordsAtBox::unlist_under(object *box, object *line)
{
    Slot *s = byBox_.find(box);
    if (!s) return;
    if (s->first.line == line) {
        if (!s->more || s->more->empty()) {
            delete s->more;
            byBox_.erase(box);
            return;
        }
        s->first = s->more->front();
        s->more->erase(s->more->begin());
    } else if (s->more) {
        auto it = std::find_if(s->more->begin(), s->more->end(), [line](const Entry &e) { return e.line == line; });
        if (it != s->more->end()) s->more->erase(it);
    }
    if (s->more && s->more->empty()) {
        delete s->more;
        s->more = nullptr;
    }
}

// The cord must still hold its ends here, because they tell which boxes list it.
void CordsAtBox::remove(object *line)
{
    if (!awake_ || !line) return;
    object *from = end_of(line, 0), *to = end_of(line, 1);
    if (from) unlist_under(from, line);
    if (to && to != from) unlist_under(to, line);
}

// While asleep this gives an empty list, the same as for a box with no cords, so awake() has to be
// checked first.
void CordsAtBox::cords_of(const object *box, std::vector<object *> &out) const
{
    out.clear();
    const Slot *s = box ? byBox_.find(const_cast<object *>(box)) : nullptr;
    if (!s) return;
    out.push_back(s->first.line);
    if (s->more)
        for (const Entry &e : *s->more) out.push_back(e.line);
}
