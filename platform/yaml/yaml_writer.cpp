// Writing YAML: a dictionary as a block mapping, sub-dictionaries as mappings, atom
// arrays as sequences, numbers plain, texts plain unless they would read back as a
// number, boolean or null (then double-quoted). The text goes to a file beside the
// target, which then replaces it, so a failed write leaves the old file whole.
#include <yaml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kernel/paths/path_internal.h"
#include "platform/yaml/yaml_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"

namespace ruv_yaml {

namespace {

constexpr long kFiletypeYaml = static_cast<long>(RUV_FOURCC('Y', 'A', 'M', 'L'));

// The shortest text that reads back as the same double, always with a float's look.
std::string float_text(double v)
{
    // These spellings are among those is_float_text() accepts, so infinities and NaN come back as
    // floats.
    if (std::isnan(v)) return ".nan";
    if (std::isinf(v)) return v > 0 ? ".inf" : "-.inf";
    char buf[40];
    // Tries more digits until the text parses back to the same value: 0.1 is done at one digit. 17
    // significant digits are enough for any double, so the loop ends with an exact text.
    for (int precision = 1; precision <= 17; precision++) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    std::string t = buf;
    // Without a dot or exponent the reader would take the number as an integer: 3.0 prints as "3"
    // and becomes "3.0", while 100.0 prints as "1e+02" and is left alone.
    if (t.find_first_of(".eEn") == std::string::npos) t += ".0";
    return t;
}

// Walks a dictionary and feeds libyaml's emitter one event at a time; the emitter hands its output
// to sink(), which appends it to the caller's string. Start and end events must pair up, so
// mapping() and sequence() each send both around their contents. A false result travels up to
// document(), and problem() then says why.
class Writer {
public:
    explicit Writer(std::string *out) : out_(out)
    {
        ok_ = yaml_emitter_initialize(&e_) != 0;
        if (!ok_) return;
        yaml_emitter_set_output(&e_, &Writer::sink, out_);
        // Lets characters outside ASCII be written as they are, not as escapes.
        yaml_emitter_set_unicode(&e_, 1);
        // A negative width means no limit, so long texts are not folded over several lines.
        yaml_emitter_set_width(&e_, -1);
    }
    ~Writer()
    {
        if (initialised()) yaml_emitter_delete(&e_);
    }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    bool document(dictionary *d)
    {
        yaml_event_t ev;
        yaml_stream_start_event_initialize(&ev, YAML_UTF8_ENCODING);
        if (!emit(ev)) return false;
        // The last argument marks the start as implicit, so no "---" line is written.
        yaml_document_start_event_initialize(&ev, nullptr, nullptr, nullptr, 1);
        if (!emit(ev)) return false;
        if (!mapping(d, 0)) return false;
        yaml_document_end_event_initialize(&ev, 1);
        if (!emit(ev)) return false;
        yaml_stream_end_event_initialize(&ev);
        if (!emit(ev)) return false;
        // The emitter buffers its output; without the flush the end of the text could be missing
        // from the string.
        return yaml_emitter_flush(&e_) != 0;
    }

    const char *problem() const
    {
        return e_.problem ? e_.problem : (tooDeep_ ? "nesting too deep" : "cannot write");
    }

private:
    bool initialised() const { return ok_; }

    static int sink(void *data, unsigned char *buffer, size_t size)
    {
        static_cast<std::string *>(data)->append(reinterpret_cast<const char *>(buffer), size);
        return 1;
    }

    // Once an event fails, ok_ stays false and later events are not passed to the emitter.
    bool emit(yaml_event_t &ev) { return ok_ && (ok_ = yaml_emitter_emit(&e_, &ev) != 0); }

    bool scalar(const std::string &text, yaml_scalar_style_t style)
    {
        yaml_event_t ev;
        // The two 1s allow the tag to be left out in plain and in quoted style, so no tag is
        // written.
        yaml_scalar_event_initialize(&ev, nullptr, nullptr,
                                     reinterpret_cast<yaml_char_t *>(const_cast<char *>(text.c_str())),
                                     static_cast<int>(text.size()), 1, 1, style);
        return emit(ev);
    }

    // A text that would read back as a number, boolean or null is quoted.
    bool text(const char *t)
    {
        std::string s = t ? t : "";
        atom probe{};
        // Asks the reader's own rule, so the two cannot drift apart: "12", "true" and "" are
        // quoted, "12a" is not. The probe's value is not used. For other texts the emitter picks
        // the style, quoting where the syntax needs it.
        bool quoted = resolve_plain(s, &probe);
        return scalar(s, quoted ? YAML_DOUBLE_QUOTED_SCALAR_STYLE : YAML_ANY_SCALAR_STYLE);
    }

