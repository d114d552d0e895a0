// Table view sections and rows: the row maps of the sections, finding a row's place,
// selection through the first view, redraw requests from any thread, sorting by a
// column and type-ahead by the search column.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "editor/tableview/dataviewcomponent.h"
#include "editor/tableview/jdataview_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Interning gives one symbol per text, so a message or column name can be compared with == on the
// pointers, as deferred_redraw and the redraw calls do.
symbol *S(const char *s)
{
    return gensym(s);
}

void rows_changed(jdataview *x)
{
    jdataview_notifycomponents(x, S("numrowschanged"), nullptr);
}

// Null for a null table view, a missing list or an empty one; append_rows and delete_rows take
// that null as nothing to do.
jdvsection *first_section(jdataview *x)
{
    return x && x->sections && !x->sections->empty() ? x->sections->front() : nullptr;
}

// Only the row map and the record are released; clientdata and icon are left as they are. The map
// goes first because the record holds the pointer to it.
void free_section(jdvsection *s)
{
    if (s->rows) object_free(s->rows);
    sysmem_freeptr(s);
}

// Every row-adding call ends here. A null section stands for a null table view or an unknown
// section pointer, so x needs no check of its own. However many rows come in, the components get
// one message, after the last append.
void append_rows(jdataview *x, jdvsection *s, long count, void **rows)
{
    if (!s || count <= 0 || !rows) return;
    for (long i = 0; i < count; ++i) indexmap_append(s->rows, rows[i]);
    rows_changed(x);
}

void delete_rows(jdataview *x, jdvsection *s, long count, void **rows)
{
    if (!s || count <= 0 || !rows) return;
    indexmap_delete_multi(s->rows, count, rows);
    rows_changed(x);
}

// The extra slot holds the terminator: three rows take four pointers. An empty list gives a block
// holding just the null, so a null result means the allocation failed. The caller owns the block
// and releases it with sysmem_freeptr.
void **null_terminated(const std::vector<void *> &rows)
{
    auto **out = static_cast<void **>(sysmem_newptr(static_cast<long>((rows.size() + 1) * sizeof(void *))));
    if (!out) return nullptr;
    std::copy(rows.begin(), rows.end(), out);
    out[rows.size()] = nullptr;
    return out;
}

// Appends without clearing out, which lets jdataview_getallrows gather several sections into one
// list.
void section_rows(jdvsection *s, std::vector<void *> &out)
{
    const long n = indexmap_getsize(s->rows);
    for (long i = 0; i < n; ++i) out.push_back(indexmap_datafromindex(s->rows, i));
}

}  // namespace

// ---- sections --------------------------------------------------------------------------

jdvsection *jdataview_findsection(jdataview *x, void *section)
{
    // The opaque pointer is only compared with the list's entries, not read, so one whose section
    // has left the list gives null here.
    if (!x || !x->sections || !section) return nullptr;
    for (jdvsection *s : *x->sections)
        if (s == section) return s;
    return nullptr;
}

void jdataview_deletesections(jdataview *x, bool keepfirst)
{
    if (!x || !x->sections) return;
    auto &v = *x->sections;
    // The minimum covers an empty list, where there is no first section to keep. With three
    // sections and keepfirst set, from is 1: the second and third are freed and the list shrinks
    // to one. No message goes out; jdataview_clear sends its own.
    const size_t from = keepfirst ? std::min<size_t>(1, v.size()) : 0;
    for (size_t i = from; i < v.size(); ++i) free_section(v[i]);
    v.resize(from);
}

// The returned record is the opaque pointer that the section calls accept, and the table view
// keeps ownership of it. The first section made is the one that jdataview_addrow and the other
// calls without a section work on. The components are not told until rows are added or a section
// opens or closes.
void *jdataview_newsection(jdataview *x, const char *name, void *clientdata, struct _jsurface *icon,
                           char open, char headervisible)
{
    if (!x) return nullptr;
    if (!x->sections) x->sections = new std::vector<jdvsection *>;
    auto *s = static_cast<jdvsection *>(sysmem_newptrclear(sizeof(jdvsection)));
    if (!s) return nullptr;
    s->name = gensym(name ? name : "");
    s->open = open ? 1 : 0;
    s->headervisible = headervisible ? 1 : 0;
    s->rows = indexmap_new();
    s->clientdata = clientdata;
    s->icon = icon;
    x->sections->push_back(s);
    return s;
}

