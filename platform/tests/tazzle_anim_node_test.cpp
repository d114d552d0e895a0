// The engine's animation node: local transforms composed from position, anchor,
// orientation and scale; look-at and direction; parent chains with their inherit
// switches; a parent chain that loops; the drawable link, kinds, clone and the
// animation messages; bad input refused with a console error; and the product of the
// matrices they are made of.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.h"
#include "platform/tazzle/tazzle_anim_node.h"
#include "platform/tazzle/tazzle_matrix4.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// A node freed at the end of the test.
struct NodeRef {
    // Made without arguments, so the node gets a generated name; tests link nodes by reading
    // name->name.
    NodeRef() : x(static_cast<t_tzl_anim_node *>(tzl_object_new(S("tzl_anim_node")))) {}
    ~NodeRef() { tzl_object_free(x); }
    // A copy would free the same node twice. A vector of these can still be built with a fixed
    // length, since its elements are constructed in place.
    NodeRef(const NodeRef &) = delete;
    NodeRef &operator=(const NodeRef &) = delete;
    t_tzl_anim_node *x;
};

// Sends "name v1 v2 ...; name ..." (numbers as floats, the rest as symbols); answers the
// result of the last message.
long send(void *node, const std::string &script)
{
    // Messages are sent in order and later ones run even if an earlier one fails. Only the last
    // result is returned, so a script with several messages reports just its final one.
    std::stringstream all(script);
    std::string line;
    long result = 0;
    while (std::getline(all, line, ';')) {
        std::stringstream words(line);
        std::string name, word;
        words >> name;
        // An empty script sends nothing, which lets a table row stand for a node just as it was
        // made.
        if (name.empty()) continue;
        std::vector<atom> av;
        while (words >> word) {
            atom a;
            char *end = nullptr;
            // A word counts as a number only if strtod consumes all of it; "two" or "xyz" becomes
            // a symbol.
            const double v = strtod(word.c_str(), &end);
            if (end && *end == '\0')
                atom_setfloat(&a, v);
            else
                atom_setsym(&a, S(word.c_str()));
            av.push_back(a);
        }
        atom rv;
        // Set to 0 beforehand, so a message that leaves its answer alone reads as success.
        atom_setlong(&rv, 0);
        result = tzl_object_method_typed(node, S(name.c_str()), (long)av.size(), av.data(), &rv);
        // A non-zero dispatch status wins. Otherwise the value the method answered is the result,
        // so both ways of reporting failure come out non-zero.
        if (!result) result = atom_getlong(&rv);
    }
    return result;
}

std::vector<float> get(void *node, const char *attr)
{
    // Sixteen floats hold the largest attribute read here, a 4 by 4 matrix. The returned vector
    // has the attribute's own length, such as 3 for a position or 4 for a quaternion.
    float v[16] = {};
    const long n = tzl_attr_getfloat_array(node, S(attr), 16, v);
    return std::vector<float>(v, v + n);
}

// The world transform applied to a point.
std::vector<float> transformed(void *node, const std::vector<float> &p)
{
    const std::vector<float> m = get(node, "worldtransform");
    EXPECT_EQ(m.size(), 16u);
    // EXPECT_EQ does not stop the function, so this return keeps the indexing below inside the
    // vector.
    if (m.size() != 16) return {};
    std::vector<float> out(3);
    // The matrix is stored column by column with the translation in entries 12 to 14. With
    // position 1 2 3, the point (1, 0, 0) gives (1 + 1, 0 + 2, 0 + 3) = (2, 2, 3).
    for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    return out;
}

void expect_near(const std::vector<float> &got, const std::vector<float> &want, const std::string &what)
{
    // A failed ASSERT leaves only this helper, so the calling test goes on. The size check has to
    // come first, as the loop indexes got by want's length.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << what << " [" << i << "]";
}

