// The application's own fonts, registered at start-up from the "fonts" folder of the
// support folder and of every enabled package: each file goes to the system's font
// matching for this process, and the faces made from it are kept by family, so that
// text drawn in those families uses them by name until the application quits.
#include "graphics/jgraphics/private_fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "graphics/jgraphics/jfont_internal.h"
#include "ruv/jfont.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"

namespace {

struct Registry {
    std::mutex lock;
    std::vector<juce::Typeface::Ptr> faces;
};

Registry &registry()
{
    static Registry *r = new Registry;
    return *r;
}

bool style_has(const juce::String &style, const char *word)
{
    return style.containsIgnoreCase(word);
}

bool is_italic(const juce::String &style)
{
    return style_has(style, "italic") || style_has(style, "oblique");
}

// Registers one file; false when the system's font matching or the toolkit refuses it.
bool register_file(const std::string &native)
{
    if (FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8 *>(native.c_str())) != FcTrue)
        return false;
    juce::MemoryBlock data;
    if (!juce::File(juce::String::fromUTF8(native.c_str())).loadFileAsData(data) || data.getSize() == 0)
        return false;
    juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    if (!face || face->getName().isEmpty()) return false;
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.faces.push_back(face);
    return true;
}

long register_folder(short folder)
{
    long registered = 0;
    void *walk = path_openfolder(folder);
    if (!walk) return 0;
    char name[MAX_FILENAME_CHARS] = "";
    long type = 0;
    while (path_foldernextfile(walk, &type, name, 0)) {
        if (type == FILETYPE_FOLDER) continue;
        char full[MAX_PATH_CHARS] = "";
        char native[MAX_PATH_CHARS] = "";
        if (path_topathname(folder, name, full) != 0 ||
            path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_BOOT) != 0)
            continue;
        if (register_file(native)) ++registered;
    }
    path_closefolder(walk);
    return registered;
}

}  // namespace

namespace ruv::fonts {

juce::Typeface::Ptr private_typeface(const juce::String &family, const juce::String &style)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const bool bold = style_has(style, "bold");
    const bool italic = is_italic(style);
    juce::Typeface::Ptr first;
    for (const juce::Typeface::Ptr &face : r.faces) {
        if (face->getName() != family) continue;
        if (face->getStyle().equalsIgnoreCase(style)) return face;
        if (!first) first = face;
        if (style_has(face->getStyle(), "bold") == bold && is_italic(face->getStyle()) == italic)
            first = face;
    }
    return first;
}

bool is_private_family(const juce::String &family)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (const juce::Typeface::Ptr &face : r.faces)
        if (face->getName() == family) return true;
    return false;
}

std::vector<juce::String> private_font_names()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    std::vector<juce::String> names;
    for (const juce::Typeface::Ptr &face : r.faces) {
        const juce::String style = face->getStyle();
        const bool plain =
            style.isEmpty() || style.equalsIgnoreCase("Regular") || style.equalsIgnoreCase("Book");
        names.push_back(plain ? face->getName() : face->getName() + " " + style);
    }
    return names;
}

}  // namespace ruv::fonts

void ruvprivatefonts_init(void)
{
    long registered = 0;
    short own = 0;
    const short support = path_getsupportpath();
    if (support && path_getpath(support, "fonts", &own) == 0 && own) registered += register_folder(own);
    // Then each enabled package's.
    if (linklist *folders = packages_createsubpathlist("fonts", 0)) {
        for (long i = 0, n = linklist_getsize(folders); i < n; ++i)
            registered += register_folder(
                static_cast<short>(reinterpret_cast<intptr_t>(linklist_getindex(folders, i))));
        object_free(folders);
    }
    if (registered == 0) return;
    // Families asked for before now may have been settled on a fallback.
    juce::Typeface::clearTypefaceCache();
    jfont_forget_resolved_families();
}