long jdataview_numsections(jdataview *x)
{
    return x && x->sections ? static_cast<long>(x->sections->size()) : 0;
}

void *jdataview_getnthsection(jdataview *x, long n)
{
    // jdataview_numsections gives 0 for a null table view or a missing list, so the range test
    // also guards the access below.
    if (n < 0 || n >= jdataview_numsections(x)) return nullptr;
    return (*x->sections)[static_cast<size_t>(n)];
}

symbol *jdataview_section_getname(jdataview *x, void *section)
{
    jdvsection *s = jdataview_findsection(x, section);
    return s ? s->name : nullptr;
}

struct _jsurface *jdataview_section_geticon(jdataview *x, void *section)
{
    jdvsection *s = jdataview_findsection(x, section);
    return s ? s->icon : nullptr;
}

long jdataview_section_isopen(jdataview *x, void *section)
{
    jdvsection *s = jdataview_findsection(x, section);
    return s ? s->open : 0;
}

long jdataview_section_headervisible(jdataview *x, void *section)
{
    jdvsection *s = jdataview_findsection(x, section);
    return s ? s->headervisible : 0;
}

long jdataview_section_getnumrows(jdataview *x, void *section)
{
    jdvsection *s = jdataview_findsection(x, section);
    return s ? indexmap_getsize(s->rows) : 0;
}

void jdataview_section_setopen(jdataview *x, void *section, long flag)
{
    jdvsection *s = jdataview_findsection(x, section);
    // Both sides are reduced to true or false first, so a flag of 5 on an open section counts as
    // no change and sends no message.
    if (!s || (s->open != 0) == (flag != 0)) return;
    // The selection has to be read before the state changes and the message goes out. It is held
    // as row ids and put back one by one afterwards, with replace at 0 so that each row adds to
    // those before it.
    void **kept = jdataview_getselectedrows(x);
    s->open = flag ? 1 : 0;
    rows_changed(x);
    if (kept) {
        jdataview_selectnone(x);
        for (void **r = kept; *r; ++r) jdataview_selectrow(x, *r, 0);
        sysmem_freeptr(kept);
    }
}

// The caller receives one byte per section in list order and owns the block. The spare byte keeps
// the request above zero when there are no sections.
void jdataview_getsectionopenness(jdataview *x, char **flags)
{
    if (!flags) return;
    const long n = jdataview_numsections(x);
    *flags = static_cast<char *>(sysmem_newptrclear(n + 1));
    // Testing *flags in the condition skips the loop when the allocation failed, leaving the
    // caller with null.
    for (long i = 0; i < n && *flags; ++i) (*flags)[i] = (*x->sections)[static_cast<size_t>(i)]->open;
}

// The array needs at least one entry per present section, in the order
// jdataview_getsectionopenness wrote them. Sections already in the wanted state are passed over by
// jdataview_section_setopen.
void jdataview_setsectionopenness(jdataview *x, char *flags)
{
    if (!flags) return;
    const long n = jdataview_numsections(x);
    for (long i = 0; i < n; ++i) jdataview_section_setopen(x, jdataview_getnthsection(x, i), flags[i]);
}

// ---- rows --------------------------------------------------------------------------------

void jdataview_addrow(jdataview *x, void *rowid)
{
    // The parameter's own address serves as an array of one row. Without a section nothing is
    // added.
    append_rows(x, first_section(x), 1, &rowid);
}

void jdataview_addrows(jdataview *x, long count, void **rows)
{
    append_rows(x, first_section(x), count, rows);
}

void jdataview_addrowtosection(jdataview *x, void *section, void *rowid)
{
    append_rows(x, jdataview_findsection(x, section), 1, &rowid);
}

void jdataview_addrowstosection(jdataview *x, void *section, long count, void **rows)
{
    append_rows(x, jdataview_findsection(x, section), count, rows);
}

void jdataview_deleterow(jdataview *x, void *rowid)
{
    delete_rows(x, first_section(x), 1, &rowid);
}