// The matrix product T := A · B (column order) against the sum written out, also into
// either operand.
TEST(TazzleMatrix4, ProductsOfColumnOrderMatricesAlsoInPlace)
{
    float a[16], b[16], expected[16];
    // The entries are small multiples of a half and a quarter, so products and sums are exact in
    // float and can be compared for equality. For i = 3, a is 2 - 2.5 = -0.5 and b is 2.25 - 3 =
    // -0.75.
    for (int i = 0; i < 16; ++i) a[i] = (float)(i * i % 7) - 2.5f, b[i] = (float)(i % 5) * 0.75f - (float)i;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            // Row and column sit at 4 * column + row, so k walks along a row of a and down a
            // column of b.
            for (int k = 0; k < 4; ++k) sum += a[4 * k + row] * b[4 * c + k];
            expected[4 * c + row] = sum;
        }
    float out[16];
    tzl_mat4_mult(out, a, b);
    EXPECT_EQ(std::vector<float>(out, out + 16), std::vector<float>(expected, expected + 16));
    float into_a[16], into_b[16];
    std::copy(a, a + 16, into_a);
    std::copy(b, b + 16, into_b);
    // The result overwrites an operand, so the product must not read entries it has already
    // replaced. Working on copies keeps a and b intact for the second call.
    tzl_mat4_mult(into_a, into_a, b);
    tzl_mat4_mult(into_b, a, into_b);
    EXPECT_EQ(std::vector<float>(into_a, into_a + 16), std::vector<float>(expected, expected + 16));
    EXPECT_EQ(std::vector<float>(into_b, into_b + 16), std::vector<float>(expected, expected + 16));
}

TEST(TazzleAnimNode, LocalTransformsCompose)
{
    struct Row {
        const char *script;
        std::vector<float> in, out;
    };
    // The order is scale, then turn, then move: with position 1 0 0, a quarter turn about z and
    // scale 2, (1, 0, 0) becomes (2, 0, 0), (0, 2, 0) and finally (1, 2, 0). Scale and turn happen
    // around the anchor: with anchor 1 0 0, the point (2, 0, 0) is (1, 0, 0) from it, turns to (0,
    // 1, 0) and ends at (1, 1, 0). A single scale number fills all three axes, while a single
    // position number sets x alone.
    const Row rows[] = {
        {"", {1, 2, 3}, {1, 2, 3}},
        {"position 1 2 3", {1, 0, 0}, {2, 2, 3}},
        {"position 4", {0, 0, 0}, {4, 0, 0}},
        {"rotate 90 0 0 1", {1, 0, 0}, {0, 1, 0}},
        {"rotate 90", {1, 0, 0}, {0, 1, 0}},
        {"quat 0 0 0.7071068 0.7071068", {1, 0, 0}, {0, 1, 0}},
        {"quat 0 0 2 2", {1, 0, 0}, {0, 1, 0}},
        {"scale 2", {1, 1, 1}, {2, 2, 2}},
        {"scale 1 3", {1, 1, 1}, {1, 3, 1}},
        {"position 1 0 0; rotate 90 0 0 1; scale 2", {1, 0, 0}, {1, 2, 0}},
        {"rotatexyz 90 0 0", {0, 1, 0}, {0, 0, 1}},
        {"rotatexyz 90 90 0", {1, 0, 0}, {0, 0, -1}},
        {"rotate_order xyz; rotatexyz 90 90 0", {1, 0, 0}, {0, 0, -1}},
        {"rotate_order zyx; rotatexyz 90 90 0", {1, 0, 0}, {0, 1, 0}},
        {"anchor 1 0 0; rotate 90 0 0 1", {1, 0, 0}, {1, 0, 0}},
        {"anchor 1 0 0; rotate 90 0 0 1", {2, 0, 0}, {1, 1, 0}},
        {"anchor 1 0 0; scale 2; position 0 5 0", {2, 0, 0}, {3, 5, 0}},
        {"position 5 0 0; tripod 1; lookat 0 0 0", {0, 1, 0}, {5, 1, 0}},
        {"position 5 0 0; tripod 1; lookat 0 0 0", {0, 0, -1}, {4, 0, 0}},
        {"direction 0 0 -1; tripod 1", {0, 1, 0}, {0, 1, 0}},
        {"position 1 2 3; anim_reset", {1, 0, 0}, {1, 0, 0}},
    };
    for (const Row &row : rows) {
        // A new node for each row, so no setting carries over from the row before.
        NodeRef n;
        send(n.x, row.script);
        expect_near(transformed(n.x, row.in), row.out, row.script);
    }
}

