// Shader description documents (".tzs", XML): reading one from a file or from text
// into the shader's document, and applying it: the textures it names, the first usable
// language's programs, and the parameters its binds connect to those programs.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "orvane_shader_symbols.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/dialogs.h"
#include "ruv/linklist.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/xmltree.h"
#include "tzl_glshader.h"
#include "tzl_gltextures.h"
#include "tzl_glxml.h"
#include "tzl_ob3d.h"

namespace {

// Upper bound on the values taken from one list attribute such as "dim" or "wrap"; the stack
// arrays that receive them have this size, and the same number is passed to the reader.
constexpr long kMaxListValues = 32;
// Upper bound on the distinct texture units that get a companion dimension parameter in one setup.
constexpr long kMaxTexdimUnits = 32;

symbol *S(const char *text)
{
    return gensym(text);
}

using tzl_xml::attrAtoms;
using tzl_xml::attrText;
using tzl_xml::Element;
using tzl_xml::elements;
using tzl_xml::hasAttr;

std::vector<Element *> documentElements(tzl_gl_shader *x, const char *tag)
{
    return elements(x->document, tag);
}

std::vector<Element *> childElements(Element *el, const char *tag)
{
    return elements(el, tag);
}

// An absent attribute and one with an empty value both come back as null, so callers need a single
// pointer test.
symbol *attrSym(Element *el, const char *name)
{
    if (!hasAttr(el, name)) return nullptr;
    symbol *s = xmltree_element_getattribute_sym(el, S(name));
    return tzl_shader_empty(s) ? nullptr : s;
}

// A missing attribute reads as 0. Where 0 is itself meaningful, as with a texture's "unit", the
// caller has to ask hasAttr first.
long attrLong(Element *el, const char *name)
{
    return hasAttr(el, name) ? (long)xmltree_element_getattribute_long(el, S(name)) : 0;
}

// The version of a language element; a missing or non-number version is `fallback`.
float versionOf(Element *el, bool *numeric)
{
    // Both "1" (a long) and "1.5" (a float) count as numbers; only the first atom is looked at.
    // Anything else returns 0.0, and the numeric flag is what separates that from a written
    // version of 0.
    const std::vector<atom> v = attrAtoms(el, "version");
    const bool isNumber =
        !v.empty() && (atom_gettype(&v[0]) == atomtype_long || atom_gettype(&v[0]) == atomtype_float);
    if (numeric) *numeric = isNumber;
    return isNumber ? static_cast<float>(atom_getfloat(&v[0])) : 0.0f;
}

// The first child of a program element that is a CDATA section, else its first comment.
const char *inlineText(Element *el)
{
    const char *comment = nullptr;
    // A CDATA node ends the search at once, even after a comment was met, while a comment is only
    // remembered. A node with null data gives "", so null means that neither kind of node was
    // found.
    for (t_xmltree_node *c = el->firstchild; c; c = c->nextsibling) {
        if (!c->nodetype) continue;
        const auto *text = reinterpret_cast<t_xmltree_charnode *>(c);
        if (!std::strcmp(c->nodetype->name, "cdata")) return text->data ? text->data : "";
        if (!comment && !std::strcmp(c->nodetype->name, "comment")) comment = text->data ? text->data : "";
    }
    return comment;
}

// Empties the tree but keeps the document object, so x->document stays the same pointer from one
// read to the next.
void clearDocument(tzl_gl_shader *x)
{
    xmltree_node_removeallchildren(&x->document->node);
}

// Whatever part of the tree was built before the error is removed, so a later apply can't work
// from half a document. The parser's own code goes back to the caller.
long parseFailed(tzl_gl_shader *x, long code)
{
    clearDocument(x);
    object_error(tzl_shader_obj(x), "tzl.gl.shader: error reading shader xml file '%s'",
                 tzl_shader_text(x->file));
    return code;
}

// What a read answers for what applying answered: a document whose languages all
// failed is a failed read; the rest is reported where it happened.
long readResult(long applied)
{
    return applied == TZL_SHADER_EROR ? TZL_SHADER_EROR : 0;
}

// Replays pending parameters as if each had been sent again: a pending "scale" with two values
// becomes three atoms, the name first and then the values. The walk ends at the first null entry.
void resendPending(tzl_gl_shader *x)
{
    for (long i = 0; i < x->pending_count && x->pending[i]; ++i) {
        tzl_gl_shader_param *p = x->pending[i];
        std::vector<atom> args(1 + static_cast<size_t>(p->value_count));
        atom_setsym(&args[0], p->name);
        for (long v = 0; v < p->value_count; ++v) args[1 + static_cast<size_t>(v)] = p->value_atoms[v];
        tzl_gl_shader_setparam(x, nullptr, (long)args.size(), args.data());
    }
}

// The first drawing destination of the shader's ob3d, or the empty symbol when it has none; new
// internal textures are created with it.
symbol *destinationOf(tzl_gl_shader *x)
{
    auto *ob3d = static_cast<t_ob3d *>(x->ob3d);
    return ob3d ? ob3d->drawto[0] : S("");
}

void nameTexture(void *texture, symbol *name)
{
    tzl_attr_setsym(texture, S("name"), name);
    // Registers only when the texture isn't already known under this name, so setting the
    // attribute and registering here don't both do the work.
    if (tzl_object_findregisteredname(texture) != name) tzl_object_register(texture, name);
}

// Only a texture created here is freed. One found by name belongs to someone else, so just the
// pointer is dropped. Clearing the owned flag too keeps it from applying to the slot's next
// texture.
void dropSlot(tzl_gl_shader *x, long unit)
{
    if (x->textures[unit] && x->texture_owned[unit]) tzl_object_free(x->textures[unit]);
    x->textures[unit] = nullptr;
    x->texture_owned[unit] = 0;
}

void setTextureFromFile(tzl_gl_shader *x, long unit, Element *el, symbol *file)
{
    // The old texture goes before the name is checked, so a refused name or a failed creation
    // leaves the unit empty, not on its former texture.
    dropSlot(x, unit);
    if (!tzl_gl_shader_document_name_ok(file->name)) {
        object_error(tzl_shader_obj(x), "tzl.gl.shader: can't find file %.2048s", file->name);
        return;
    }
    tzl_gl_texture *texture = tzl_gl_texture_new(destinationOf(x));
    if (!texture) {
        object_error(tzl_shader_obj(x), "tzl.gl.shader: unable to create internal texture!");
        return;
    }
    // The slot takes ownership before the file is read. If reading fails, the texture still stays
    // in its unit and gets a name below; only its element's attributes are not applied.
    x->textures[unit] = texture;
    x->texture_owned[unit] = 1;
    atom name;
    atom_setsym(&name, file);
    if (tzl_gl_texture_read(texture, nullptr, 1, &name))
        object_error(tzl_shader_obj(x), "tzl.gl.shader: unable to load internal texture: %.2048s",
                     file->name);
    else
        tzl_gl_shader_tzs_load_texture_attributes(texture, el);
    symbol *given = attrSym(el, "name");
    nameTexture(texture, given ? given : symbol_unique());
}

// Borrows a texture registered elsewhere: the owned flag stays 0 from dropSlot, so this shader
// won't free it. A registered object of another class is refused and the unit stays empty.
void setTextureFromName(tzl_gl_shader *x, long unit, symbol *name)
{
    dropSlot(x, unit);
    void *found = tzl_object_findregistered(name);
    if (found && tzl_object_classname(found) == S("tzl_gl_texture")) {
        x->textures[unit] = found;
    } else {
        post("tzl.gl.shader: couldn't get texture object!");
    }
}

// Loads one language element's programs; true when all loaded.
bool loadLanguage(tzl_gl_shader *x, Element *lang)
{
    const auto &Sy = tzl_shader_syms();
    symbol *language = attrSym(lang, "name");
    if (!language) {
        object_error(tzl_shader_obj(x), "tzl.gl.shader: unknown language specified in shader description!");
        return false;
    }
    const float version = versionOf(lang, nullptr);
    const std::vector<Element *> programs = childElements(lang, "program");
    // A language without programs counts as not loaded, which lets the caller move on to the next
    // one.
    if (programs.empty()) return false;
    for (Element *el : programs) {
        symbol *type = attrSym(el, "type");
        symbol *name = attrSym(el, "name");
        symbol *profile = attrSym(el, "profile");
        symbol *entry = attrSym(el, "entry");
        const bool geometry = type == Sy.geometry || type == Sy.gp;
        long verticesOut = 0;
        symbol *inputType = nullptr, *outputType = nullptr;
        if (geometry) {
            verticesOut = attrLong(el, "vertices_out");
            inputType = attrSym(el, "input_type");
            outputType = attrSym(el, "output_type");
            // Values in x->program_params override the element's geometry attributes. With
            // vertices_out="3" in the document and a program parameter vertices_out of 6, 6 is
            // used. Parameters without values are passed over.
            for (long i = 0; i < x->program_param_count; ++i) {
                tzl_gl_shader_param *pp = x->program_params[i];
                if (!pp || pp->value_count < 1) continue;
                if (pp->name == Sy.vertices_out) verticesOut = atom_getlong(pp->value_atoms);
                if (pp->name == Sy.input_type) inputType = atom_getsym(pp->value_atoms);
                if (pp->name == Sy.output_type) outputType = atom_getsym(pp->value_atoms);
            }
        }
        // Source is chosen in a fixed order: "source", then "object" (flagged by fromObject), then
        // text inside the element. The inline text is looked at only when neither attribute is
        // given.
        symbol *source = attrSym(el, "source");
        long fromObject = 0;
        if (!source && (source = attrSym(el, "object"))) fromObject = 1;
        const char *text = nullptr;
        long length = 0;
        // The length counts the terminating zero, so "abc" is passed as 4.
        if (!source && (text = inlineText(el))) length = (long)std::strlen(text) + 1;
        long err = 0;
        // The check covers names from both "source" and "object". A refused name skips the load
        // and takes the same failure path as a load error.
        if (source && !tzl_gl_shader_document_name_ok(source->name)) {
            object_error(tzl_shader_obj(x), "tzl.gl.shader: can't find file %.2048s", source->name);
            err = TZL_SHADER_EROR;
        } else {
            err = tzl_gl_shader_load_program(x, language, name, source, type, fromObject, text, length,
                                             profile, entry);
        }
        if (err) {
            object_error(tzl_shader_obj(x), "tzl.gl.shader: unable to load program!");
            return false;
        }
        // Recorded only after a program has loaded, since tzl_gl_shader_tzs_get_binding_info later
        // compares this version to find the language element whose binds apply.
        x->version = version;
        if (geometry) tzl_gl_shader_set_geometry_shader_parameters(x, verticesOut, inputType, outputType);
    }
    return true;
}

}  // namespace

