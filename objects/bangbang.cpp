// The bangbang object ("b"): turns any message into a series of bangs, sent from the
// rightmost outlet to the leftmost.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/class.h"
#include "ruv/internals.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

using namespace ruv::internals;

// Answers a bang, int, float or other message with one bang from each outlet, ignoring the
// message's content. The argument sets the number of outlets, up to this limit. They are stored in
// the order they are made, right to left, so a plain forward walk in bangbang_bang gives the
// right-to-left firing order.
constexpr long kMaxBangs = 40;

struct Bangbang {
    object ob;
    // The array is allocated in bangbang_new and released in bangbang_free; it holds count
    // entries.
    outlet **outlets;  // [0] is the rightmost
    int16_t count;
    void *obex;
};

ruvclass *s_bangbang_class = nullptr;

void *bangbang_new(atom_long n)
{
    auto *x = static_cast<Bangbang *>(object_alloc(s_bangbang_class));
    if (!x) return nullptr;
    // Zero or less gives 2 outlets, 1 to 40 are taken as they are, and 50 gives 40. The limit is
    // applied before the cast, so the result fits 16 bits.
    x->count = static_cast<int16_t>(n <= 0 ? 2 : (n > kMaxBangs ? kMaxBangs : n));
    x->outlets = static_cast<outlet **>(sysmem_newptrclear(x->count * static_cast<long>(sizeof(outlet *))));
    if (!x->outlets) {
        // Without the array there is nowhere to keep the outlets, so creation fails as a whole.
        object_free(x);
        return nullptr;
    }
    // Made last, the leftmost outlet ends up first.
    for (long i = 0; i < x->count; ++i) x->outlets[i] = outlet_new(x, "bang");
    return x;
}

void bangbang_free(Bangbang *x)
{
    sysmem_freeptr(x->outlets);
}

void bangbang_bang(Bangbang *x)
{
    // Starts at the rightmost outlet; turning the loop round would reverse the order patches see.
    for (long i = 0; i < x->count; ++i) outlet_bang(x->outlets[i]);
}

void bangbang_int(Bangbang *x, atom_long)
{
    bangbang_bang(x);
}

void bangbang_float(Bangbang *x, double)
{
    bangbang_bang(x);
}

// Takes messages that have no method of their own; the selector and arguments are dropped.
void bangbang_anything(Bangbang *x, symbol *, long, atom *)
{
    bangbang_bang(x);
}

// index counts outlets from the left, the reverse of the outlets array: with 3 outlets, index 2 is
// outlets[0], which fires first. The test for the first bang comes before the test for index 0, so
// a single outlet is described as the first bang.
void bangbang_assist(Bangbang *x, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET)
        std::strcpy(text, "Any Message, Repeated as One or More bangs");
    else if (kind == ASSIST_OUTLET && index == x->count - 1)
        std::strcpy(text, "First bang Output");
    else if (kind == ASSIST_OUTLET && index == 0)
        std::strcpy(text, "Last bang Output");
    else if (kind == ASSIST_OUTLET)
        std::strcpy(text, "bang Output After Right Outlet");
}

}  // namespace

void bangbang_initclass(void)
{
    if (s_bangbang_class) return;
    ruvclass *c = class_new("bangbang", as_method(bangbang_new), as_method(bangbang_free),
                            static_cast<long>(sizeof(Bangbang)), nullptr, atomtype_deflong, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(Bangbang, obex));
    class_addmethod(c, as_method(bangbang_bang), "bang", 0);
    class_addmethod(c, as_method(bangbang_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(bangbang_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(bangbang_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, as_method(bangbang_assist), "assist", atomtype_cant, 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("b"));
    s_bangbang_class = c;
}
