// The model's animator "tzl_gl_model_animator": plays the scene's animations on the
// model's node records. Each animation has its own time (seconds), rate, weight,
// looping and loop points; "update", sent before every draw, advances the enabled ones
// by the time passed and poses every animated node from the keys about its time, blended
// over the animations by weight, as an average or cumulatively on top of the node's
// initial transform.
#include <assimp/anim.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/models/orvane_glmodel_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/systimer.h"

using namespace tzl_glmodel;

namespace {

// Entries run parallel to the scene's animation array, so index i here is animation i there. The
// fields enable and weight act separately: enable lets the time advance, while a weight above 0
// lets the animation contribute to the pose at whatever time it holds.
struct Play {
    long enable = 0;
    double weight = 1;
    double rate = 1;
    double time = 0;  // seconds
    long loop = 1;
    double start = 0, end = -1;  // loop points in seconds; end below 0: the duration
};

// The info pointer is borrowed and never released here, so it must stay valid until the next build
// replaces it. The plays vector is owned.
struct Animator {
    object ob;
    const model_scene_info *info;
    void *model;
    long animblendmode;
    std::vector<Play> *plays;
    double last;  // the clock at the last update, ms; below 0 before the first
    dictionary *dict;
};

t_tzl_class *g_class = nullptr;

// Gives null for a missing scene or an index out of range, and callers skip such an animation. The
// scene keeps ownership of the result.
const aiAnimation *animation(const Animator *x, size_t i)
{
    const aiScene *s = x->info ? x->info->scene : nullptr;
    return s && s->mAnimations && i < s->mNumAnimations ? s->mAnimations[i] : nullptr;
}

// Assimp leaves the rate at 0 when the source names none, so 25 stands in and keeps the division
// in duration valid. A length of 50 ticks then lasts 2 seconds.
double ticks_per_second(const aiAnimation *a)
{
    return a->mTicksPerSecond > 0 ? a->mTicksPerSecond : 25.0;
}

double duration(const aiAnimation *a)
{
    return a->mDuration / ticks_per_second(a);
}

// The index of the last key at or before t (ticks), and the fraction to the next.
template <typename Key>
void find_key(const Key *keys, unsigned n, double t, unsigned &i, double &f)
{
    // With keys at 0, 10 and 20, t = 15 gives i = 1 and f = 0.5. Before the first key the result
    // is i = 0, f = 0; from the last key on it is i = n - 1, f = 0, so the ends hold their value.
    i = 0;
    f = 0;
    if (n < 2) return;
    while (i + 1 < n && keys[i + 1].mTime <= t) ++i;
    if (i + 1 >= n) return;
    // The span is 0 when the first two keys share a time and t lies before both; the test below
    // then avoids dividing by zero.
    const double span = keys[i + 1].mTime - keys[i].mTime;
    f = span > 0 ? std::clamp((t - keys[i].mTime) / span, 0.0, 1.0) : 0;
}

// The value of keys at t, mixed from the two keys about it; without keys the fallback.
template <typename Key, typename Mix>
void sample(const Key *k, unsigned n, double t, const float *fallback, size_t count, float *out, Mix mix)
{
    if (!k || n == 0) {
        std::memcpy(out, fallback, count * sizeof(float));
        return;
    }
    unsigned i;
    double f;
    find_key(k, n, t, i, f);
    // On the last key there is no next one, so the index is capped and the key is mixed with
    // itself.
    mix(k[i].mValue, k[std::min(i + 1, n - 1)].mValue, f, out);
}

void lerp3(float *out, const aiVectorKey *k, unsigned n, double t, const float *fallback)
{
    sample(k, n, t, fallback, 3, out, [](const aiVector3D &a, const aiVector3D &b, double f, float *o) {
        o[0] = float(a.x + (b.x - a.x) * f), o[1] = float(a.y + (b.y - a.y) * f), o[2] = float(a.z + (b.z - a.z) * f);
    });
}

// Output order is x, y, z, w, as the rest of the pose code expects, with w last. The fallback must
// hold four floats in that same order.
void slerp(float *out, const aiQuatKey *k, unsigned n, double t, const float *fallback)
{
    sample(k, n, t, fallback, 4, out, [](const aiQuaternion &a, const aiQuaternion &b, double f, float *o) {
        aiQuaternion q;
        aiQuaternion::Interpolate(q, a, b, (float)f);
        q.Normalize();
        o[0] = q.x, o[1] = q.y, o[2] = q.z, o[3] = q.w;
    });
}

// Translation, rotation and scale of a column-major affine matrix.
void decompose(const float *m, float *t, float *q, float *s)
{
    t[0] = m[12], t[1] = m[13], t[2] = m[14];
    // Each scale is the length of a matrix column, so it is never negative. A first column of (0,
    // 2, 0) gives scale 2 and the axis (0, 1, 0).
    for (int c = 0; c < 3; ++c) s[c] = std::sqrt(m[c * 4] * m[c * 4] + m[c * 4 + 1] * m[c * 4 + 1] + m[c * 4 + 2] * m[c * 4 + 2]);
    float axes[3][3];
    // A column of zero length has no direction, so the matching unit axis replaces it instead of a
    // division by zero.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) axes[c][r] = s[c] > 0 ? m[c * 4 + r] / s[c] : (c == r ? 1.f : 0.f);
    tzl_quat_from_axes(q, axes[0], axes[1], axes[2]);
}

// Holds running sums, not a finished pose. The quaternion starts at all zeros rather than
// identity, which suits the weighted sum of the average mode; the cumulative mode has to treat its
// first contribution separately.
struct Pose {
    float t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 0}, s[3] = {0, 0, 0};
    double weight = 0;
};

