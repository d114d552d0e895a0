// Finding boxes in a patcher window: the view opens and closes its frame's find bar,
// searches its patcher (and the subpatchers below) once per turn of the main loop
// however many changes asked for it, shows the counts, steps through the matches,
// selects them and jumps into a subpatcher that holds matches. The matches are kept
// as box ids, so a box deleted since the search is simply not found again.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <string>
#include <vector>

#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcherview_command_table.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_find.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcher_context.h"
#include "ruv/patcherview.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"

// Keeps a view's find state, made on first use, and runs the search from a qelem, so that requests
// in quick succession lead to one search. The search takes its text and flags from the frame's
// find bar, replaces the kept matches and writes the counts back to the bar; stepping, selecting
// and jumping then work from the kept ids until the next search. The bar's contents are reached
// through registered functions, each tested before use, as an editor need not supply them. A
// locked view does not search itself but gives the bar another master.
struct PatcherviewFind {
    qelem *findqelem = nullptr;
    char findactive = 0;
    char findactivelocked = 0;
    std::vector<symbol *> matches;  // box ids, in the patcher's order
    // Subpatcher ids with their match counts.
    std::vector<std::pair<symbol *, long>> submatches;
    // Is -1 from a search until the first step, so that stepping on starts at match 0 and stepping
    // back at the last one.
    long index = -1;
};