void jdataview_deleterows(jdataview *x, long count, void **rows)
{
    delete_rows(x, first_section(x), count, rows);
}

void jdataview_deleterowsfromsection(jdataview *x, void *section, long count, void **rows)
{
    delete_rows(x, jdataview_findsection(x, section), count, rows);
}

void jdataview_deleteselectedrows(jdataview *x)
{
    // This call owns the array and frees it at the end; the null terminator gives the count.
    void **rows = jdataview_getselectedrows(x);
    if (!rows) return;
    long n = 0;
    while (rows[n]) ++n;
    jdataview_deleterows(x, n, rows);
    jdataview_selectnone(x);
    sysmem_freeptr(rows);
}

void jdataview_clear(jdataview *x)
{
    if (!x || !x->sections) return;
    // The first section outlives the call, so its map must be emptied here; it stays as the target
    // for later jdataview_addrow calls.
    for (jdvsection *s : *x->sections) indexmap_clear(s->rows);
    jdataview_deletesections(x, true);
    rows_changed(x);
}

// Rows of closed sections count too.
long jdataview_getnumrows(jdataview *x)
{
    long n = 0;
    if (x && x->sections)
        for (jdvsection *s : *x->sections) n += indexmap_getsize(s->rows);
    return n;
}

void **jdataview_section_getallrows(jdataview *x, void *section, long *count)
{
    // Set before the checks, so the count is defined on the early return as well.
    if (count) *count = 0;
    jdvsection *s = jdataview_findsection(x, section);
    if (!s || !jdataview_firstview(x)) return nullptr;
    std::vector<void *> rows;
    section_rows(s, rows);
    if (count) *count = static_cast<long>(rows.size());
    return null_terminated(rows);
}

void **jdataview_getallrows(jdataview *x)
{
    if (!x || !jdataview_firstview(x)) return nullptr;
    std::vector<void *> rows;
    for (jdvsection *s : *x->sections) section_rows(s, rows);
    return null_terminated(rows);
}

// The index counts within the row's own section. With sections holding A, B and then C, row C
// gives index 0 and the second section. An unknown row gives index 0 and the first section, the
// same answer as for that section's first row, so a caller that must tell them apart checks with
// jdataview_id2row. A row id present in two sections resolves to the earlier one.
long jdataview_row2id(jdataview *x, void *rowid, void **section)
{
    if (!x || !x->sections) return 0;
    for (jdvsection *s : *x->sections) {
        long index = 0;
        if (indexmap_indexfromdata(s->rows, rowid, &index) == 0) {
            if (section) *section = s;
            return index;
        }
    }
    if (section) *section = first_section(x);
    return 0;
}

void *jdataview_id2row(jdataview *x, void *section, long index)
{
    jdvsection *s = jdataview_findsection(x, section);
    return s ? indexmap_datafromindex(s->rows, index) : nullptr;
}

void jdataview_celldesc(jdataview *x, symbol *colname, void *rowid, celldesc *desc)
{
    if (!desc) return;
    // Starts as null because jdataview_row2id leaves it untouched when there is no table view or
    // section list.
    void *section = nullptr;
    desc->row = jdataview_row2id(x, rowid, &section);
    desc->section = section;
    desc->column = jdataview_colname2id(x, colname);
    desc->value = 0;
}

// ---- selection ------------------------------------------------------------------------------

void **jdataview_getselectedrows(jdataview *x)
{
    DataViewComponent *c = jdataview_firstview(x);
    return c ? c->getSelection() : nullptr;
}

void jdataview_selectrow(jdataview *x, void *rowid, long replace)
{
    DataViewComponent *c = jdataview_firstview(x);
    if (!c) return;
    // A null row id is a request to clear the selection.
    if (!rowid) {
        c->deselect();
        return;
    }
    void *section = nullptr;
    const long index = jdataview_row2id(x, rowid, &section);
    // Looking the index up again tells a real hit from the fallback of jdataview_row2id: an
    // unknown id comes back as index 0, whose row differs from rowid, and nothing gets selected.
    if (jdataview_id2row(x, section, index) == rowid) c->selectRowInSection(section, index, replace != 0);
}