// Works in two passes: the first adds up the contributions of every weighted animation per node,
// the second turns the sums into local transforms. Writing at once would let a later animation
// overwrite an earlier one on the same node.
void pose_nodes(Animator *x)
{
    if (!x->info || !x->info->nodes) return;
    const long blend = x->animblendmode;
    // Gathered per node over the enabled animations, then written.
    std::vector<std::pair<model_node *, Pose>> poses;
    // The reference points into the vector and a later push_back may invalidate it, so it must not
    // be kept beyond the current channel.
    auto pose_of = [&](model_node *n) -> Pose & {
        for (auto &p : poses)
            if (p.first == n) return p.second;
        poses.push_back({n, Pose()});
        return poses.back().second;
    };
    for (size_t ai = 0; ai < x->plays->size(); ++ai) {
        const Play &p = (*x->plays)[ai];
        const aiAnimation *a = animation(x, ai);
        if (!a || p.weight <= 0) continue;
        // Key times are in ticks while Play keeps seconds: 2 seconds at 25 ticks per second looks
        // up tick 50.
        const double ticks = p.time * ticks_per_second(a);
        for (unsigned c = 0; a->mChannels && c < a->mNumChannels; ++c) {
            const aiNodeAnim *ch = a->mChannels[c];
            void *found = nullptr;
            // Channels find their node by name; one whose name is not in the table is skipped and
            // the others still play.
            if (!ch || hashtab_lookup(x->info->nodes, S(ch->mNodeName.C_Str()), &found) != 0) continue;
            auto *node = static_cast<model_node *>(found);
            if (!node->animenable || node->bound) continue;
            float bt[3], bq[4], bs[3];
            // The initial pose fills in for tracks without keys. In cumulative mode such a track
            // therefore adds an offset of zero.
            decompose(node->initial, bt, bq, bs);
            float t[3], q[4], s[3];
            lerp3(t, ch->mPositionKeys, ch->mNumPositionKeys, ticks, bt);
            slerp(q, ch->mRotationKeys, ch->mNumRotationKeys, ticks, bq);
            lerp3(s, ch->mScalingKeys, ch->mNumScalingKeys, ticks, bs);
            Pose &out = pose_of(node);
            const float w = (float)p.weight;
            if (blend == 1) {
                // Cumulative: offsets from the initial pose add up.
                for (int k = 0; k < 3; ++k) out.t[k] += w * (t[k] - bt[k]), out.s[k] += w * (s[k] - bs[k]);
                // For a unit quaternion the conjugate is the inverse, so d is the rotation that
                // leads from the initial one to q. Multiplying by bq in the second pass undoes
                // this, and a single animation at weight 1 gives q back.
                float inv[4] = {-bq[0], -bq[1], -bq[2], bq[3]}, d[4];
                tzl_quat_mult(d, q, inv);
                // Mixes from the identity (0, 0, 0, 1) towards d. With w = 0.5, a half turn about
                // z, d = (0, 0, 1, 0), becomes (0, 0, 0.5, 0.5), which normalizes to a quarter
                // turn.
                float part[4] = {d[0] * w, d[1] * w, d[2] * w, 1 + (d[3] - 1) * w};
                tzl_quat_normalize(part);
                // The first contribution is copied because a product with the all-zero start value
                // would stay zero. Later ones are multiplied on, so the order of the animations
                // can affect the result.
                if (out.weight == 0) std::memcpy(out.q, part, sizeof part);
                else tzl_quat_mult(out.q, part, out.q);
            } else {
                // q and -q are the same rotation, yet would cancel in a sum. Flipping q to the
                // side of the sum so far prevents that; for the first contribution the dot product
                // is 0 and the sign stays positive.
                const float dot = out.q[0] * q[0] + out.q[1] * q[1] + out.q[2] * q[2] + out.q[3] * q[3];
                const float sign = dot < 0 ? -1.f : 1.f;
                for (int k = 0; k < 3; ++k) out.t[k] += w * t[k], out.s[k] += w * s[k];
                for (int k = 0; k < 4; ++k) out.q[k] += sign * w * q[k];
            }
            out.weight += w;
        }
    }
    for (auto &[node, p] : poses) {
        if (p.weight <= 0) continue;
        float t[3], q[4], s[3];
        if (blend == 1) {
            float bt[3], bq[4], bs[3];
            decompose(node->initial, bt, bq, bs);
            for (int k = 0; k < 3; ++k) t[k] = bt[k] + p.t[k], s[k] = bs[k] + p.s[k];
            tzl_quat_mult(q, p.q, bq);
        } else {
            // Dividing by the total makes this a true average: x values 0 and 4 with weights 1 and
            // 3 give 12 / 4 = 3. The quaternion needs no division, since normalizing removes the
            // common factor.
            for (int k = 0; k < 3; ++k) t[k] = float(p.t[k] / p.weight), s[k] = float(p.s[k] / p.weight);
            std::memcpy(q, p.q, sizeof q);
        }
        tzl_quat_normalize(q);
        compose(node->local, t, q, s);
    }
    // Runs once, after all local transforms are written, so that no world transform is derived
    // from a half-updated tree.
    update_world(x->info->root);
}