extern "C" {

// Reads a named file, or asks with a dialog when no symbol is given. An unchanged file is not
// parsed again; its pending parameters are sent once more instead.
long tzl_gl_shader_read_tzs(tzl_gl_shader *x, symbol *, long argc, atom *argv)
{
    if (!x || !x->document) return TZL_SHADER_INVP;
    char name[MAX_PATH_CHARS] = "";
    short path = 0;
    long type = 0;
    if (argc > 0 && argv && atom_gettype(argv) == atomtype_sym) {
        std::snprintf(name, sizeof name, "%s", atom_getsym(argv)->name);
        if (x->verbose) post("tzl.gl.shader: loading file '%s'", name);
        // The lookup gets name as a writable buffer, so the message prints this copy of what was
        // asked for.
        char wanted[MAX_PATH_CHARS];
        std::snprintf(wanted, sizeof wanted, "%s", name);
        if (locatefile_extended(name, &path, &type, nullptr, 0)) {
            object_error(tzl_shader_obj(x), "tzl.gl.shader: can't find file %s", wanted);
            return TZL_SHADER_EROR;
        }
    } else if (open_dialog(name, &path, &type, nullptr, 0)) {
        return TZL_SHADER_EROR;
    }
    // These values stand when path is 0: the plain name and a date of 1. Otherwise the full path
    // name replaces the name, so files of the same name in different folders compare as different.
    uint32_t date = 1;
    symbol *file = gensym(name);
    if (path) {
        path_getfilemoddate(name, path, &date);
        char full[MAX_PATH_CHARS];
        if (path_topathname(path, name, full) == 0) file = gensym(full);
    }
    // Holds only during this read; both branches below run on to the line that sets it back to 0.
    x->description_folder = path;
    long result = 0;
    // With a stored date of 500, the same file dated 500 only gets its parameters resent, while
    // one dated 501 is parsed anew.
    if (file != x->file || date > x->date) {
        x->file = file;
        x->date = date;
        clearDocument(x);
        t_xmltree_document *doc = x->document;
        if (const long err = xmltree_document_readfile(name, path, &doc)) {
            result = parseFailed(x, err);
        } else {
            result = readResult(tzl_gl_shader_read_xml(x));
        }
    } else {
        resendPending(x);
    }
    x->description_folder = 0;
    return result;
}

// Has no file or date test, so each call parses and applies the text, even if it is the same as
// before. x->file is left alone, and a parse error is reported under that name.
long tzl_gl_shader_read_buffer(tzl_gl_shader *x, const char *text)
{
    if (!x || !x->document || !text) return TZL_SHADER_INVP;
    clearDocument(x);
    if (const long err = xmltree_document_read_frombuffer(x->document, text, (long)std::strlen(text)))
        return parseFailed(x, err);
    return readResult(tzl_gl_shader_read_xml(x));
}

// Applies the document already in x->document. The order matters: the reset comes first, and
// parameters come last because they look up loaded programs by name and choose binds by the loaded
// language and version.
long tzl_gl_shader_read_xml(tzl_gl_shader *x)
{
    if (!x) return TZL_SHADER_INVP;
    // Kept across the reset and put back, so the date and name test in tzl_gl_shader_read_tzs
    // still has the file to compare with.
    symbol *file = x->file;
    if (const long err = tzl_gl_shader_reset(x)) return err;
    x->file = file;
    tzl_gl_shader_tzs_load_textures(x);
    if (tzl_gl_shader_tzs_load_languages(x)) {
        object_error(tzl_shader_obj(x), "tzl.gl.shader: error loading shader!");
        return TZL_SHADER_EROR;
    }
    return tzl_gl_shader_setup_program_params(x);
}

long tzl_gl_shader_tzs_load_textures(tzl_gl_shader *x)
{
    if (!x) return 0;
    const std::vector<Element *> textures = documentElements(x, "texture");
    for (long i = 0; i < (long)textures.size() && i < TZL_SHADER_TEXTURES; ++i) {
        Element *el = textures[static_cast<size_t>(i)];
        // Without a "unit", the element's position among the textures is its unit, so the second
        // one goes to unit 1. If two elements name the same unit, the later one replaces the
        // earlier.
        const long unit = hasAttr(el, "unit") ? attrLong(el, "unit") : i;
        if (unit < 0 || unit >= TZL_SHADER_TEXTURES) {
            object_error(tzl_shader_obj(x), "tzl.gl.shader: texture unit %ld outside 0 to 31", unit);
            continue;
        }
        // "file" wins over "name". With a file, the name is what the new texture will be called;
        // without one, it is the existing texture to look up.
        if (symbol *file = attrSym(el, "file"))
            setTextureFromFile(x, unit, el, file);
        else if (symbol *name = attrSym(el, "name"))
            setTextureFromName(x, unit, name);
    }
    return 0;
}

// Only attributes present in the element are set; the others keep the value the texture already
// has. They are grouped by value type: longs, symbols, then lists.
void tzl_gl_shader_tzs_load_texture_attributes(void *texture, void *element)
{
    if (!texture || !element) return;
    auto *el = static_cast<Element *>(element);
    for (const char *name : {"rectangle", "flip", "autoscale", "anisotropy", "priority"})
        if (hasAttr(el, name)) tzl_attr_setlong(texture, S(name), attrLong(el, name));
    for (const char *name :
         {"colormode", "type", "mode", "texgen", "compress", "apply", "correction", "filter", "mipmap"})
        if (symbol *v = attrSym(el, name)) tzl_attr_setsym(texture, S(name), v);
    if (hasAttr(el, "dim")) {
        atom_long values[kMaxListValues];
        const long n = xmltree_element_getattribute_long_array(el, S("dim"), kMaxListValues, values);
        // The document call fills atom_long values while the attribute setter takes long, so they
        // are copied one by one.
        long longs[kMaxListValues];
        for (long i = 0; i < n; ++i) longs[i] = (long)values[i];
        tzl_attr_setlong_array(texture, S("dim"), n, longs);
    }
    for (const char *name : {"wrap", "function", "source", "operand"})
        if (hasAttr(el, name)) {
            symbol *values[kMaxListValues];
            const long n = xmltree_element_getattribute_sym_array(el, S(name), kMaxListValues, values);
            tzl_attr_setsym_array(texture, S(name), n, values);
        }
    for (const char *name : {"weight", "blendcolor", "bordercolor"})
        if (hasAttr(el, name)) {
            float values[kMaxListValues];
            const long n = xmltree_element_getattribute_float_array(el, S(name), kMaxListValues, values);
            tzl_attr_setfloat_array(texture, S(name), n, values);
        }
}

long tzl_gl_shader_tzs_load_languages(tzl_gl_shader *x)
{
    if (!x) return TZL_SHADER_INVP;
    linklist *list = xmltree_document_getelementsbytagname(x->document, S("language"));
    // A null list is not an error: the shader is left without programs and the call succeeds.
    if (!list) return 0;
    const std::vector<Element *> languages = elements(list);
    size_t start = 0;
    // With several languages, the search starts at the first glsl one that is below 1.5 or has no
    // numeric version. For cg, glsl 1.5, glsl 1.2 it starts at the third, and the first two aren't
    // tried. Without such an element it starts at the first.
    if (languages.size() >= 2) {
        for (size_t i = 0; i < languages.size(); ++i) {
            bool numeric = false;
            const float version = versionOf(languages[i], &numeric);
            if (attrSym(languages[i], "name") == tzl_shader_syms().glsl && (!numeric || version < 1.5f)) {
                start = i;
                break;
            }
        }
    }
    for (size_t i = start; i < languages.size(); ++i)
        if (loadLanguage(x, languages[i])) return 0;
    object_error(tzl_shader_obj(x), "tzl.gl.shader: unable to find usable language implementation.");
    return TZL_SHADER_EROR;
}

// Finds the binds of the language that was loaded. A non-empty list passes to the caller through
// binds; an empty one is disposed of here and the search goes on. If nothing matches, *binds is
// null and the result is still 0.
long tzl_gl_shader_tzs_get_binding_info(tzl_gl_shader *x, linklist **binds)
{
    if (binds) *binds = nullptr;
    if (!x || !binds) return 0;
    for (Element *lang : documentElements(x, "language")) {
        bool numeric = false;
        const float version = versionOf(lang, &numeric);
        // An element without a numeric version matches on its name alone.
        if (attrSym(lang, "name") != x->language || (numeric && version != x->version)) continue;
        if (linklist *found = xmltree_element_getelementsbytagname(lang, S("bind"))) {
            if (linklist_getsize(found) > 0) {
                *binds = found;
                return 0;
            }
            linklist_chuck(found);
        }
    }
    return 0;
}

// Splits a target into kind and index: "env[3]" gives environment and 3, plain "local" gives local
// and 0. Accepted are env 0 to 7 and local 0 to 16. Other text, "env[8]" included, comes back
// unchanged as the kind with index -1, and a null target gives a null kind.
long tzl_gl_shader_parse_target(symbol *target, symbol **kind, long *index)
{
    const auto &Sy = tzl_shader_syms();
    symbol *k = target;
    long n = -1;
    if (target) {
        char word[16];
        if (target == S("env") || target == S("local")) {
            k = target == S("env") ? Sy.environment : Sy.local;
            n = 0;
        } else {
            for (long i = 0; i <= 16 && n < 0; ++i) {
                if (i <= 7) {
                    std::snprintf(word, sizeof word, "env[%ld]", i);
                    if (target == S(word)) k = Sy.environment, n = i;
                }
                std::snprintf(word, sizeof word, "local[%ld]", i);
                if (n < 0 && target == S(word)) k = Sy.local, n = i;
            }
        }
    }
    if (kind) *kind = k;
    if (index) *index = n;
    return 0;
}

// Builds the parameters in a scratch program, counting on the way how many each real program will
// receive, then moves them over. Those without a matching program are left to be freed with the
// scratch program.
long tzl_gl_shader_setup_program_params(tzl_gl_shader *x)
{
    if (!x) return TZL_SHADER_INVP;
    const auto &Sy = tzl_shader_syms();
    tzl_gl_shader_program *scratch = tzl_gl_shader_program_new();
    if (!scratch) return TZL_SHADER_INVP;
    linklist *bindList = nullptr;
    tzl_gl_shader_tzs_get_binding_info(x, &bindList);
    const std::vector<Element *> binds = elements(bindList);
    const std::vector<Element *> params = documentElements(x, "param");
    if (params.empty()) {
        tzl_gl_shader_program_free(scratch);
        return 0;
    }
    // Each int parameter may need a companion for texture dimensions, so it reserves one more
    // slot. Five parameters with two ints make 7 slots: 0 to 4 follow the document, 5 and 6 are
    // for companions.
    long ints = 0;
    for (Element *el : params)
        if (attrSym(el, "type") == Sy.int_) ++ints;
    const long total = (long)params.size() + ints;
    if (const long err = tzl_gl_shader_program_param_init(scratch, total, 1)) {
        tzl_gl_shader_program_free(scratch);
        return err;
    }
    long extra = (long)params.size();
    long units[kMaxTexdimUnits];
    long unitCount = 0;
    for (size_t i = 0; i < params.size(); ++i) {
        Element *el = params[i];
        symbol *name = attrSym(el, "name");
        if (!name || binds.empty()) continue;
        Element *bind = nullptr;
        // The first bind that has this parameter name and also names a program is used; further
        // binds for the same parameter have no effect.
        for (Element *b : binds)
            if (attrSym(b, "param") == name && attrSym(b, "program")) {
                bind = b;
                break;
            }
        if (!bind) continue;
        tzl_gl_shader_param *p = scratch->params[i];
        tzl_gl_shader_param_reset(p);
        symbol *kind = nullptr;
        long index = -1;
        tzl_gl_shader_parse_target(attrSym(bind, "target"), &kind, &index);
        p->name = name;
        p->program = attrSym(bind, "program");
        if (symbol *type = attrSym(el, "type")) p->type = type;
        p->state = attrSym(el, "state");
        p->transform = attrSym(el, "transform");
        symbol *description = attrText(el, "description");
        p->description = description ? description : Sy.empty;
        // A bind without a target has a null kind, and the parameter then keeps the kind its reset
        // gave it.
        if (kind) p->kind = kind;
        p->location = index;
        std::vector<atom> defaults = attrAtoms(el, "default");
        tzl_gl_shader_param_setdefault(p, nullptr, (long)defaults.size(), defaults.data());
        if (hasAttr(el, "min")) {
            std::vector<atom> v = attrAtoms(el, "min");
            tzl_gl_shader_param_setmin(p, nullptr, (long)v.size(), v.data());
        }
        if (hasAttr(el, "max")) {
            std::vector<atom> v = attrAtoms(el, "max");
            tzl_gl_shader_param_setmax(p, nullptr, (long)v.size(), v.data());
        }
        // A value already waiting under this name is applied after the default, and so takes its
        // place.
        for (long k = 0; k < x->pending_count && x->pending[k]; ++k)
            if (x->pending[k]->name == name) {
                tzl_gl_shader_param_setvalueof(p, nullptr, x->pending[k]->value_count,
                                               x->pending[k]->value_atoms);
                break;
            }
        tzl_gl_shader_program *program = tzl_gl_shader_get_program_by_name(x, p->program);
        // Leaving before the count below matches the hand-over loop, which skips a parameter whose
        // program isn't found.
        if (!program) continue;
        if (!tzl_shader_empty(p->state)) {
            // A parameter tied to a state is set with no values, after the default and any pending
            // value. The states listed below also turn its kind into attribute.
            tzl_gl_shader_param_setvalueof(p, nullptr, 0, nullptr);
            symbol *s = p->state;
            if (s == Sy.position || s == Sy.normal || s == Sy.texcoord || s == Sy.tangent ||
                s == Sy.bitangent || s == Sy.edgeflag || s == Sy.vertex_attr)
                p->kind = Sy.attribute;
        }
        ++program->param_capacity;
        if (p->type != Sy.int_) continue;
        // The int's default is taken as its texture unit, 0 when it has none. Two ints with
        // default 3 share one companion, "intel_texdim3".
        const long unit = defaults.empty() ? 0 : (long)atom_getlong(&defaults[0]);
        bool seen = false;
        for (long u = 0; u < unitCount; ++u) seen = seen || units[u] == unit;
        if (seen || unitCount >= kMaxTexdimUnits) continue;
        units[unitCount++] = unit;
        tzl_gl_shader_param *dim = scratch->params[extra++];
        char dimName[32];
        std::snprintf(dimName, sizeof dimName, "intel_texdim%ld", unit);
        tzl_gl_shader_param_reset(dim);
        tzl_gl_shader_program *vertex = x->programs[TZL_SHADER_SLOT_VERTEX];
        dim->name = gensym(dimName);
        // Companions go to the vertex program, whichever program the int belongs to. Without a
        // vertex program the name is null, and the hand-over loop leaves the companion behind.
        dim->program = vertex ? vertex->name : nullptr;
        dim->type = S("vec2");
        dim->state = p->state;
        dim->transform = p->transform;
        dim->description = S("param to handle texture dimensions");
        dim->kind = p->kind;
        dim->location = p->location;
        if (vertex) ++vertex->param_capacity;
    }

    // Each set-up parameter goes to its program; the rest go with the scratch program.
    long handed[TZL_SHADER_PROGRAMS] = {};
    for (long i = 0; i < scratch->param_count; ++i) {
        tzl_gl_shader_param *p = scratch->params[i];
        if (!p || tzl_shader_empty(p->program)) continue;
        tzl_gl_shader_program *program = tzl_gl_shader_get_program_by_name(x, p->program);
        if (!program) continue;
        long slot = 0;
        while (x->programs[slot] != program) ++slot;
        if (!program->params) {
            // The count from the first pass is saved before the array is made and written back
            // afterwards, because the bound check below relies on it.
            const long capacity = program->param_capacity;
            if (tzl_gl_shader_program_param_init(program, capacity, 0)) continue;
            program->param_capacity = capacity;
        }
        if (handed[slot] >= program->param_capacity) continue;
        program->params[handed[slot]++] = p;
        program->param_count = handed[slot];
        // Ownership moves with the pointer: clearing the scratch entry keeps the parameter from
        // being freed together with the scratch program.
        scratch->params[i] = nullptr;
    }
    // Capacity is brought down to what was really handed over, so the first pass's count doesn't
    // remain as an overestimate.
    for (tzl_gl_shader_program *program : x->programs)
        if (program) program->param_capacity = program->param_count;
    tzl_gl_shader_program_free(scratch);
    return 0;
}

}  // extern "C"