namespace {

symbol *S(const char *text)
{
    return gensym(text);
}

bool live(object *x)
{
    return x && !object_isnogood(x);
}

void run_search(patcherview *x);

// Creates the state with its qelem on the first call, so any function that goes through it may
// allocate; code that must not, such as en_findstep, looks at x->find first.
PatcherviewFind &state(patcherview *x)
{
    if (!x->find) {
        x->find = new PatcherviewFind();
        x->find->findqelem = qelem_new(x, reinterpret_cast<method>(run_search));
    }
    return *x->find;
}

// The frame that holds the bar: the view's own.
PatcherFrameComponent *frame_of(patcherview *x)
{
    return x->frame;
}

juce::Component *bar_of(patcherview *x)
{
    PatcherFrameComponent *f = frame_of(x);
    return f ? f->getFindComponent() : nullptr;
}

const PatcherFrameBarMakers &makers()
{
    return patcher_frame_bar_makers();
}

void set_qelem(patcherview *x)
{
    qelem_set(state(x).findqelem);
}

void set_result(patcherview *x, int which, const juce::String &text)
{
    juce::Component *bar = bar_of(x);
    if (bar && makers().find_setresulttext) makers().find_setresulttext(bar, which, text);
}

void set_enablement(patcherview *x, bool on)
{
    juce::Component *bar = bar_of(x);
    if (bar && makers().find_setenablement) makers().find_setenablement(bar, on);
}

juce::String bar_text(patcherview *x)
{
    juce::Component *bar = bar_of(x);
    return bar && makers().find_gettext ? makers().find_gettext(bar) : juce::String();
}

// The format must match N exactly, which is why callers cast: %ld goes with long, %lld with long
// long. Text beyond 255 bytes is cut.
template <typename N>
std::string formatted(const char *format, N n)
{
    char line[256];
    std::snprintf(line, sizeof line, format, n);
    return line;
}

void run_search(patcherview *x)
{
    // Leaving here keeps the results of the last search, so a locked view still has its old
    // matches and counts.
    if (!x || x->freeing || x->locked) return;
    PatcherviewFind &f = state(x);
    juce::Component *bar = bar_of(x);
    const std::string text = bar_text(x).toStdString();
    const unsigned long flags = bar && makers().find_getflags ? makers().find_getflags(bar) : 0;
    f.matches.clear();
    f.submatches.clear();
    f.index = -1;
    long count = 0, subcount = 0;
    atom *found = nullptr, *sub = nullptr;
    jpatcher_find(reinterpret_cast<jpatcher *>(x->patcher), text.c_str(), static_cast<long>(flags), &count, &found,
                  &subcount, &sub);
    for (long i = 0; i < count && found; ++i)
        if (atom_gettype(found + i) == atomtype_sym) f.matches.push_back(atom_getsym(found + i));
    // The second list comes in pairs, a subpatcher id and its count, so pair i sits at atoms 2i
    // and 2i + 1, and subcount counts pairs, not atoms.
    for (long i = 0; sub && i < subcount; ++i)
        f.submatches.emplace_back(atom_getsym(sub + 2 * i), static_cast<long>(atom_getlong(sub + 2 * i + 1)));
    if (found) sysmem_freeptr(found);
    if (sub) sysmem_freeptr(sub);
    const long n = static_cast<long>(f.matches.size());
    set_enablement(x, n != 0);
    // The translated word is joined to the number format first, so that one match reads "1 match"
    // and none reads "0 matches" in English.
    set_result(x, 1, juce::String::fromUTF8(
                         formatted((std::string("%ld ") + str_tr(n == 1 ? "match" : "matches")).c_str(), n).c_str()));
    juce::String second;
    // One subpatcher shows the number of matches in it, several show the number of subpatchers:
    // counts of 4 and 2 in two subpatchers give "(2 subpatchers have matches)".
    if (f.submatches.size() == 1)
        second = juce::String::fromUTF8(
            formatted(str_tr("(%lld in a subpatcher)"), static_cast<long long>(f.submatches[0].second)).c_str());
    else if (f.submatches.size() > 1)
        second = juce::String::fromUTF8(
            formatted(str_tr("(%ld subpatchers have matches)"), static_cast<long>(f.submatches.size())).c_str());
    set_result(x, 2, second);
}

// The box of a kept match, or null when it went since the search.
object *match_box(patcherview *x, long i)
{
    const PatcherviewFind &f = state(x);
    if (i < 0 || i >= static_cast<long>(f.matches.size())) return nullptr;
    return jpatcher_getboxfromid(reinterpret_cast<jpatcher *>(x->patcher), f.matches[static_cast<size_t>(i)]);
}

// Replaces the selection, sending a count of 0 with a null pointer when the list is empty. The
// canvas takes the keyboard focus afterwards, but only while it is showing, as JUCE requires.
void select_boxes(patcherview *x, std::vector<object *> boxes)
{
    std::vector<atom> av(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) atom_setobj(&av[i], boxes[i]);
    object_attr_setvalueof(x, S("selectedboxes"), static_cast<long>(av.size()), av.empty() ? nullptr : av.data());
    object_method(x, S("scrollselectedobjectsintoview"), reinterpret_cast<void *>(1));
    if (x->canvas && x->canvas->isShowing()) x->canvas->grabKeyboardFocus();
}

void step(patcherview *x, int direction)
{
    PatcherviewFind &f = state(x);
    const long n = static_cast<long>(f.matches.size());
    // Steps wrap around. With 3 matches, forward goes from -1 to 0 and from 2 back to 0; backward
    // goes from -1 or 0 to 2. With no matches the range check below ends the step.
    if (direction > 0)
        f.index = f.index + 1 < n ? f.index + 1 : 0;
    else
        f.index = f.index > 0 ? f.index - 1 : n - 1;
    if (f.index < 0 || f.index >= n) return;
    object *box = match_box(x, f.index);
    // A match whose box has been deleted still takes its turn, and is passed on as an empty
    // selection.
    select_boxes(x, box ? std::vector<object *>{box} : std::vector<object *>{});
}

// ---- messages ----

void find_updatefind(patcherview *x)
{
    set_qelem(x);
}

void find_executefind(patcherview *x, const char *text)
{
    // A locked view takes no search text this way; jump_to therefore unlocks the view before it
    // sends this message.
    if (x->locked) return;
    patcherview_find(reinterpret_cast<object *>(x));
    juce::Component *bar = bar_of(x);
    if (bar && makers().find_settext) makers().find_settext(bar, juce::String::fromUTF8(text ? text : ""));
    set_qelem(x);
}

void find_next(patcherview *x)
{
    step(x, 1);
}

void find_prev(patcherview *x)
{
    step(x, -1);
}

void find_selectall(patcherview *x)
{
    std::vector<object *> boxes;
    const long n = static_cast<long>(state(x).matches.size());
    if (n < 1) return;
    for (long i = 0; i < n; ++i)
        if (object *b = match_box(x, i)) boxes.push_back(b);
    select_boxes(x, boxes);
}

void find_return(patcherview *x)
{
    // The new search only runs later, from the qelem, so the boxes shown here are those of the
    // search before.
    set_qelem(x);
    const long n = static_cast<long>(state(x).matches.size());
    for (long i = 0; i < n; ++i)
        if (object *b = match_box(x, i)) {
            atom a;
            atom_setobj(&a, b);
            patcherview_showboxes(reinterpret_cast<object *>(x), 1, &a, nullptr, 0, 1, 1, 0);
        }
}

void find_results1(patcherview *, double, double) {}

void jump_to(patcherview *x, symbol *id)
{
    jpatcher *sub = id ? jpatcher_frompatcherid(id) : nullptr;
    if (!sub) return;
    object *p = reinterpret_cast<object *>(sub);
    object *view = jpatcher_get_firstview(p);
    // A subpatcher without a view is opened first, since the search needs one to run in; if none
    // appears, the jump is given up.
    if (!view) {
        object_method(p, S("vis"));
        view = jpatcher_get_firstview(p);
    }
    const std::string text = bar_text(x).toStdString();
    if (!view || text.empty()) return;
    object_attr_setlong(view, S("locked"), 0);
    object_method(view, S("executefind"), const_cast<char *>(text.c_str()));
}

void find_results2(patcherview *x, double px, double py)
{
    const PatcherviewFind &f = state(x);
    if (f.submatches.empty()) return;
    if (f.submatches.size() == 1) {
        jump_to(x, f.submatches[0].first);
        return;
    }
    juce::PopupMenu menu;
    const juce::Colour text = juce::Colour(61, 53, 53);
    for (size_t i = 0; i < f.submatches.size(); ++i) {
        jpatcher *sub = jpatcher_frompatcherid(f.submatches[i].first);
        if (!sub) continue;
        char description[512] = {0};
        jpatcher_getdescription(sub, description, sizeof description);
        const long long c = f.submatches[i].second;
        // Holds the longest line: 511 bytes of description, up to 20 for the count and 11 for the
        // rest of the text make 542.
        char line[640];
        std::snprintf(line, sizeof line, "%s (%lld match%s)", description, c, c == 1 ? "" : "es");
        // Item ids start at 1 because JUCE answers 0 for a dismissed menu, and they follow the
        // index in submatches even when a vanished subpatcher was skipped: choosing id 3 opens
        // ids[2].
        menu.addColouredItem(static_cast<int>(i + 1), juce::String::fromUTF8(line), text);
    }
    // A copy, since the menu outlives this call and a search may refill submatches while it is
    // open.
    std::vector<symbol *> ids;
    for (const auto &s : f.submatches) ids.push_back(s.first);
    object *self = reinterpret_cast<object *>(x);
    juce::Rectangle<int> at(static_cast<int>(px), static_cast<int>(py), 1, 1);
    if (x->canvas && x->canvas->isShowing()) at = at.translated(x->canvas->getScreenX(), x->canvas->getScreenY());
    // The view may be gone when the menu ends: it is looked up again by its object.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(at), [self, ids](int chosen) {
        if (chosen < 1 || chosen > static_cast<int>(ids.size()) || !live(self)) return;
        if (patcherview *v = patcherview_cast(self)) jump_to(v, ids[static_cast<size_t>(chosen - 1)]);
    });
}