void wrap(Play &p, const aiAnimation *a)
{
    const double d = duration(a);
    // Start is clamped first and then serves as the lower bound for end, so the range is never
    // reversed, even if the loop points were given in the wrong order.
    const double start = std::clamp(p.start, 0.0, d), end = p.end < 0 ? d : std::clamp(p.end, start, d);
    const double span = end - start;
    if (p.loop && span > 0) {
        // The inner fmod can be negative, so span is added before the second one. With loop points
        // 1 and 3, time 3.5 becomes 1.5 and time 0.5 becomes 2.5. A time exactly at end is kept.
        if (p.time > end || p.time < start) p.time = start + std::fmod(std::fmod(p.time - start, span) + span, span);
    } else {
        // Also taken when looping over an empty range, where fmod by 0 would give NaN. Without
        // looping the time holds at the end.
        p.time = std::clamp(p.time, start, end);
    }
}

// Replaces all per-animation settings with defaults, so earlier weights, rates and loop points are
// lost. Without a scene the list is empty and updates leave the nodes alone.
long animator_build(Animator *x, const model_scene_info *info, void *model, long blendmode)
{
    x->info = info;
    x->model = model;
    x->animblendmode = blendmode;
    x->plays->assign(info && info->scene ? info->scene->mNumAnimations : 0, Play());
    // The first animation plays from the start.
    if (!x->plays->empty()) (*x->plays)[0].enable = 1;
    x->last = -1;
    return 0;
}