TEST(TazzleAnimNode, ReadOnlyWorldValuesFollowTheLocalOnes)
{
    NodeRef n;
    // A quarter turn about y takes the z axis to x, which is why both direction values read (1, 0,
    // 0). The quaternion holds the sine and cosine of half the angle, 45 degrees.
    send(n.x, "position 1 2 3; rotate 90 0 1 0; scale 2 3 4");
    expect_near(get(n.x, "worldpos"), {1, 2, 3}, "worldpos");
    expect_near(get(n.x, "worldscale"), {2, 3, 4}, "worldscale");
    expect_near(get(n.x, "worldquat"), {0, 0.7071068f, 0, 0.7071068f}, "worldquat");
    expect_near(get(n.x, "worlddir"), {1, 0, 0}, "worlddir");
    expect_near(get(n.x, "direction"), {1, 0, 0}, "direction");
    expect_near(get(n.x, "rotate"), {90, 0, 1, 0}, "rotate");
    for (const char *attr : {"worldpos", "worldquat", "worldscale", "worlddir", "worldtransform"})
        EXPECT_NE(send(n.x, std::string(attr) + " 0 0 0"), 0) << attr << " is read-only";
    // The refused writes must also leave the values alone, not merely report failure.
    expect_near(get(n.x, "worldpos"), {1, 2, 3}, "worldpos after refused writes");
}

TEST(TazzleAnimNode, LookAtTurnsTheNodeAndLockLookKeepsItTurned)
{
    // Without locklook, lookat turns the node once: aimed from 5 0 0 and then moved to 0 0 5, it
    // keeps (1, 0, 0). With locklook the target is kept, so the same move turns it to (0, 0, 1).
    // Directions come back with length 1, so 0 2 0 reads as (0, 1, 0).
    struct Row {
        const char *script;
        std::vector<float> worlddir;
    };
    // The node's z axis points away from what it looks at.
    const Row rows[] = {
        {"position 0 0 5; lookat 0 0 0", {0, 0, 1}},
        {"position 5 0 0; lookat 0 0 0", {1, 0, 0}},
        {"position 5 0 0; tripod 1; lookat 0 0 0", {1, 0, 0}},
        {"position 0 3 0; tripod 1; lookat 0 0 0", {0, 1, 0}},
        {"position 5 0 0; lookat 0 0 0; position 0 0 5", {1, 0, 0}},
        {"position 5 0 0; locklook 1; lookat 0 0 0; position 0 0 5", {0, 0, 1}},
        {"position 5 0 0; locklook 1; tripod 1; lookat 0 0 0; position 0 -2 0", {0, -1, 0}},
        {"direction 0 2 0", {0, 1, 0}},
        {"direction 0 0 -3", {0, 0, -1}},
    };
    for (const Row &row : rows) {
        NodeRef n;
        send(n.x, row.script);
        expect_near(get(n.x, "worlddir"), row.worlddir, row.script);
        // A unit quaternion shows that the result is still a pure rotation, also in the rows that
        // look straight along the y axis.
        const std::vector<float> q = get(n.x, "worldquat");
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-4) << row.script;
    }
}