    // Only a container adds to the depth, with the root at 0 as in the reader. An object that is
    // no dictionary, atom array or string is written as a fixed text, so its content is not kept.
    bool value(const atom &a, int depth)
    {
        switch (a.type) {
            case atomtype_long:
                return scalar(std::to_string(static_cast<long long>(a.value.v_long)),
                              YAML_PLAIN_SCALAR_STYLE);
            case atomtype_float:
                return scalar(float_text(a.value.v_float), YAML_PLAIN_SCALAR_STYLE);
            case atomtype_sym:
                return text(a.value.v_sym ? a.value.v_sym->name : "");
            case atomtype_obj: {
                void *o = a.value.v_obj;
                if (atomisdictionary(&a)) return mapping(static_cast<dictionary *>(o), depth + 1);
                if (atomisatomarray(&a)) return sequence(static_cast<atomarray *>(o), depth + 1);
                if (atomisstring(&a)) return text(string_getptr(static_cast<string *>(o)));
                return text("<other-object>");
            }
            case atomtype_none:
                return scalar("null", YAML_PLAIN_SCALAR_STYLE);
            default:
                return text(atom_string(&a));
        }
    }

    bool sequence(atomarray *arr, int depth)
    {
        if (depth > kMaxDepth) return tooDeep();
        yaml_event_t ev;
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(arr, &ac, &av);
        // An empty array is written in flow style, as []; mapping() does the same with {}.
        yaml_sequence_start_event_initialize(&ev, nullptr, nullptr, 1,
                                             ac ? YAML_ANY_SEQUENCE_STYLE : YAML_FLOW_SEQUENCE_STYLE);
        if (!emit(ev)) return false;
        for (long i = 0; i < ac; i++)
            if (!value(av[i], depth)) return false;
        yaml_sequence_end_event_initialize(&ev);
        return emit(ev);
    }

    bool mapping(dictionary *d, int depth)
    {
        if (depth > kMaxDepth) return tooDeep();
        yaml_event_t ev;
        long count = 0;
        symbol **keys = nullptr;
        // Uses the dictionary's ordered key list, so the file follows that order.
        dictionary_getkeys_ordered(d, &count, &keys);
        yaml_mapping_start_event_initialize(&ev, nullptr, nullptr, 1,
                                            count ? YAML_ANY_MAPPING_STYLE : YAML_FLOW_MAPPING_STYLE);
        bool good = emit(ev);
        for (long i = 0; good && i < count; i++) {
            good = text(keys[i]->name);
            if (!good) break;
            object *o = nullptr;
            if (dictionary_getobject(d, keys[i], &o) == RUV_ERR_NONE && o) {
                // Read objects as they are: the atom getters would turn strings into symbols.
                atom a;
                atom_setobj(&a, o);
                good = value(a, depth);
            } else {
                atom a{};
                dictionary_getatom(d, keys[i], &a);
                good = value(a, depth);
            }
        }
        // The loop above stops on failure instead of returning, so that the key list is freed on
        // that path too.
        if (keys) dictionary_freekeys(d, count, keys);
        if (!good) return false;
        yaml_mapping_end_event_initialize(&ev);
        return emit(ev);
    }

    // Records the reason for problem() and stops further events; the value of the assignment is
    // the false that callers pass up. A dictionary that contains itself ends here too.
    bool tooDeep()
    {
        tooDeep_ = true;
        return ok_ = false;
    }

    yaml_emitter_t e_{};
    // Borrowed: the string must outlive the writer, as it does in write_file().
    std::string *out_;
    bool ok_ = false;
    bool tooDeep_ = false;
};

}  // namespace

// The whole text is made in memory before a file is created, so a dictionary that cannot be
// written, such as one nested too deep, leaves the folder untouched.
long write_file(dictionary *d, const char *filename, short path)
{
    std::string text;
    {
        Writer w(&text);
        if (!w.document(d)) {
            error("yaml: cannot write %s: %s", filename, w.problem());
            return -1;
        }
    }
    // Created under the same path id as the target, which it replaces only after it has been
    // written and closed.
    const std::string temporary = ruv::paths::temporary_name(filename);
    sysfile *f = nullptr;
    short created = path_createsysfile(temporary.c_str(), path, kFiletypeYaml, &f);
    if (created != 0 || !f) {
        // Creation may report 0 and still give no file; -1 keeps that from looking like success.
        long code = created ? created : -1;
        error("error %ld writing %s", code, filename);
        return code;
    }
    sysfile_offset count = static_cast<sysfile_offset>(text.size());
    ruv_err err = sysfile_write(f, &count, text.data());
    // Ends the file at the written count, whatever length it had before.
    if (err == 0) err = sysfile_seteof(f, count);
    ruv_err closed = sysfile_close(f);
    // The first error is the one kept, but a failed close alone also counts, so the target is not
    // replaced by a file that may be incomplete.
    if (err == 0) err = closed;
    if (err != 0) {
        path_deletefile(temporary.c_str(), path);
        error("error %ld writing %s", static_cast<long>(err), filename);
        return err;
    }
    short replaced = path_overwritefile(temporary.c_str(), path, filename, kFiletypeYaml);
    // The temporary file is removed here as after a failed write, so a failure does not leave it
    // beside the target.
    if (replaced != 0) {
        path_deletefile(temporary.c_str(), path);
        return replaced;
    }
    return 0;
}

}  // namespace ruv_yaml
