// The swap and fswap objects: a number in the left inlet goes out of the right outlet
// and the value held from the right inlet out of the left one. One legacy class made
// under both creation names; fswap keeps its left value as a float.
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/legacy.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

// Left and right are unions, and left_isfloat and right_isfloat say which member of each is valid.
// Both flags are fixed at creation, the first by the object's name and the second by its argument,
// so writers must store the matching kind.
struct Swap {
    object ob;
    atom_word left;
    atom_word right;
    outlet *right_out;
    char left_isfloat;
    short right_isfloat;
    outlet *left_out;
};

messlist *s_swap_class = nullptr;

void send_left_value(Swap *x)
{
    if (x->left_isfloat)
        outlet_float(x->right_out, x->left.v_float);
    else
        outlet_int(x->right_out, x->left.v_long);
}

void send_right_value(Swap *x)
{
    if (x->right_isfloat)
        outlet_float(x->left_out, x->right.v_float);
    else
        outlet_int(x->left_out, x->right.v_long);
}

// The right outlet fires before the left, in the usual right to left order. A bang alone sends
// both held values again.
void swap_bang(Swap *x)
{
    send_left_value(x);
    send_right_value(x);
}

// The number is stored in the kind that left uses, then both values go out. With 5 held on the
// right, an input of 3 sends 3 from the right outlet and then 5 from the left.
void swap_int(Swap *x, atom_long n)
{
    if (x->left_isfloat)
        x->left.v_float = static_cast<double>(n);
    else
        x->left.v_long = n;
    swap_bang(x);
}

// Under the name swap the fraction is lost, so 3.7 goes out as 3; fswap keeps 3.7.
void swap_float(Swap *x, double f)
{
    if (x->left_isfloat)
        x->left.v_float = f;
    else
        x->left.v_long = truncate_long(f);
    swap_bang(x);
}

// No kind check is made here: swap_new adds an int inlet only when right holds an int, and a float
// inlet, which leads to swap_ft1, otherwise.
void swap_in1(Swap *x, atom_long n)
{
    x->right.v_long = n;
}

void swap_ft1(Swap *x, double f)
{
    x->right.v_float = f;
}

void swap_assist(Swap *, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET && index == 0)
        std::strcpy(text, " Sets Value for Right Outlet, Causes Output");
    else if (kind == ASSIST_INLET && index == 1)
        std::strcpy(text, " Sets Value for Left Outlet");
    else if (kind == ASSIST_OUTLET && index == 0)
        std::strcpy(text, " Value From Right Inlet");
    else if (kind == ASSIST_OUTLET && index == 1)
        std::strcpy(text, " Value From Left Inlet");
}

void swap_setup()
{
    // No free method is given, as the struct owns no memory of its own.
    c_new(gensym("swap"), nullptr, sizeof(Swap), 0, 0);
    c_addmess(as_method(swap_bang), gensym("bang"), 0);
    c_addmess(as_method(swap_int), gensym("int"), atomtype_long, 0);
    c_addmess(as_method(swap_float), gensym("float"), atomtype_float, 0);
    c_addmess(as_method(swap_in1), gensym("in1"), atomtype_long, 0);
    c_addmess(as_method(swap_ft1), gensym("ft1"), atomtype_float, 0);
    c_addmess(as_method(stdinletinfo), gensym("inletinfo"), atomtype_cant, 0);
    c_addmess(as_method(swap_assist), gensym("assist"), atomtype_cant, 0);
}

}  // namespace

void *swap_new(symbol *s, long argc, atom *argv)
{
    // Extra arguments only cause a warning; the object is still made from the first.
    if (argc > 1) warn("swap: too many arguments");
    auto *x = static_cast<Swap *>(box_obj_new(&s_swap_class, as_method(swap_setup)));
    if (!x) return nullptr;
    // A null name counts as swap.
    x->left_isfloat = s && std::strcmp(s->name, "fswap") == 0;
    x->left.v_long = 0;
    if (x->left_isfloat) x->left.v_float = 0.0;
    x->right.v_long = 0;
    // The type of the first argument picks the kind of right for good: 5 makes it an int and 5.0 a
    // float. Without an argument, or with a symbol, it is the int 0.
    if (argc > 0 && argv && argv[0].type == atomtype_long) {
        x->right.v_long = argv[0].value.v_long;
    } else if (argc > 0 && argv && argv[0].type == atomtype_float) {
        x->right.v_float = argv[0].value.v_float;
        x->right_isfloat = 1;
    }
    const char *type = x->right_isfloat ? "float" : "int";
    // This outlet is made before left_out, which places it on the right.
    x->right_out = outlet_new(x, type);
    if (x->right_isfloat)
        floatin(x, 1);
    else
        intin(x, 1);
    x->left_out = outlet_new(x, type);
    return x;
}
