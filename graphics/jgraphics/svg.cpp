// SVG drawings: reading them (with limits on size and nesting, since the toolkit's
// readers recurse once per element), drawing them as they are or fitted into a
// rectangle, the process-wide cache of icon drawings keyed by the file found, and the
// recoloured copies made through the drawable remapper.
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "graphics/jgraphics/drawableremapper.h"
#include "graphics/jgraphics/file_access.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/svg_internal.h"
#include "ruv/atom.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"

struct _jsvg {
    std::unique_ptr<juce::Drawable> drawable;
};

struct _jsvg_remap {
    DrawableRemapper *remapper;
};

namespace {

using ruv_jgraphics::native_path;
using ruv_jgraphics::TemporaryCopy;

constexpr size_t kMaxSvgBytes = 16u * 1024u * 1024u;
constexpr int kMaxSvgDepth = 256;

// Skips to just past `end`, or to the end of the text.
size_t skip_past(std::string_view text, size_t from, std::string_view end)
{
    const size_t at = text.find(end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
}

// Past the '>' that closes a tag, quoted attribute values skipped; sets `empty` when
// the tag closes itself.
size_t skip_tag(std::string_view text, size_t i, bool &empty)
{
    char quote = 0;
    char last = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            empty = last == '/';
            return i + 1;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) last = c;
    }
    empty = true;
    return i;
}

// Past a declaration such as a document type, whose internal subset may hold '>'.
size_t skip_declaration(std::string_view text, size_t i)
{
    int brackets = 0;
    char quote = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            return i + 1;
        }
    }
    return i;
}

}  // namespace