void find_done(patcherview *x)
{
    PatcherviewFind &f = state(x);
    f.findactive = 0;
    // Closing in a locked view ends both states; in an unlocked one the locked state is kept and
    // counts again once the view is locked.
    if (x->locked) f.findactivelocked = 0;
    if (PatcherFrameComponent *frame = frame_of(x)) frame->setFindVisible(false, false);
}

long find_enableselectall(patcherview *)
{
    return 1;
}

long find_active(patcherview *x)
{
    const PatcherviewFind &f = state(x);
    return x->locked ? f.findactivelocked : f.findactive;
}

void find_getfindtext(patcherview *x, char **out)
{
    if (!out) return;
    const juce::String text = bar_text(x);
    // The added byte is for the terminator, so "ab" takes 3 bytes. The memory is the caller's to
    // free, and when it cannot be had *out is null.
    const size_t size = text.getNumBytesAsUTF8() + 1;
    *out = static_cast<char *>(sysmem_newptr(static_cast<long>(size)));
    if (*out) std::memcpy(*out, text.toRawUTF8(), size);
}

void find_setfindtext(patcherview *x, const char *text)
{
    juce::Component *bar = bar_of(x);
    if (bar && makers().find_settext) makers().find_settext(bar, juce::String::fromUTF8(text ? text : ""));
}

void find_getfindflags(patcherview *x, unsigned long *flags)
{
    juce::Component *bar = bar_of(x);
    if (flags) *flags = bar && makers().find_getflags ? makers().find_getflags(bar) : 0;
}

void find_setfindflags(patcherview *x, unsigned long flags)
{
    juce::Component *bar = bar_of(x);
    if (bar && makers().find_setflags) makers().find_setflags(bar, flags);
}