TEST(TazzleAnimNode, ParentChainsComposeWithTheInheritSwitches)
{
    // In the first row the child's offset (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0)
    // and moved to (10, 2, 0). Each switch removes one of those steps: without the parent's turn
    // it is (12, 0, 0), without its scale (10, 1, 0). In the last row -1 acts as 0 and 7 as 1.
    struct Row {
        const char *child;
        std::vector<float> worldpos, worldscale, worlddir;
    };
    // Parent: at 10 0 0, turned a quarter about z, scaled 2; child at 1 0 0 turned a
    // quarter about y.
    const Row rows[] = {
        {"", {10, 2, 0}, {2, 2, 2}, {0, 1, 0}},
        {"inherit_position 0", {0, 2, 0}, {2, 2, 2}, {0, 1, 0}},
        {"inherit_rotate 0", {12, 0, 0}, {2, 2, 2}, {1, 0, 0}},
        {"inherit_scale 0", {10, 1, 0}, {1, 1, 1}, {0, 1, 0}},
        {"inherit_position 0; inherit_rotate 0; inherit_scale 0", {1, 0, 0}, {1, 1, 1}, {1, 0, 0}},
        {"inherit_position -1; inherit_scale 7", {0, 2, 0}, {2, 2, 2}, {0, 1, 0}},
    };
    for (const Row &row : rows) {
        // Locals are destroyed in reverse order, so the child is freed while its parent still
        // exists.
        NodeRef parent, child;
        send(parent.x, "position 10 0 0; rotate 90 0 0 1; scale 2");
        // The parent is given by its registered name and not by pointer; the row's switches come
        // last, after the child's own transform is set.
        send(child.x, std::string("anim ") + parent.x->name->name + "; position 1 0 0; rotate 90 0 1 0; " +
                          row.child);
        expect_near(get(child.x, "worldpos"), row.worldpos, row.child);
        expect_near(get(child.x, "worldscale"), row.worldscale, row.child);
        expect_near(get(child.x, "worlddir"), row.worlddir, row.child);
    }
}

TEST(TazzleAnimNode, AChildFollowsItsAncestorsAndLeavesAParentGone)
{
    NodeRef top, middle, leaf;
    // Builds top, middle, leaf from the top down. The leaf's world position is the sum of the
    // offsets, (0, 1, 0) + (0, 0, 1).
    send(middle.x, std::string("anim ") + top.x->name->name + "; position 0 1 0");
    send(leaf.x, std::string("anim ") + middle.x->name->name + "; position 0 0 1");
    expect_near(get(leaf.x, "worldpos"), {0, 1, 1}, "first");
    // Only the top is touched. The leaf gets no message, so reading its attribute has to notice a
    // change two levels up.
    send(top.x, "position 5 0 0");
    expect_near(get(leaf.x, "worldpos"), {5, 1, 1}, "after the top moved");
    // The scale stretches the leaf's offset from 1 to 3 in z but not the middle's own position, so
    // y stays 1.
    send(middle.x, "scale 3");
    expect_near(get(leaf.x, "worldpos"), {5, 1, 3}, "after the middle grew");
    // Setting the parent name to the empty one makes the leaf a top itself.
    send(leaf.x, "anim");
    expect_near(get(leaf.x, "worldpos"), {0, 0, 1}, "without parent");

    ConsoleCapture cap;
    {
        // Lives only inside this block, so the parent is freed while the leaf still carries its
        // name.
        NodeRef gone;
        send(leaf.x, std::string("anim ") + gone.x->name->name);
        send(gone.x, "position 0 9 0");
        expect_near(get(leaf.x, "worldpos"), {0, 9, 1}, "under a new parent");
        // Nothing was posted while the parent existed, so the error found after the block comes
        // from its absence.
        EXPECT_TRUE(cap.texts().empty());
    }
    // The parent is freed: the leaf stands alone and says why.
    expect_near(get(leaf.x, "worldpos"), {0, 0, 1}, "parent freed");
    ASSERT_FALSE(cap.texts(1).empty());
    EXPECT_NE(cap.texts(1)[0].find("not found"), std::string::npos) << cap.texts(1)[0];
}