bool jsvg_text_acceptable(std::string_view text, const char *caller)
{
    if (text.size() > kMaxSvgBytes) {
        error("%s: SVG text larger than 16 MB refused", caller);
        return false;
    }
    // The toolkit's reader walks UTF-8 sequences without checking them: a cut sequence at
    // the end would be read past the text.
    if (!juce::CharPointer_UTF8::isValidString(text.data(), int(text.size())) ||
        text.find('\0') != std::string_view::npos) {
        error("%s: SVG text is not valid UTF-8", caller);
        return false;
    }
    int depth = 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('<', i);
        if (open == std::string_view::npos) break;
        const std::string_view rest = text.substr(open);
        if (rest.starts_with("<!--")) {
            i = skip_past(text, open + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = skip_past(text, open + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            i = skip_past(text, open + 2, "?>");
        } else if (rest.starts_with("<!")) {
            i = skip_declaration(text, open + 2);
        } else if (rest.starts_with("</")) {
            if (depth > 0) --depth;
            i = skip_past(text, open + 2, ">");
        } else {
            bool empty = false;
            i = skip_tag(text, open + 1, empty);
            if (!empty && ++depth > kMaxSvgDepth) {
                error("%s: SVG elements nested deeper than 256 refused", caller);
                return false;
            }
        }
    }
    return true;
}

namespace {

// The toolkit's message loop must not run while a drawable is made or deleted away
// from the main thread. Without a message loop there is nothing to wait for.
class MessageLoopLock {
public:
    MessageLoopLock()
    {
        if (juce::MessageManager::getInstanceWithoutCreating())
            lock_ = std::make_unique<juce::MessageManagerLock>();
    }

private:
    std::unique_ptr<juce::MessageManagerLock> lock_;
};

// Whether the area lies within the whole units the toolkit keeps a drawing's parts and
// clips in: a quarter of the integers' range, so that their sums and differences hold.
bool within_whole_units(const juce::Rectangle<float> &area)
{
    constexpr float kLimit = float(1 << 29);
    const auto within = [](float v) { return v > -kLimit && v < kLimit; };
    return within(area.getX()) && within(area.getY()) && within(area.getRight()) && within(area.getBottom());
}

t_jsvg *svg_from_text(const juce::String &text, bool lock, const char *caller)
{
    std::unique_ptr<juce::XmlElement> element = juce::XmlDocument::parse(text);
    if (!element) return nullptr;
    std::unique_ptr<MessageLoopLock> guard;
    if (lock) guard = std::make_unique<MessageLoopLock>();
    std::unique_ptr<juce::Drawable> drawable = juce::Drawable::createFromSVG(*element);
    // The toolkit keeps a drawing's parts in whole units and cuts each at the edge of
    // what those can hold: a drawing reaching further out would not be drawn whole.
    if (drawable && !within_whole_units(drawable->getDrawableBounds())) {
        error("%s: SVG drawing reaching more than 2^29 units out refused", caller);
        return nullptr;
    }
    auto *svg = new t_jsvg;
    svg->drawable = std::move(drawable);
    return svg;
}

bool is_file(const std::string &path, int64_t *size)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = st.st_size;
    return true;
}

t_jsvg *svg_from_native_file(const std::string &native)
{
    int64_t size = 0;
    if (!is_file(native, &size)) return nullptr;
    if (size > int64_t(kMaxSvgBytes)) {
        error("jsvg_create_from_file: SVG text larger than 16 MB refused");
        return nullptr;
    }
    juce::MemoryBlock bytes;
    if (!juce::File(native).loadFileAsData(bytes)) return nullptr;
    const std::string_view text(static_cast<const char *>(bytes.getData()), bytes.getSize());
    if (!jsvg_text_acceptable(text, "jsvg_create_from_file")) return nullptr;
    return svg_from_text(juce::String::fromUTF8(text.data(), int(text.size())), true,
                         "jsvg_create_from_file");
}

// The drawings of the cache by the full path of their file. Entries are plain, so the
// table never frees a drawing itself.
hashtab *g_cache = nullptr;

const char *last_name(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The full path of the file the name finds now, or null.
symbol *cache_key(symbol *name)
{
    if (!name || !*name->name || std::strlen(name->name) >= MAX_PATH_CHARS) return nullptr;
    char found[MAX_PATH_CHARS];
    std::strcpy(found, name->name);
    const long types[1] = {RUV_FOURCC('s', 'v', 'g', ' ')};
    short path = 0;
    long type = 0;
    if (locatefile_extended(found, &path, &type, types, 1) != 0) return nullptr;
    const std::string native = native_path(found, path);
    return native.empty() ? nullptr : gensym(native.c_str());
}

t_jsvg *cached_drawing(symbol *name, t_jsvg **out)
{
    if (out) *out = nullptr;
    if (!g_cache) g_cache = hashtab_new(0);
    symbol *key = cache_key(name);
    if (!g_cache || !key) return nullptr;
    void *value = nullptr;
    if (hashtab_lookup(g_cache, key, &value) == RUV_ERR_NONE && value) {
        if (out) *out = static_cast<t_jsvg *>(value);
        return static_cast<t_jsvg *>(value);
    }
    t_jsvg *svg = svg_from_native_file(key->name);
    if (!svg) return nullptr;
    if (hashtab_storeflags(g_cache, key, svg, ELEMENT_PLAIN) != RUV_ERR_NONE) {
        jsvg_destroy(svg);
        return nullptr;
    }
    if (out) *out = svg;
    return svg;
}

}  // namespace

t_jsvg *jsvg_create_from_file(const char *filename, short path)
{
    if (path == 0 || !filename) return nullptr;
    char name[2048];
    std::strncpy(name, filename, sizeof name - 1);
    name[sizeof name - 1] = 0;
    TemporaryCopy copy;
    const char *reading = name;
    if (path > 0) {
        if (!copy.make(path, name)) {
            error("jsvg_create_from_file: unable to write temp file");
            return nullptr;
        }
        reading = copy.name();
        path = copy.path();
    }
    const std::string native = native_path(reading, path);
    if (native.empty()) {
        error("jsvg_create_from_file: can't get pathname");
        return nullptr;
    }
    return svg_from_native_file(native);
}

t_jsvg *jsvg_create_from_xmlstring(const char *xml)
{
    if (!xml) return nullptr;
    const std::string_view text(xml);
    if (!jsvg_text_acceptable(text, "jsvg_create_from_xmlstring")) return nullptr;
    return svg_from_text(juce::String::fromUTF8(text.data(), int(text.size())), false,
                         "jsvg_create_from_xmlstring");
}

t_jsvg *jsvg_create_from_resource(const char *bundle, const char *resname)
{
    atom type;
    atom_setsym(&type, gensym("svg"));
    void *data = nullptr;
    unsigned long size = 0;
    jgraphics_get_resource_data(bundle, resname, 1, &type, &data, &size);
    if (!data) return nullptr;
    if (size == 0) {
        sysmem_freeptr(data);
        return nullptr;
    }
    char *text = size < kMaxSvgBytes + 1 ? static_cast<char *>(sysmem_newptr(long(size + 1))) : nullptr;
    if (text) {
        std::memcpy(text, data, size);
        text[size] = 0;
    }
    sysmem_freeptr(data);
    if (!text) {
        error("jsvg_create_from_resource: SVG text larger than 16 MB refused");
        return nullptr;
    }
    t_jsvg *svg = jsvg_create_from_xmlstring(text);
    sysmem_freeptr(text);
    return svg;
}

void jsvg_get_size(t_jsvg *svg, double *width, double *height)
{
    if (width) *width = 0;
    if (height) *height = 0;
    if (!svg || !svg->drawable) return;
    const juce::Rectangle<float> b = svg->drawable->getDrawableBounds();
    if (width) *width = double(jgraphics_round(b.getRight()));
    if (height) *height = double(jgraphics_round(b.getBottom()));
}

void jsvg_destroy(t_jsvg *svg)
{
    if (!svg) return;
    {
        MessageLoopLock lock;
        svg->drawable.reset();
    }
    delete svg;
}

void jsvg_render(t_jsvg *svg, t_jgraphics *g)
{
    if (!svg || !svg->drawable || !g || !g->state) return;
    juce::Graphics *toolkit = jgraphics_surface_graphics(g->state->surface);
    if (!toolkit) return;
    svg->drawable->draw(*toolkit, 1.0f, g->state->user_matrix.followedBy(g->state->device_transform));
}

void jgraphics_draw_jsvg(t_jgraphics *g, t_jsvg *svg, const rect *r, long flags, double opacity)
{
    if (!g || !g->state || !svg || !svg->drawable || !r) return;
    // A target of no area, or of no defined size, has nothing to fit into.
    if (!std::isfinite(r->x) || !std::isfinite(r->y) || !std::isfinite(r->width) ||
        !std::isfinite(r->height) || !(r->width > 0) || !(r->height > 0))
        return;
    juce::Graphics *toolkit = jgraphics_surface_graphics(g->state->surface);
    if (!toolkit) return;
    const juce::Rectangle<float> target(float(r->x), float(r->y), float(r->width), float(r->height));
    const juce::RectanglePlacement placement(juce::RectanglePlacement::centred);
    juce::Rectangle<float> source = svg->drawable->getDrawableBounds();
    const juce::AffineTransform &device = g->state->device_transform;
    if (flags & JGRAPHICS_SVG_CONTENTAREA) {
        if (auto *composite = dynamic_cast<juce::DrawableComposite *>(svg->drawable.get()))
            source = composite->getContentArea();
        // The clip is the content area in whole units: one that no integer rectangle can
        // hold (a view box placed billions of units out) has nothing to show.
        if (source.isEmpty() || !within_whole_units(source)) return;
        toolkit->saveState();
        toolkit->addTransform(device);
        toolkit->addTransform(placement.getTransformToFit(source, target));
        toolkit->reduceClipRegion(source.getSmallestIntegerContainer());
        svg->drawable->draw(*toolkit, float(opacity));
        toolkit->restoreState();
        return;
    }
    if (source.isEmpty()) return;
    svg->drawable->draw(*toolkit, float(opacity),
                        placement.getTransformToFit(source, target).followedBy(device));
}

t_jsvg *jsvg_load_cached(symbol *name, t_jsvg **out)
{
    return cached_drawing(name, out);
}

void jsvg_load_drawable(symbol *name, void **out)
{
    t_jsvg *svg = cached_drawing(name, nullptr);
    if (svg && svg->drawable && out) *out = svg->drawable.get();
}

void jsvg_uncache_drawable(symbol *name)
{
    if (!g_cache || !name) return;
    long count = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(g_cache, &count, &keys) != RUV_ERR_NONE) return;
    const char *wanted = last_name(name->name);
    for (long i = 0; i < count; ++i) {
        if (std::strcmp(last_name(keys[i]->name), wanted) != 0) continue;
        void *value = nullptr;
        hashtab_lookup(g_cache, keys[i], &value);
        hashtab_chuckkey(g_cache, keys[i]);
        jsvg_destroy(static_cast<t_jsvg *>(value));
    }
    if (keys) sysmem_freeptr(keys);
}