long animator_update(Animator *x)
{
    const double now = systimer_gettime();
    // The first update after a reset of the clock counts as no time passed, so playback does not
    // jump. Later, 500 ms at rate 2 moves an animation on by 1 second.
    const double elapsed = x->last < 0 ? 0 : (now - x->last) / 1000.0;
    x->last = now;
    bool any = false;
    for (size_t i = 0; i < x->plays->size(); ++i) {
        Play &p = (*x->plays)[i];
        const aiAnimation *a = animation(x, i);
        if (!a) continue;
        if (p.enable) p.time += elapsed * p.rate;
        // Disabled animations are wrapped too, which brings a time or loop points set by message
        // into range before posing.
        wrap(p, a);
        any = any || p.enable || p.weight > 0;
    }
    if (any) pose_nodes(x);
    return 0;
}

// "animmessage" selector, count, atoms: the value for every animation, or an index
// (from 0) and the value for one.
long animator_message(Animator *x, symbol *s, long argc, atom *argv)
{
    if (!s) return TZL_ERR_INVALID_PTR;
    if (s == S("animreset")) {
        for (Play &p : *x->plays) p.time = 0;
        // Every node back to its initial transform.
        std::vector<model_node *> stack;
        if (x->info && x->info->root) stack.push_back(x->info->root);
        // Walks the whole tree with an explicit stack, including nodes no animation touches. Only
        // local transforms are restored here, so the world transforms are recomputed afterwards.
        while (!stack.empty()) {
            model_node *m = stack.back();
            stack.pop_back();
            std::memcpy(m->local, m->initial, sizeof m->local);
            const long k = m->children ? linklist_getsize(m->children) : 0;
            for (long i = 0; i < k; ++i) stack.push_back(static_cast<model_node *>(linklist_getindex(m->children, i)));
        }
        if (x->info) update_world(x->info->root);
        return 0;
    }
    const long values = s == S("animlooppoints") ? 2 : 1;
    if (argc < values || !argv) return TZL_ERR_GENERIC;
    long first = 0, last = (long)x->plays->size() - 1;
    const atom *v = argv;
    // The argument count alone tells the two forms apart: "animlooppoints 1 3" sets all
    // animations, "animlooppoints 0 1 3" only the first.
    if (argc > values) {
        first = last = (long)atom_getlong(argv);
        v = argv + 1;
        if (first < 0 || first >= (long)x->plays->size()) {
            object_error(nullptr, "tzl.gl.model: %s: no animation %ld", s->name, first);
            return TZL_ERR_GENERIC;
        }
    }
    for (long i = first; i <= last; ++i) {
        Play &p = (*x->plays)[(size_t)i];
        const double d = atom_getfloat(v);
        if (s == S("animenable")) p.enable = atom_getlong(v) != 0;
        else if (s == S("animweight")) p.weight = std::max(0.0, d);
        else if (s == S("animrate")) p.rate = d;
        else if (s == S("animtime")) p.time = d;
        else if (s == S("animloop")) p.loop = atom_getlong(v) != 0;
        else if (s == S("animlooppoints")) p.start = d, p.end = atom_getfloat(v + 1);
        else return TZL_ERR_GENERIC;
    }
    // Restarts the clock so that the time waited since the last update is not added to a newly set
    // time or a newly enabled animation. The clock is shared, so the other animations skip that
    // interval as well.
    if (s == S("animenable") || s == S("animtime")) x->last = -1;
    return 0;
}