TEST(TazzleAnimNode, APositionThatComesOutTheSameLeavesTheNodesBelowAsTheyWere)
{
    NodeRef top, leaf;
    send(leaf.x, std::string("anim ") + top.x->name->name + "; position 0 0 1");
    // Brings the chain up to date first, so the stamps taken next belong to computed values and
    // not to a pending change.
    send(leaf.x, "update 0");
    const unsigned long top_stamp = top.x->stamp, leaf_stamp = leaf.x->stamp;
    // A forced recomputation to the same values keeps the stamp the child was made from.
    send(top.x, "update 1");
    // The leaf compares against its parent's stamp. As that did not move, the leaf has nothing to
    // recompute and keeps its own.
    send(leaf.x, "update 0");
    EXPECT_EQ(top.x->stamp, top_stamp);
    EXPECT_EQ(leaf.x->stamp, leaf_stamp);
    // New values give a new stamp, and the child follows.
    send(top.x, "position 2 0 0; update 1");
    EXPECT_NE(top.x->stamp, top_stamp);
    expect_near(get(leaf.x, "worldpos"), {2, 0, 1}, "after the top moved");
    // Checked after the read above, since it is the read that brings the leaf up to date with its
    // moved parent.
    EXPECT_NE(leaf.x->stamp, leaf_stamp);
}

TEST(TazzleAnimNode, AParentChainThatLoopsIsCutWithAnError)
{
    // Length 1 is a node that names itself as its parent; 2 and 3 close the loop through other
    // nodes.
    for (int length : {1, 2, 3}) {
        std::vector<NodeRef> nodes(length);
        for (int i = 0; i < length; ++i) {
            send(nodes[i].x, "position 1 0 0");
            // The remainder links the last node back to the first: for length 3 the parents run 0
            // to 1, 1 to 2 and 2 to 0.
            send(nodes[i].x, std::string("anim ") + nodes[(i + 1) % length].x->name->name);
        }
        ConsoleCapture cap;
        // Each node stands on the chain up to where it closes: i hops above it, 1 each.
        const std::vector<float> pos = get(nodes[0].x, "worldpos");
        // Each node in the loop counts once, adding 1 in x, so a loop of three gives (3, 0, 0)
        // instead of running on without end.
        expect_near(pos, {(float)length, 0, 0}, "loop of " + std::to_string(length));
        const std::vector<std::string> errors = cap.texts(1);
        // One read posts one error, however long the loop is.
        ASSERT_EQ(errors.size(), 1u) << length;
        EXPECT_NE(errors[0].find(nodes[0].x->name->name), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("returns to"), std::string::npos) << errors[0];
    }
}

TEST(TazzleAnimNode, TheTargetRefusesASecondDrawable)
{
    NodeRef n;
    EXPECT_EQ(tzl_attr_setsym(n.x, S("target"), S("first")), 0);
    // Setting the name it already holds is accepted; a different one is refused until the target
    // has been emptied.
    EXPECT_EQ(tzl_attr_setsym(n.x, S("target"), S("first")), 0);
    EXPECT_NE(tzl_attr_setsym(n.x, S("target"), S("second")), 0);
    EXPECT_EQ(tzl_attr_getsym(n.x, S("target")), S("first"));
    EXPECT_EQ(tzl_attr_setsym(n.x, S("target"), S("")), 0);
    EXPECT_EQ(tzl_attr_setsym(n.x, S("target"), S("second")), 0);
    EXPECT_EQ(tzl_attr_getsym(n.x, S("target")), S("second"));
}