void find_setresult1(patcherview *x, const char *text)
{
    set_result(x, 1, juce::String::fromUTF8(text ? text : ""));
}

void find_setresult2(patcherview *x, const char *text)
{
    set_result(x, 2, juce::String::fromUTF8(text ? text : ""));
}

void find_setenablement(patcherview *x, long on)
{
    set_enablement(x, on != 0);
}

// ---- commands ----

long cmd_find(patcherview *x, symbol *, long, atom *, atom *)
{
    patcherview_find(reinterpret_cast<object *>(x));
    return 0;
}

long cmd_findnext(patcherview *x, symbol *, long, atom *, atom *)
{
    step(x, 1);
    return 0;
}

long cmd_findprev(patcherview *x, symbol *, long, atom *, atom *)
{
    step(x, -1);
    return 0;
}

long en_find(patcherview *x, symbol *)
{
    return frame_of(x) && bar_of(x) ? 1 : 0;
}

long en_findstep(patcherview *x, symbol *)
{
    // x->find is tested first so that asking whether the command is enabled does not create the
    // state.
    return x->find && find_active(x) ? 1 : 0;
}

constexpr const char *kFind = "find", *kFindNext = "findnext", *kFindPrev = "findprev";

}  // namespace

void patcherview_find(object *view)
{
    patcherview *x = patcherview_cast(view);
    if (!x) return;
    PatcherFrameComponent *frame = frame_of(x);
    juce::Component *bar = bar_of(x);
    if (!frame || !bar) return;
    object *master = view;
    // A locked view opens the bar only if its find master is alive, knows "showfind" and answers
    // it with a component; an unlocked view is its own master.
    if (x->locked) {
        master = x->findmaster;
        juce::Component *shown = nullptr;
        if (!live(master) || !zgetfn(master, S("showfind"))) return;
        object_method(master, S("showfind"), &shown);
        if (!shown) return;
    }
    const long selectAll =
        zgetfn(master, S("find_enableselectall"))
            ? static_cast<long>(reinterpret_cast<intptr_t>(object_method(master, S("find_enableselectall"))))
            : 0;
    frame->setFindVisible(true, selectAll != 0);
    PatcherviewFind &f = state(x);
    f.findactive = 1;
    if (x->locked) f.findactivelocked = 1;
    if (makers().find_setmaster) makers().find_setmaster(bar, master);
    if (makers().find_activate) makers().find_activate(bar, true);
}

// Queues a search only while find is open, and does not create the state for views that never used
// it.
void patcherview_find_boxes_changed(patcherview *x)
{
    if (x && x->find && x->find->findactive) set_qelem(x);
}

void patcherview_find_free(patcherview *x)
{
    if (!x || !x->find) return;
    // The qelem goes first, since a call still queued would run run_search on the view, which
    // could make the state anew.
    if (x->find->findqelem) qelem_free(x->find->findqelem);
    delete x->find;
    x->find = nullptr;
}

void patcherview_register_find_methods(ruvclass *c)
{
    // The handlers take native arguments such as pointers and doubles, so they are registered as
    // atomtype_cant, callable from code but not by a patcher message.
    const auto add = [c](auto fn, const char *name) { class_addmethod(c, M(fn), name, atomtype_cant, 0); };
    add(find_updatefind, "updatefind");
    add(find_updatefind, "findtextchanged");
    add(find_executefind, "executefind");
    add(find_next, "findnextclicked");
    add(find_prev, "findprevclicked");
    add(find_selectall, "findselectallclicked");
    add(find_return, "findreturnkeypressed");
    add(find_results1, "findresults1clicked");
    add(find_results2, "findresults2clicked");
    add(find_done, "finddoneclicked");
    add(find_enableselectall, "find_enableselectall");
    add(find_active, "find_active");
    add(find_getfindtext, "getfindtext");
    add(find_setfindtext, "setfindtext");
    add(find_getfindflags, "getfindflags");
    add(find_setfindflags, "setfindflags");
    add(find_setresult1, "setfindresult1text");
    add(find_setresult2, "setfindresult2text");
    add(find_setenablement, "setfindenablement");
    add_command<&kFind>(c, M(cmd_find), M(en_find));
    add_command<&kFindNext>(c, M(cmd_findnext), M(en_findstep));
    add_command<&kFindPrev>(c, M(cmd_findprev), M(en_findstep));
}