void jsvg_cache_free(void)
{
    if (!g_cache) return;
    long count = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(g_cache, &count, &keys) == RUV_ERR_NONE) {
        for (long i = 0; i < count; ++i) {
            void *value = nullptr;
            hashtab_lookup(g_cache, keys[i], &value);
            jsvg_destroy(static_cast<t_jsvg *>(value));
        }
        if (keys) sysmem_freeptr(keys);
    }
    hashtab_chuck(g_cache);
    g_cache = nullptr;
}

juce::Drawable *jsvg_get_drawable(t_jsvg *svg)
{
    return svg ? svg->drawable.get() : nullptr;
}

t_jsvg_remap *jsvg_remap_create(t_jsvg *svg)
{
    auto *r = static_cast<t_jsvg_remap *>(sysmem_newptrclear(sizeof(t_jsvg_remap)));
    if (!r) return nullptr;
    r->remapper = new DrawableRemapper(svg ? svg->drawable.get() : nullptr);
    return r;
}

void jsvg_remap_addcolor(t_jsvg_remap *r, const jrgba *src, const jrgba *dst)
{
    if (!r || !src || !dst) return;
    r->remapper->setMapColor(juce_color_from_jrgba(src), juce_color_from_jrgba(dst));
}

void jsvg_remap_addsinglecolor(t_jsvg_remap *r, const jrgba *color)
{
    if (!r || !color) return;
    r->remapper->setSingleMapColor(juce_color_from_jrgba(color));
}

void jsvg_remap_perform(t_jsvg_remap *r, t_jsvg **out)
{
    if (!out) return;
    *out = nullptr;
    if (!r) return;
    std::unique_ptr<juce::Drawable> copy = r->remapper->createRemappedCopy();
    if (!copy) return;
    *out = new t_jsvg;
    (*out)->drawable = std::move(copy);
}

void jsvg_remap_destroy(t_jsvg_remap *r)
{
    if (!r) return;
    delete r->remapper;
    sysmem_freeptr(r);
}