TEST(TazzleAnimNode, KindsNamesAndMarks)
{
    // A class name without a kind of its own is still accepted, and leaves the kind at 0.
    struct Row {
        const char *type;
        long kind;
    };
    const Row rows[] = {{"tzl_gl_render", 1}, {"tzl_gl_node", 2}, {"tzl_gl_camera", 0}, {"tzl_gl_gridshape", 0}};
    for (const Row &row : rows) {
        NodeRef n;
        EXPECT_EQ(send(n.x, std::string("set_type ") + row.type), 0);
        EXPECT_EQ(n.x->kind, row.kind) << row.type;
    }
    NodeRef a, b;
    // Symbols are unique for each text, so different pointers mean different names.
    EXPECT_NE(a.x->name, b.x->name);
    EXPECT_EQ(tzl_object_findregistered(a.x->name), a.x);
    EXPECT_EQ(tzl_attr_getsym(a.x, S("name")), a.x->name);
    EXPECT_EQ(tzl_anim_node_cast(a.x), a.x);
    EXPECT_EQ(a.x->anim, S(""));

    get(a.x, "worldpos");
    // Reading a world value computes it and clears the mark. A move or "dirty" sets the mark
    // again, and "update 0" clears it just as a read does.
    EXPECT_EQ(a.x->changed, 0);
    send(a.x, "dirty");
    EXPECT_NE(a.x->changed, 0);
    get(a.x, "worldpos");
    send(a.x, "anim_move 1 0 0");
    EXPECT_NE(a.x->changed, 0);
    EXPECT_EQ(send(a.x, "update 0"), 0);
    EXPECT_EQ(a.x->changed, 0);
}

TEST(TazzleAnimNode, CloneCopiesTheTransformStateOnly)
{
    NodeRef from, to, parent;
    // Gives each copied setting a value other than its default, so one that was skipped would
    // show.
    send(from.x, std::string("anim ") + parent.x->name->name +
                     "; position 1 2 3; anchor 0 1 0; rotate 45 1 0 0; scale 2; rotate_order zxy; tripod 1; "
                     "inherit_scale 0");
    // Set on the receiving node beforehand: the clone must leave its drawable alone.
    tzl_attr_setsym(to.x, S("target"), S("drawable"));
    atom other;
    atom_setobj(&other, to.x);
    atom rv;
    // The message goes to the source, and its argument is the node that receives the state.
    ASSERT_EQ(tzl_object_method_typed(from.x, S("clone"), 1, &other, &rv), 0);
    EXPECT_EQ(atom_getlong(&rv), 0);
    for (const char *attr : {"position", "anchor", "quat", "scale"})
        expect_near(get(to.x, attr), get(from.x, attr), attr);
    EXPECT_EQ(to.x->rotate_order, S("zxy"));
    EXPECT_EQ(to.x->tripod, 1);
    EXPECT_EQ(to.x->inherit_scale, 0);
    EXPECT_EQ(to.x->target, S("drawable"));
    // The source has a parent, but the copy stays without one.
    EXPECT_EQ(to.x->anim, S(""));
    // The copy is marked as changed, so its world values are computed anew from the copied state.
    EXPECT_NE(to.x->changed, 0);
}

TEST(TazzleAnimNode, AnimationMessagesMoveTurnAndGrow)
{
    // Moves add up and growth multiplies per axis: 2 followed by 1 3 1 gives (2, 6, 2). In local
    // mode a step follows the node's own axes, so after a quarter turn about z a move of 1 in x
    // lands at (0, 1, 0). For turns, z then x takes (1, 0, 0) to y and on to z in parent mode; in
    // local mode the second turn is about the node's own x axis and leaves the point at y.
    struct Row {
        const char *script;
        std::vector<float> in, out;
    };
    const Row rows[] = {
        {"anim_move 1 2 3; anim_move 1", {0, 0, 0}, {2, 2, 3}},
        {"rotate 90 0 0 1; anim_move 1 0 0", {0, 0, 0}, {1, 0, 0}},
        {"rotate 90 0 0 1; animmode local; anim_move 1 0 0", {0, 0, 0}, {0, 1, 0}},
        {"anim_turn 0 0 90", {1, 0, 0}, {0, 1, 0}},
        {"anim_turn 0 0 90; anim_turn 90 0 0", {1, 0, 0}, {0, 0, 1}},
        {"animmode local; anim_turn 0 0 90; anim_turn 90 0 0", {1, 0, 0}, {0, 1, 0}},
        {"anim_grow 2; anim_grow 1 3 1", {1, 1, 1}, {2, 6, 2}},
        {"anim_move 1 1 1; anim_turn 0 90 0; anim_grow 3; anim_reset", {1, 0, 0}, {1, 0, 0}},
        {"position 0 0 4; update_node", {0, 0, 0}, {0, 0, 4}},
    };
    for (const Row &row : rows) {
        NodeRef n;
        EXPECT_EQ(send(n.x, row.script), 0) << row.script;
        expect_near(transformed(n.x, row.in), row.out, row.script);
    }
}