// Names are listed in index order, one per entry, so a name's position is the index that
// animmessage accepts. With no animations rv is left untouched.
long animator_getanimnames(Animator *x, symbol *, long, atom *, atom *rv)
{
    std::vector<atom> names;
    for (size_t i = 0; i < x->plays->size(); ++i) {
        const aiAnimation *a = animation(x, i);
        atom n;
        atom_setsym(&n, S(a && a->mName.length ? a->mName.C_Str() : ("animation_" + std::to_string(i)).c_str()));
        names.push_back(n);
    }
    if (rv && !names.empty())
        if (atomarray *list = atomarray_new((long)names.size(), names.data())) atom_setobj(rv, list);
    return 0;
}

// A dictionary of the animations by name: duration, time, rate, weight, enable, loop.
void *animator_getanim_dict(Animator *x, symbol *, long, atom *)
{
    // Created on first use and then reused under the same unique name. Each call clears and
    // refills it, so the contents are a snapshot that the next call replaces.
    if (!x->dict) {
        dictionary *d = dictionary_new();
        symbol *name = symbol_unique();
        x->dict = d ? dictobj_register(d, &name) : nullptr;
    }
    if (!x->dict) return nullptr;
    dictionary_clear(x->dict);
    for (size_t i = 0; i < x->plays->size(); ++i) {
        const aiAnimation *a = animation(x, i);
        const Play &p = (*x->plays)[i];
        dictionary *one = dictionary_new();
        if (!one || !a) continue;
        dictionary_appendfloat(one, S("duration"), duration(a));
        dictionary_appendfloat(one, S("time"), p.time);
        dictionary_appendfloat(one, S("rate"), p.rate);
        dictionary_appendfloat(one, S("weight"), p.weight);
        dictionary_appendlong(one, S("enable"), p.enable);
        dictionary_appendlong(one, S("loop"), p.loop);
        dictionary_appendlong(one, S("channels"), a->mNumChannels);
        dictionary_appenddictionary(x->dict, S(a->mName.length ? a->mName.C_Str() : ("animation_" + std::to_string(i)).c_str()),
                                    reinterpret_cast<object *>(one));
    }
    return dictobj_namefromptr(x->dict);
}

void *animator_new()
{
    auto *x = static_cast<Animator *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    // The object comes from the class allocator as raw memory without running C++ constructors, so
    // the vector is held by pointer, created here and deleted in animator_free.
    x->plays = new std::vector<Play>;
    x->last = -1;
    return x;
}

void animator_free(Animator *x)
{
    delete x->plays;
    if (x->dict) {
        // The name is withdrawn before the dictionary is freed, so that it cannot lead to a dead
        // object.
        dictobj_unregister(x->dict);
        object_free(x->dict);
    }
}

}  // namespace

extern "C" long tzl_gl_model_animator_init(void)
{
    // A repeated call succeeds without registering the class again.
    if (g_class) return 0;
    t_tzl_class *c = tzl_class_new("tzl_gl_model_animator", M(animator_new), M(animator_free),
                                   (long)sizeof(Animator), (long)TZL_NEW_POINTERS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    // The attribute is tied to the field by its offset. pose_nodes reads the field on each run, so
    // a change shows at the next posing; 1 means cumulative and any other value averages.
    tzl_gl_add_offset_attr(c, {"animblendmode", "long", TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET, nullptr, nullptr,
                               (long)offsetof(Animator, animblendmode)});
    const tzl_gl_method_entry privates[] = {
        {M(animator_build), "build"},
        {M(animator_update), "update"},
        {M(animator_message), "animmessage"},
        {M(animator_getanimnames), "getanimnames"},
        {M(animator_getanim_dict), "getanim_dict"},
    };
    tzl_gl_add_methods(c, privates, (long)TZL_METHOD_PRIVATE);
    tzl_class_register(c);
    g_class = c;
    return 0;
}
