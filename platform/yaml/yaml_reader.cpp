// Reading YAML: the file's first document becomes a dictionary. Mappings become
// dictionaries, sequences atom arrays, plain scalars numbers (0/1 for booleans, an
// empty atom for null) or text, quoted scalars text. Aliases are followed, within a
// bound on the values one document may expand to; nesting is bounded too.
#include <yaml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// Takes an optional sign, then decimal digits, 0x with hex digits or 0o with octal digits: "0x1F"
// gives 31, "0o17" gives 15, and "010" is plain decimal 10. A bare "0x" is too short for the
// prefix test and then fails as decimal, so it ends up as text.
bool is_int_text(const std::string &t, atom_long *v)
{
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) i++;
    if (i >= t.size()) return false;
    int base = 10;
    size_t digits = i;
    if (t.size() - i > 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'o')) {
        base = t[i + 1] == 'x' ? 16 : 8;
        digits = i + 2;
    }
    for (size_t k = digits; k < t.size(); k++) {
        char c = t[k];
        bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                             : (c >= '0' && c < static_cast<char>('0' + (base == 8 ? 8 : 10)));
        if (!ok) return false;
    }
    // strtoll sets errno only on failure, so an old ERANGE has to be cleared first.
    // 9223372036854775808 overflows here and goes on to the float test; a hex number that
    // overflows has no float form and stays text.
    errno = 0;
    std::string body = t.substr(digits);
    long long n = std::strtoll(body.c_str(), nullptr, base);
    if (errno == ERANGE) return false;  // too big for an integer: read as a float
    *v = (i == 1 && t[0] == '-') ? -n : n;
    return true;
}

// Checks the whole shape by hand before strtod runs, because strtod alone would also take "inf",
// "nan", hex floats and leading spaces, which are ordinary text here. "1.", ".5" and "1e3" pass.
bool is_float_text(const std::string &t, double *v)
{
    // Matched letter for letter, so another spelling such as "-.nan" or ".iNF" stays text.
    static const struct {
        const char *text;
        double value;
    } specials[] = {
        {".inf", HUGE_VAL},   {".Inf", HUGE_VAL},  {".INF", HUGE_VAL},   {"+.inf", HUGE_VAL},
        {"+.Inf", HUGE_VAL},  {"+.INF", HUGE_VAL}, {"-.inf", -HUGE_VAL}, {"-.Inf", -HUGE_VAL},
        {"-.INF", -HUGE_VAL}, {".nan", NAN},       {".NaN", NAN},        {".NAN", NAN},
    };
    for (const auto &s : specials)
        if (t == s.text) {
            *v = s.value;
            return true;
        }
    // [-+]? ( . digits | digits ( . digits? )? ) ( [eE] [-+]? digits )?
    size_t i = 0, n = t.size();
    if (i < n && (t[i] == '-' || t[i] == '+')) i++;
    size_t intDigits = 0, fracDigits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(t[i]))) i++, intDigits++;
    if (i < n && t[i] == '.') {
        i++;
        while (i < n && std::isdigit(static_cast<unsigned char>(t[i]))) i++, fracDigits++;
    }
    // At least one digit is needed on either side of the dot, so "." and "+" are text.
    if (intDigits + fracDigits == 0) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        i++;
        if (i < n && (t[i] == '-' || t[i] == '+')) i++;
        size_t expDigits = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(t[i]))) i++, expDigits++;
        // "1e" and "1e+" have an exponent mark without digits and stay text.
        if (!expDigits) return false;
    }
    // Anything left over makes it text: "1.2.3" stops at the second dot.
    if (i != n) return false;
    *v = std::strtod(t.c_str(), nullptr);
    return true;
}

// Turns the nodes of a loaded document into objects by recursion through value(). measure() must
// succeed on the root before mapping() is called, since it is what bounds the total and rejects
// cycles. On failure each level frees the container it was filling and passes the failure up, so
// the caller never gets a partial dictionary.
class Reader {
public:
    Reader(yaml_document_t *doc, const char *filename) : doc_(doc), filename_(filename) {}

    dictionary *mapping(yaml_node_t *node, int depth)
    {
        if (!enter(depth)) return nullptr;
        dictionary *d = dictionary_new();
        if (!d) return nullptr;
        for (yaml_node_pair_t *p = node->data.mapping.pairs.start; p < node->data.mapping.pairs.top; p++) {
            yaml_node_t *k = yaml_document_get_node(doc_, p->key);
            yaml_node_t *v = yaml_document_get_node(doc_, p->value);
            // A pair whose key or value node cannot be found is left out, without failing the
            // document.
            if (!k || !v) continue;
            if (k->type != YAML_SCALAR_NODE) {
                fail("a mapping key is not a scalar");
                object_free(d);
                return nullptr;
            }
            // Keys are taken by their text alone, whatever their quoting or tag: the keys 12 and
            // "12" both give the symbol 12.
            symbol *key = gensym(reinterpret_cast<const char *>(k->data.scalar.value));
            atom a{};
            if (!value(v, depth + 1, &a)) {
                object_free(d);
                return nullptr;
            }
            // An object that the dictionary did not accept still belongs to this method, so it is
            // freed here; the pair is dropped and reading goes on.
            if (dictionary_appendatom(d, key, &a) != RUV_ERR_NONE) {
                if (a.type == atomtype_obj) object_free(a.value.v_obj);
            }
        }
        return d;
    }