TEST(TazzleAnimNode, BadInputIsRefusedWithAnError)
{
    struct Row {
        const char *script;
        const char *error;
    };
    // A message with one bad word is refused whole: "position 1 two 3" must not set z to 3.
    const Row rows[] = {
        {"position 1 two 3", "position takes numbers"},
        {"scale big", "scale takes numbers"},
        {"rotate_order xxy", "rotate_order takes one of"},
        {"rotate_order 3", "rotate_order takes one of"},
        {"animmode sideways", "animmode takes parent or local"},
        {"direction 0 0 0", "direction needs a non-zero vector"},
        {"anim 4", "anim takes the name of a node"},
        {"target 4", "target takes a name"},
        {"set_type", "set_type takes a class name"},
        {"clone", "clone takes another animation node"},
        {"clone nobody", "clone takes another animation node"},
        {"anim_move left", "anim_move takes numbers"},
        {"tripod yes", "tripod takes numbers"},
    };
    for (const Row &row : rows) {
        NodeRef n;
        // Settings other than the defaults, so a refused message that still reset or changed
        // something would be noticed below.
        send(n.x, "position 1 1 1; rotate_order yxz");
        // Capturing begins after the setup, so the one error counted belongs to the row's message.
        ConsoleCapture cap;
        EXPECT_NE(send(n.x, row.script), 0) << row.script;
        const std::vector<std::string> errors = cap.texts(1);
        ASSERT_EQ(errors.size(), 1u) << row.script;
        EXPECT_NE(errors[0].find(row.error), std::string::npos) << errors[0];
        // The error has to name the node, since a patch may hold many of them.
        EXPECT_NE(errors[0].find(n.x->name->name), std::string::npos) << errors[0];
        expect_near(get(n.x, "worldpos"), {1, 1, 1}, row.script);
        EXPECT_EQ(n.x->rotate_order, S("yxz")) << row.script;
    }
    // Numbers that are not finite are refused too.
    NodeRef n;
    ConsoleCapture cap;
    atom av[3];
    atom_setfloat(av, 1);
    // The first number is valid, so the unchanged position also shows that nothing was stored
    // before the bad ones were met.
    atom_setfloat(av + 1, NAN);
    atom_setfloat(av + 2, INFINITY);
    EXPECT_NE(tzl_object_method_typed(n.x, S("position"), 3, av, nullptr), 0);
    expect_near(get(n.x, "worldpos"), {0, 0, 0}, "not finite");
    EXPECT_EQ(cap.texts(1).size(), 1u);
    // A parent name naming something else than a node.
    NodeRef other;
    // Any object that is not an animation node will do here. It is registered under a name so that
    // the parent lookup finds something of the wrong class, a different case from finding nothing.
    void *matrix_like = tzl_object_new(S("tzl_attr_offset"), S("unused"), S("long"), 0L, nullptr, nullptr, 0L);
    tzl_object_register(matrix_like, S("tazzle_anim_test_notanode"));
    cap.clear();
    send(other.x, "position 2 0 0; anim tazzle_anim_test_notanode");
    // The unusable parent is ignored and the node stands on its own position. One error in total
    // covers both setting the name and reading the value.
    expect_near(get(other.x, "worldpos"), {2, 0, 0}, "parent not a node");
    ASSERT_EQ(cap.texts(1).size(), 1u);
    EXPECT_NE(cap.texts(1)[0].find("is not an animation node"), std::string::npos) << cap.texts(1)[0];
    // Freed by hand, because NodeRef only takes care of animation nodes.
    tzl_object_free(matrix_like);
}

}  // namespace
