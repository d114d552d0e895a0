// The random-number object "random": a minimal-standard generator with a shuffle
// table of its own per object, so that equal seeds give equal sequences.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

constexpr int32_t kModulus = 2147483647;
constexpr int kTable = 32;

// random_seed sets state and clears last. The next draw sees this, fills the table and then serves
// values from it. The range is applied to the output in random_bang and has no effect on the
// sequence.
struct Random {
    object ob;
    int32_t range;
    int32_t state;
    int32_t table[kTable];
    // The last value drawn; 0 means that the table must be filled again.
    int32_t last;
    outlet *out;
};

ruvclass *s_random_class = nullptr;

int32_t step(int32_t s)
{
    // Computes 16807 * s modulo kModulus without leaving 32 bits, by splitting s at q = kModulus /
    // 16807, with r as the remainder. For s from 1 to kModulus - 1 the first product is at most
    // 16807 * 127772 = 2147464004. For s = 127773 the difference is -2836, which becomes
    // 2147480811.
    const int32_t q = 127773, r = 2836;
    int32_t next = 16807 * (s % q) - r * (s / q);
    return next < 0 ? next + kModulus : next;
}

int32_t draw(Random *x)
{
    if (x->state <= 0 || x->last == 0) {
        if (x->state <= 0) x->state = x->state == 0 ? 1 : (x->state == INT32_MIN ? INT32_MAX : -x->state);
        for (int k = 1; k <= 40; ++k) {
            x->state = step(x->state);
            // The first 8 values are thrown away; steps 9 to 40 fill the table from entry 31 down
            // to entry 0.
            if (k >= 9) x->table[40 - k] = x->state;
        }
    }
    int32_t y = x->table[0];
    x->state = step(x->state);
    // Dividing by 2 to the power of 26 maps a value below 2 to the power of 31 to an index from 0
    // to 31, so the divisor is tied to kTable.
    const int j = y / 67108864;
    y = x->table[j];
    x->table[j] = x->state;
    x->last = y;
    return y;
}

// Ranges beyond 32 bits are held at the largest 32-bit range.
int32_t range_of(atom_long n)
{
    if (n <= 1) return 1;
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

int64_t tick_count()
{
    static std::atomic<int64_t> last{0};
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    int64_t prev = last.load();
    int64_t next;
    // Shared by all random objects, and no two calls return the same value: two in the same
    // millisecond might get 1000 and 1001. A failed exchange reloads prev, and next is worked out
    // again.
    do {
        next = now > prev ? now : prev + 1;
    } while (!last.compare_exchange_weak(prev, next));
    return next;
}

void random_seed(Random *x, atom_long n)
{
    if (n != 0) {
        // Keeps the low 32 bits and negates them unsigned, which cannot overflow. Since draw makes
        // a negative state positive, seeds 5 and -5 give the same sequence.
        x->state = static_cast<int32_t>(-static_cast<uint32_t>(n));
        x->last = 0;
        return;
    }
    // Seed 0, also the default, takes the clock. One value is drawn from the tick and becomes the
    // actual seed.
    x->state = static_cast<int32_t>(-static_cast<uint32_t>(tick_count() & 0x7fffffff));
    x->last = 0;
    const int32_t drawn = draw(x);
    x->state = -drawn;
    x->last = 0;
}

void *random_new(atom_long range, atom_long seed)
{
    auto *x = static_cast<Random *>(object_alloc(s_random_class));
    if (!x) return nullptr;
    x->range = range > 0 ? range_of(range) : 1;
    // Ints in this right inlet arrive as in1.
    intin(x, 1);
    x->out = outlet_new(x, "int");
    random_seed(x, seed);
    return x;
}

void random_bang(Random *x)
{
    const int32_t y = draw(x);
    const int32_t r = x->range;
    atom_long out;
    if (r > 32766)
        out = y % r;
    else
        out = (static_cast<int64_t>(y % 32767) * r) / 32768;
    outlet_int(x->out, out);
}

void random_in1(Random *x, atom_long n)
{
    x->range = range_of(n);
}

void random_assist(Random *, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET && index == 0) std::strcpy(text, " Causes Random Number Output");
    if (kind == ASSIST_INLET && index == 1) std::strcpy(text, " Set the Random Number Range");
    if (kind == ASSIST_OUTLET && index == 0) std::strcpy(text, " Random Number Output");
}

}  // namespace

void random_initclass(void)
{
    if (s_random_class) return;
    ruvclass *c = class_new("random", as_method(random_new), nullptr, sizeof(Random), nullptr,
                            atomtype_deflong, atomtype_deflong, 0);
    class_addmethod(c, as_method(random_bang), "bang", 0);
    class_addmethod(c, as_method(random_in1), "in1", atomtype_long, 0);
    class_addmethod(c, as_method(random_seed), "seed", atomtype_deflong, 0);
    class_addmethod(c, as_method(random_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", atomtype_cant, 0);
    class_register(gensym("box"), c);
    s_random_class = c;
}