    bool failed() const { return failed_; }

    // Counts the values the node expands to (aliases counted each time they are used)
    // before anything is built, so that a small text cannot make a huge dictionary;
    // also refuses nesting that is too deep and aliases that refer to themselves.
    bool measure(yaml_node_t *root)
    {
        // One slot per node of the document, indexed by the node's place in the array.
        size_t nodes = static_cast<size_t>(doc_->nodes.top - doc_->nodes.start);
        sizes_.assign(nodes, -1);
        long total = size_of(root, 0);
        if (total < 0) return false;
        if (total > kMaxValues) {
            fail("the document expands to too many values");
            return false;
        }
        return true;
    }

private:
    // -1 after a failure; otherwise the count, saturated just above the bound.
    long size_of(yaml_node_t *n, int depth)
    {
        // Tested before anything else, so the recursion itself is bounded.
        if (depth > kMaxDepth) {
            fail("nesting deeper than 1024 levels");
            return -1;
        }
        auto index = static_cast<size_t>(n - doc_->nodes.start);
        // Still marked as being measured, so the walk has come back to a node from inside itself,
        // as in &a [*a]. Building it would not end.
        if (sizes_[index] == -2) {
            fail("an alias refers to the node that holds it");
            return -1;
        }
        // A node used many times is walked once, but its size is added at each use. A list of ten
        // aliases to a list of ten scalars counts 1 + 10 * 11 = 111.
        if (sizes_[index] >= 0) return sizes_[index];
        sizes_[index] = -2;
        long total = 1;
        // Adds one child's size; false means the child failed, while a missing child counts
        // nothing and is no failure.
        auto add = [&](int id) {
            yaml_node_t *child = yaml_document_get_node(doc_, id);
            if (!child) return true;
            long k = size_of(child, depth + 1);
            if (k < 0) return false;
            // Both terms are at most kMaxValues + 1, so the sum cannot overflow however often
            // aliases multiply, and the result still shows that the bound was passed.
            total = std::min(total + k, kMaxValues + 1);
            return true;
        };
        if (n->type == YAML_SEQUENCE_NODE) {
            for (yaml_node_item_t *it = n->data.sequence.items.start; it < n->data.sequence.items.top; it++)
                if (!add(*it)) return -1;
        } else if (n->type == YAML_MAPPING_NODE) {
            for (yaml_node_pair_t *p = n->data.mapping.pairs.start; p < n->data.mapping.pairs.top; p++)
                if (!add(p->key) || !add(p->value)) return -1;
        }
        sizes_[index] = total;
        return total;
    }

    // Needed although size_of() checks depth too: that one does not walk a measured node again, so
    // a subtree first met near the root may lie deeper when an alias reaches it by another way.
    bool enter(int depth)
    {
        if (depth > kMaxDepth) {
            fail("nesting deeper than 1024 levels");
            return false;
        }
        return true;
    }

    // Posts only the first failure of a document; later ones just leave the flag set.
    void fail(const char *what)
    {
        if (!failed_) error("yaml: %s: %s", filename_, what);
        failed_ = true;
    }

    static bool tag_is(const yaml_node_t *n, const char *tag)
    {
        return n->tag && std::strcmp(reinterpret_cast<const char *>(n->tag), tag) == 0;
    }

    bool scalar(yaml_node_t *n, atom *a)
    {
        std::string text(reinterpret_cast<const char *>(n->data.scalar.value), n->data.scalar.length);
        bool plain = n->data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
        bool explicitNumber = tag_is(n, YAML_INT_TAG) || tag_is(n, YAML_FLOAT_TAG) ||
                              tag_is(n, YAML_BOOL_TAG) || tag_is(n, YAML_NULL_TAG);
        // libyaml gives an untagged scalar the string tag, so a plain 12 becomes a number and a
        // quoted "12" stays text. An explicit number, boolean or null tag resolves quoted text as
        // well: !!int "12" gives 12. If nothing resolves, the scalar is kept as text.
        if ((plain && tag_is(n, YAML_STR_TAG)) || explicitNumber) {
            if (resolve_plain(text, a)) return true;
        }
        string *s = string_new(text.c_str());
        if (!s) return false;
        atom_setobj(a, s);
        return true;
    }

    bool sequence(yaml_node_t *n, int depth, atom *a)
    {
        if (!enter(depth)) return false;
        atomarray *arr = atomarray_new(0, nullptr);
        if (!arr) return false;
        // Makes the array free the objects it holds, so freeing it after a failed item also
        // releases the items already appended.
        atomarray_flags(arr, ATOMARRAY_FLAG_FREECHILDREN);
        for (yaml_node_item_t *it = n->data.sequence.items.start; it < n->data.sequence.items.top; it++) {
            yaml_node_t *item = yaml_document_get_node(doc_, *it);
            if (!item) continue;
            atom v{};
            if (!value(item, depth + 1, &v)) {
                object_free(arr);
                return false;
            }
            atomarray_appendatom(arr, &v);
        }
        atom_setobj(a, arr);
        return true;
    }