void jdataview_selectcell(jdataview *x, symbol *colname, void *rowid)
{
    if (!x) return;
    celldesc d;
    jdataview_celldesc(x, colname, rowid, &d);
    // The descriptor lives on this call's stack, so a receiver may use the pointer only while
    // handling the message.
    jdataview_notifycomponents(x, S("selectcell"), &d);
    jdataview_selected(x, colname, rowid);
}

void jdataview_selectcellinview(jdataview *x, object *patcherview, symbol *colname, void *rowid)
{
    if (!x) return;
    // The null test comes first because jdataview_componentforview answers a null view with the
    // first component, which would not be the one asked for.
    if (DataViewComponent *c = patcherview ? jdataview_componentforview(x, patcherview) : nullptr) {
        void *section = nullptr;
        const long index = jdataview_row2id(x, rowid, &section);
        c->selectRowInSection(section, index, true);
    }
    jdataview_selectcell(x, colname, rowid);
}

// ---- redraw and enabling -------------------------------------------------------------------

namespace {

void full_refresh(jdataview *x)
{
    if (x && x->redraw) qelem_set(x->redraw);
}

// On the main thread: the row's place is looked up here, never on the caller's thread.
void deferred_redraw(jdataview *x, symbol *message, long argc, atom *argv)
{
    // The atoms are column, row and section, with the row id as an optional fourth.
    if (argc < 3 || !x) return;
    const long column = static_cast<long>(atom_getlong(argv));
    void *section = atom_getobj(argv + 2);
    long row = static_cast<long>(atom_getlong(argv + 1));
    // With a row id present, the row and section sent along are placeholders and are replaced by
    // the place the row has now, which may have moved since the request was queued.
    if (message == S("rowchanged") && argc > 3) {
        void *rowid = atom_getobj(argv + 3);
        row = jdataview_row2id(x, rowid, &section);
    }
    // An index of -1 names no single row or column, so the request widens to all cells.
    if ((message == S("rowchanged") && row == -1) || (message == S("columnchanged") && column == -1)) {
        jdataview_notifycomponents(x, S("cellschanged"), nullptr);
        return;
    }
    celldesc d{row, column, section, 0};
    jdataview_notifycomponents(x, message, &d);
}

void send_redraw(jdataview *x, const char *message, long column, long row, void *section, void *rowid)
{
    atom a[4];
    atom_setlong(a, column);
    atom_setlong(a + 1, row);
    atom_setobj(a + 2, section);
    atom_setobj(a + 3, rowid);
    // The atom count tells deferred_redraw whether a row id came along: 4 with one, 3 without.
    defer(x, reinterpret_cast<method>(deferred_redraw), S(message), rowid ? 4 : 3, a);
}

}  // namespace

void jdataview_redrawcell(jdataview *x, symbol *colname, void *rowid)
{
    if (!x) return;
    if (!colname || !rowid || colname == S("")) {
        full_refresh(x);
        return;
    }
    void *section = nullptr;
    jdataview_row2id(x, rowid, &section);
    // A row in a closed section asks for no redraw. With no sections at all, section stays null,
    // which counts as closed.
    if (jdataview_section_isopen(x, section)) full_refresh(x);
}

void jdataview_redrawrow(jdataview *x, void *rowid)
{
    if (!x) return;
    if (!rowid) {
        full_refresh(x);
        return;
    }
    // The 0 and the null section only fill their places; deferred_redraw finds the real ones from
    // rowid.
    send_redraw(x, "rowchanged", -1, 0, nullptr, rowid);
}

void jdataview_redrawcolumn(jdataview *x, symbol *colname)
{
    if (!x) return;
    if (!colname || colname == S("")) {
        full_refresh(x);
        return;
    }
    // Unlike a row, the column is resolved right here, and -1 as the row marks the message as not
    // being about one row.
    send_redraw(x, "columnchanged", jdataview_colname2id(x, colname), -1, first_section(x), nullptr);
}

void jdataview_enablerow(jdataview *x, void *rowid, long flag)
{
    if (!x) return;
    celldesc d;
    jdataview_celldesc(x, nullptr, rowid, &d);
    // Column -1 makes the descriptor stand for the whole row. Both messages carry it, with the
    // flag in value, and go out directly instead of through defer.
    d.column = -1;
    d.value = flag;
    jdataview_notifycomponents(x, S("rowenabled"), &d);
    jdataview_notifycomponents(x, S("rowchanged"), &d);
}