    // Builds new objects on each call, so a node reached through several aliases gives separate
    // copies, not one shared object with several owners.
    bool value(yaml_node_t *n, int depth, atom *a)
    {
        switch (n->type) {
            case YAML_SCALAR_NODE:
                return scalar(n, a);
            case YAML_SEQUENCE_NODE:
                return sequence(n, depth, a);
            case YAML_MAPPING_NODE: {
                dictionary *d = mapping(n, depth);
                if (!d) return false;
                atom_setobj(a, d);
                return true;
            }
            default:
                a->type = atomtype_none;
                return true;
        }
    }

    // Borrowed: the document must outlive the reader, and read_file() deletes it only after the
    // reader's scope has ended.
    yaml_document_t *doc_;
    const char *filename_;
    std::vector<long> sizes_;  // per node: -1 not measured, -2 being measured
    bool failed_ = false;
};

// The file's text in a handle (the caller frees it), or null after posting why.
ruv_handle read_text(const char *filename, short path, long *err)
{
    sysfile *f = nullptr;
    short opened = path_opensysfile(filename, path, &f, READ_PERM);
    if (opened != 0 || !f) {
        *err = opened ? opened : -1;
        return nullptr;
    }
    sysfile_offset size = 0;
    sysfile_geteof(f, &size);
    // Checked before any of the text is loaded into memory.
    if (size > kMaxFileSize) {
        sysfile_close(f);
        error("yaml: %s is larger than the %ld bytes a YAML file may have", filename, kMaxFileSize);
        *err = -1;
        return nullptr;
    }
    ruv_handle text = sysmem_newhandle(0);
    if (!text) {
        sysfile_close(f);
        *err = -1;
        return nullptr;
    }
    ruv_err readerr = sysfile_readtextfile(f, text, 0, 0);
    // Closed before the result is looked at, so the file is closed whether or not the read worked.
    sysfile_close(f);
    if (readerr != 0) {
        sysmem_freehandle(text);
        error("yaml: %s could not be read as text (error %ld)", filename, static_cast<long>(readerr));
        *err = readerr;
        return nullptr;
    }
    return text;
}

}  // namespace

// The order decides the type: null and booleans by exact spelling, then integer, then float. So
// "12" is a long, "12.0" and "1e3" are floats, and "yes" or "tRUE" are text.
bool resolve_plain(const std::string &t, atom *a)
{
    // An empty plain scalar is what a key with nothing after its colon holds. It counts as null,
    // which also makes the writer quote empty texts.
    if (t.empty() || t == "~" || t == "null" || t == "Null" || t == "NULL") {
        a->type = atomtype_none;
        a->value.v_long = 0;
        return true;
    }
    if (t == "true" || t == "True" || t == "TRUE") return atom_setlong(a, 1), true;
    if (t == "false" || t == "False" || t == "FALSE") return atom_setlong(a, 0), true;
    atom_long n = 0;
    if (is_int_text(t, &n)) return atom_setlong(a, n), true;
    double f = 0;
    if (is_float_text(t, &f)) return atom_setfloat(a, f), true;
    return false;
}

long read_file(const char *filename, short path, dictionary **d)
{
    *d = nullptr;
    long err = 0;
    ruv_handle text = read_text(filename, path, &err);
    if (!text) return err;

    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser)) {
        sysmem_freehandle(text);
        return -1;
    }
    // The parser reads straight from the handle's memory without a copy, so the handle must stay
    // allocated until the parser is deleted.
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char *>(*text),
                                 static_cast<size_t>(sysmem_handlesize(text)));
    yaml_document_t doc;
    long result = 0;
    // When loading fails, libyaml releases the document itself, so only the other branch deletes
    // it.
    if (!yaml_parser_load(&parser, &doc)) {
        // The parser counts lines and columns from 0, the message from 1.
        error("yaml: %s: %s%s%s at line %lu, column %lu", filename, parser.context ? parser.context : "",
              parser.context ? ": " : "", parser.problem ? parser.problem : "the text does not parse",
              static_cast<unsigned long>(parser.problem_mark.line + 1),
              static_cast<unsigned long>(parser.problem_mark.column + 1));
        result = -1;
    } else {
        yaml_node_t *root = yaml_document_get_root_node(&doc);
        if (!root) {
            *d = dictionary_new();  // an empty document is an empty dictionary
        } else if (root->type != YAML_MAPPING_NODE) {
            error("yaml: %s: the document is not a mapping", filename);
            result = -1;
        } else {
            Reader reader(&doc, filename);
            // Measuring first means that a refused document has built nothing. If either step
            // fails, *d stays null and the result becomes -1.
            if (reader.measure(root)) *d = reader.mapping(root, 0);
            if (!*d) result = -1;
        }
        yaml_document_delete(&doc);
    }
    yaml_parser_delete(&parser);
    sysmem_freehandle(text);
    return result;
}

}  // namespace ruv_yaml