void jdataview_enablecell(jdataview *x, symbol *colname, void *rowid, long flag)
{
    if (!x) return;
    celldesc d;
    jdataview_celldesc(x, colname, rowid, &d);
    d.value = flag;
    jdataview_notifycomponents(x, S("cellenabled"), &d);
    jdataview_notifycomponents(x, S("cellschanged"), nullptr);
}

// ---- sorting ------------------------------------------------------------------------------

namespace {

// The comparison functions receive nothing but two row ids, so column, direction and table view
// reach them through this record. It is shared by all table views, which means one sort must
// finish before another begins.
jdvsortrec g_sort;

constexpr long kSortText = 512;

long compare_numeric(void *a, void *b)
{
    atom va, vb;
    long na = 1, nb = 1;
    // Both values start as 0, so a cell whose value is not filled in compares as zero.
    atom_setlong(&va, 0);
    atom_setlong(&vb, 0);
    symbol *name = g_sort.column->name;
    jdataview_getcellvalue(g_sort.view, name, a, &na, &va);
    jdataview_getcellvalue(g_sort.view, name, b, &nb, &vb);
    const double fa = atom_getfloat(&va), fb = atom_getfloat(&vb);
    return g_sort.direction ? fa < fb : fa >= fb;
}

long compare_text(void *a, void *b)
{
    char ta[kSortText], tb[kSortText];
    symbol *name = g_sort.column->name;
    jdataview_getcelltext(g_sort.view, name, a, ta, kSortText);
    jdataview_getcelltext(g_sort.view, name, b, tb, kSortText);
    const int order = g_sort.column->casesensitive ? std::strcmp(ta, tb) : strcasecmp(ta, tb);
    return g_sort.direction ? order <= 0 : order >= 0;
}

}  // namespace

void jdataview_sortcolumn(jdataview *x, symbol *colname, long direction)
{
    jcolumn *c = jdataview_getnamedcolumn(x, colname);
    if (!c) return;
    // Stored before the message because the components are handed only the column and find the
    // direction in it. With no component yet, the column waits in pendingsort.
    c->sortdirection = direction ? 1 : 0;
    if (x->components->empty())
        x->pendingsort = c;
    else
        jdataview_notifycomponents(x, S("sortcolumn"), c);
}

void jdataview_resort(jdataview *x)
{
    jdataview_notifycomponents(x, S("resort"), nullptr);
}

long jdataview_getsortcolumn(jdataview *x)
{
    DataViewComponent *c = jdataview_firstview(x);
    return c ? c->getSortColumn() : 0;
}

// Reorders the row maps themselves, one section at a time, so rows never cross into another
// section. It sends the components no message.
void jdataview_sort(jdataview *x, symbol *colname, long direction)
{
    jcolumn *c = jdataview_getnamedcolumn(x, colname);
    if (!c || !c->sortable) return;
    g_sort = {c, static_cast<signed char>(direction ? 1 : 0), x->client, x};
    for (jdvsection *s : *x->sections) {
        if (c->customsort) {
            indexmap_cmpfn cmp = nullptr;
            // A section keeps its order when there is no client, or when the client has no usable
            // method under the customsort name.
            if (x->client) cmp = reinterpret_cast<indexmap_cmpfn>(zgetfn(x->client, c->customsort));
            if (!cmp || reinterpret_cast<method>(cmp) == reinterpret_cast<method>(method_false) ||
                !my_object_getmethod(x->client, c->customsort))
                continue;
            // The client gets the sort record before its comparison function runs. With
            // overridesort set, this message is all that happens and the row map is left alone.
            object_method(x->client, S("sortdata"), colname, &g_sort);
            if (!c->overridesort) indexmap_sort(s->rows, cmp);
        } else {
            indexmap_sort(s->rows, c->numeric ? compare_numeric : compare_text);
        }
    }
    c->sortdirection = direction ? 1 : 0;
}

// ---- type-ahead ---------------------------------------------------------------------------

namespace {

void upper(char *text)
{
    // The cast matters for bytes above 127: as a negative char they would be outside what toupper
    // accepts.
    for (; *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

// Takes a snapshot of the rows in open sections, which jdataview_keynavigate reuses from one
// keystroke to the next. It needs a search column.
void build_navcache(jdataview *x)
{
    x->navcache = new std::vector<NavEntry>;
    char text[kSortText];
    for (jdvsection *s : *x->sections) {
        if (!s->open) continue;
        const long n = indexmap_getsize(s->rows);
        for (long i = 0; i < n; ++i) {
            NavEntry e{};
            e.rowid = indexmap_datafromindex(s->rows, i);
            jdataview_getcelltext(x, x->searchcolumn->name, e.rowid, text, kSortText);
            // At most 31 characters are kept, leaving room for the terminator; rows that differ
            // only later count as equal and stay in row order.
            const size_t kept = strnlen(text, sizeof e.text - 1);
            std::memcpy(e.text, text, kept);
            e.text[kept] = 0;
            // The typed text is raised to upper case too, so navigate can compare byte by byte.
            upper(e.text);
            x->navcache->push_back(e);
        }
    }
    // Case-free order, equal texts keeping the order of the rows.
    std::stable_sort(x->navcache->begin(), x->navcache->end(),
                     [](const NavEntry &a, const NavEntry &b) { return strcasecmp(a.text, b.text) < 0; });
}

// The row the typed text leads to: the first entry with the longest common prefix,
// else the entry where the text would go. Text sorting before every entry leads to the
// first entry, after every entry to the last.
void *navigate(const std::vector<NavEntry> &cache, const char *typed)
{
    // The cache must be sorted and typed must not be empty. Given APPLE, BANANA, BEET, CHERRY and
    // the text BE, BANANA matches one character, BEET two, and CHERRY none, which ends the search
    // at BEET.
    if (cache.empty()) return nullptr;
    const size_t len = std::strlen(typed);
    long best = -1;
    size_t bestlen = 0;
    const unsigned char first = static_cast<unsigned char>(typed[0]);
    for (size_t i = 0; i < cache.size(); ++i) {
        const char *t = cache[i].text;
        size_t m = 0;
        while (m < len && t[m] && t[m] == typed[m]) ++m;
        // Only a longer match replaces the best one, so the first of several equal matches wins. A
        // place found by order alone has length 0 and gives way to any real match.
        if (m > bestlen || (best < 0 && m > 0 && m >= bestlen)) {
            best = static_cast<long>(i);
            bestlen = m;
            continue;
        }
        // In sorted order a shorter match after a longer one means the matching run is over.
        if (best >= 0 && bestlen > 0 && m < bestlen) break;
        if (best < 0 && i > 0) {
            const unsigned char prev = static_cast<unsigned char>(cache[i - 1].text[0]);
            const unsigned char here = static_cast<unsigned char>(t[0]);
            // With nothing matched so far, the text falls between two neighbours: D between BEET
            // and FIG leads to FIG.
            if (prev <= first && first <= here) best = static_cast<long>(i);
        }
    }
    if (best >= 0) return cache[static_cast<size_t>(best)].rowid;
    return first < static_cast<unsigned char>(cache.front().text[0]) ? cache.front().rowid
                                                                     : cache.back().rowid;
}

}  // namespace

long jdataview_keynavigate(jdataview *x, const char *text)
{
    if (!x || !x->searchcolumn || !text) return 0;
    // An empty text ends the type-ahead and drops the snapshot, so the next typed text builds it
    // from the current rows.
    if (!*text) {
        delete x->navcache;
        x->navcache = nullptr;
        return 0;
    }
    if (!x->navcache) build_navcache(x);
    char typed[64];
    std::strncpy(typed, text, sizeof typed - 1);
    // strncpy adds no terminator when the text fills the space, so it is set by hand.
    typed[sizeof typed - 1] = 0;
    upper(typed);
    void *rowid = navigate(*x->navcache, typed);
    // With no rows in open sections there is nothing to go to, and the selection stays as it was.
    if (!rowid) return 0;
    symbol *colname = x->searchcolumn->name;
    jdataview_forcecellvisible(x, colname, rowid);
    jdataview_selectcell(x, colname, rowid);
    return 0;
}
