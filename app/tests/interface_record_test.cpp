// What the interface start-up leaves behind for the shipped interface file and
// default theme: every command, menu and item with its platform menu, the fixed ids,
// the toolbars, controls and groups, the colours and style defaults, the theme list
// and the kept interface dictionary with the kind of each value, written out as text
// and compared with the record in fixtures/shipped_interface.txt. A change to the
// shipped files means writing the record again: run the test with
// RUV_WRITE_INTERFACE_RECORD=1 and look at the difference before committing it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/menus/jm_menu.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/boxstyle.h"
#include "ruv/dictionary.h"
#include "ruv/jcolor.h"
#include "ruv/jcommand.h"
#include "ruv/jmenu.h"
#include "ruv/jtoolbar.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "shipped_interface.h"

namespace {

// gensym() gives one symbol per spelling, so symbols can be compared by address. The class checks
// in value() and the set in section_names() rely on that and compare no text.
symbol *S(const char *s)
{
    return gensym(s);
}

// Stands in for a null symbol, because streaming a null char pointer is undefined. Where a whole
// object is absent the callers write "-" instead, so the record keeps the two cases apart.
const char *name_of(symbol *s)
{
    return s ? s->name : "(null)";
}

// Seventeen significant digits tell two different doubles apart, so a change in the last bit shows
// in the record. The price is text such as 0.10000000000000001 for 0.1. The longest finite result,
// with sign and exponent, has 24 characters and fits the buffer.
std::string number(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Collects the record in one stream. One instance has to serve the whole record, because the
// numbering in ids is shared by commands, menu items and platform items: the same id must get the
// same number in all three places.
class Record {
public:
    std::ostringstream out;

    // Ids the program hands out are written by their order of first appearance, so
    // that the record does not depend on ids taken before the start-up; fixed ids
    // below the first handed-out one stand as they are.
    std::string id(int64_t value)
    {
        if (value < JCOMMAND_FIRST_ID) return std::to_string(value);
        // emplace() leaves an id that is already there alone and returns its old entry. The size
        // is taken before the insertion, so the first new id becomes #0, the next #1, and the
        // first one met again is still #0.
        auto found = ids.emplace(value, (long)ids.size());
        return "#" + std::to_string(found.first->second);
    }

    // The kind goes before the content, so that long 1 and float 1 differ in the record. Nested
    // containers recurse through dict() and value(); depth is the indent, two spaces a level, of
    // the line the value starts on and therefore of its closing bracket.
    void value(const atom &a, int depth)
    {
        switch (a.type) {
            case atomtype_long:
                out << "long " << atom_getlong(&a);
                return;
            case atomtype_float:
                out << "float " << number(atom_getfloat(&a));
                return;
            case atomtype_sym:
                out << "sym " << atom_getsym(&a)->name;
                return;
            case atomtype_obj: {
                object *o = static_cast<object *>(atom_getobj(&a));
                symbol *cls = object_classname(o);
                if (cls == S("string")) {
                    out << "string " << string_getptr(reinterpret_cast<string *>(o));
                } else if (cls == S("dictionary")) {
                    out << "{\n";
                    // The entries go one level deeper than their key. For a key at depth 1 the key
                    // is indented by two spaces, the entries by four and the closing brace by two
                    // again.
                    dict(reinterpret_cast<dictionary *>(o), depth + 1);
                    out << std::string(depth * 2, ' ') << "}";
                } else if (cls == S("atomarray")) {
                    long ac = 0;
                    atom *av = nullptr;
                    atomarray_getatoms(reinterpret_cast<atomarray *>(o), &ac, &av);
                    out << "[\n";
                    for (long i = 0; i < ac; ++i) {
                        out << std::string((depth + 1) * 2, ' ');
                        value(av[i], depth + 1);
                        out << "\n";
                    }
                    out << std::string(depth * 2, ' ') << "]";
                } else {
                    // Objects of other classes are given by class name alone, since an address
                    // would change from run to run.
                    out << "object " << cls->name;
                }
                return;
            }
            default:
                out << "type " << a.type;
        }
    }

    void dict(dictionary *d, int depth)
    {
        long n = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered(d, &n, &keys);
        for (long i = 0; i < n; ++i) {
            long ac = 0;
            atom *av = nullptr;
            dictionary_getatoms(d, keys[i], &ac, &av);
            out << std::string(depth * 2, ' ') << keys[i]->name << ":";
            // The count is left out only for exactly one atom. A key holding the longs 1 and 2
            // reads "(2) long 1 long 2", and one without atoms reads "(0)".
            if (ac != 1) out << " (" << ac << ")";
            for (long k = 0; k < ac; ++k) {
                out << " ";
                value(av[k], depth);
            }
            out << "\n";
        }
        // The key array is this caller's to free, while the atoms fetched for each key stay with
        // the dictionary.
        if (keys) sysmem_freeptr(keys);
    }

    // A null menu writes nothing, so a menu without a platform side has no platform line at all.
    // References are written as present or absent, because their values need not repeat between
    // runs. A submenu is named by its title and not followed.
    void platform_menu(t_jm *m, int depth)
    {
        if (!m) return;
        const std::string pad(depth * 2, ' ');
        out << pad << "platform " << name_of(m->text) << " ref " << (m->reference ? "menu" : "none") << "\n";
        for (long i = 0; i < linklist_getsize(m->items); ++i) {
            auto *it = static_cast<t_jm *>(linklist_getindex(m->items, i));
            // Positions count from 1 here, while menu() numbers its items from 0.
            out << pad << "  " << i + 1 << " '" << name_of(it->text) << "' sep " << (int)it->separator << " on "
                << (int)it->enabled << " tick " << (int)it->ticked << " head " << (int)it->header << " cmd "
                << id(it->commandid) << " sub " << (it->submenu ? name_of(it->submenu->text) : "-") << " ref "
                << (it->reference ? "set" : "none") << "\n";
        }
    }

    void command(t_jcommand *c)
    {
        // Zeroed first, so that a field jcommand_getshortcut() might leave alone prints as 0 and
        // not as whatever was on the stack.
        t_jshortcut s{};
        jcommand_getshortcut(c, &s);
        out << "command " << name_of(jcommand_getmessage(c)) << " label '" << name_of(jcommand_getlabel(c))
            << "' target " << name_of(jcommand_gettarget(c)) << " inv '" << name_of(jcommand_getinvlabel(c))
            << "' enum " << name_of(jcommand_getenummsg(c)) << "/" << name_of(jcommand_getenumtarget(c))
            << " icon " << name_of(jcommand_geticon(c)) << "/" << name_of(jcommand_getdownicon(c)) << " caption '"
            << name_of(jcommand_getcaption(c)) << "'/'" << name_of(jcommand_getdowncaption(c)) << "' color " << name_of(jcommand_getcolor(c)) << " flags "
            << jcommand_getflags(c) << " nav " << (int)jcommand_getnavkey(c) << " check "
            << jcommand_getcheckstate(c) << " id " << id(jcommand_getid(c)) << " key " << s.key << "/"
            << (int)s.kind << "/" << s.modifiers << "/" << s.fkey << "/" << s.glyph << "\n";
    }

    // Writes the menu, its items and then its platform menu. Item ids and platform command ids
    // both go through id(), so equal numbers on the two sides show that an item and its platform
    // item carry the same id.
    void menu(t_jmenu *m)
    {
        out << "menu " << name_of(m->id) << " label '" << name_of(m->label) << "' enabler "
            << name_of(m->enabler) << " icon " << name_of(m->icon) << "/" << name_of(m->downicon) << " caption '"
            << name_of(m->caption) << "'/'" << name_of(m->downcaption) << "' default "
            << name_of(m->defaultcommand) << " nav " << m->navkey << " flags " << m->flags << "\n";
        for (long i = 0; i < linklist_getsize(m->items); ++i) {
            auto *x = static_cast<t_jmenuitem *>(linklist_getindex(m->items, i));
            out << "  item " << i << " kind " << x->kind << " parent " << (x->parent ? name_of(x->parent->id) : "-")
                << " sub " << (x->submenu ? name_of(x->submenu->id) : "-") << " command "
                << (x->command ? name_of(jcommand_getmessage(x->command)) : "-") << " id " << id(x->id) << " on "
                << x->enabled << " key " << x->shortcutkey << "/" << x->shortcut << " index " << x->index
                << " retitled " << x->retitled << " keep " << x->keep << " payload " << x->payload;
            // An id of 0 is not looked up. For the rest, "self" says that the id leads back to
            // this very item, and "other" that it leads to a different item or to none.
            if (x->id) out << " found " << (jmenuitem_fromid((long)x->id) == x ? "self" : "other");
            if (x->id) out << " runs " << name_of(jcommand_getmessage(jcommand_fromid((long)x->id)));
            out << " text '" << jmenuitem_gettext(x)->name << "'\n";
        }
        platform_menu(m->sysmenu, 1);
    }

    std::map<int64_t, long> ids;
};

// Collects the names under key from the entries of a section, in file order and each once: entries
// named a, b, a give a, b. Without this a name listed twice would have its one record written
// twice. Atoms that are not objects and entries without the key are passed over, and an absent
// section gives an empty list. The objects are taken to be dictionaries without a check.
std::vector<symbol *> section_names(dictionary *d, const char *section, const char *key)
{
    std::vector<symbol *> names;
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, S(section), &ac, &av) != RUV_ERR_NONE) return names;
    std::set<symbol *> seen;
    for (long i = 0; i < ac; ++i) {
        if (av[i].type != atomtype_obj) continue;
        symbol *name = nullptr;
        if (dictionary_getsym(static_cast<dictionary *>(atom_getobj(av + i)), S(key), &name) == RUV_ERR_NONE &&
            name && seen.insert(name).second)
            names.push_back(name);
    }
    return names;
}

// The order of the parts matters beyond layout: commands come first, so their ids take the first
// numbers, and moving a part that calls id() would renumber much of the record.
std::string shipped_record()
{
    Record r;
    dictionary *d = jmenu_interface_getdictionary();
    if (!d) return "no interface dictionary\n";
    for (symbol *m : section_names(d, "commands", "message"))
        if (t_jcommand *c = jcommand_lookup(m)) r.command(c);
        else r.out << "command " << m->name << " missing\n";
    for (symbol *id : section_names(d, "menus", "id"))
        if (t_jmenu *m = jmenu_lookup(id)) r.menu(m);
        else r.out << "menu " << id->name << " missing\n";
    // The four characters are packed into one integer, and the command is then found by id alone,
    // without going through a menu item.
    for (const char *code : {"quit", "abou", "pref"}) {
        const long id = (long)RUV_FOURCC(code[0], code[1], code[2], code[3]);
        r.out << "fixed " << code << " runs " << name_of(jcommand_getmessage(jcommand_fromid(id))) << "\n";
    }
    for (symbol *id : section_names(d, "controls", "id")) {
        t_jcontrol *c = jcontrol_lookup(id);
        // Unlike commands and menus, a control without a record gets no "missing" line; the same
        // goes for toolbars and toolbar groups.
        if (!c) continue;
        r.out << "control " << name_of(c->id) << " label '" << name_of(c->label) << "' class "
              << name_of(c->classname) << " update " << name_of(c->updatemessage) << " target "
              << name_of(c->target) << " extra " << name_of(c->extra) << " length " << c->length << "/"
              << c->minlength << " values " << number(c->initial) << "/" << number(c->minimum) << "/"
              << number(c->maximum) << " enabler " << name_of(c->enabler) << " color " << name_of(c->color)
              << " flags " << c->flags << "\n";
    }
    for (symbol *id : section_names(d, "toolbars", "id")) {
        t_jtoolbar *t = jtoolbar_lookup(id);
        if (!t) continue;
        r.out << "toolbar " << name_of(t->id) << " flags " << t->flags << "\n";
        // The lambda captures nothing; the record reaches it through the void pointer passed last
        // and is cast back inside.
        jtoolbar_funall(
            t,
            [](t_jtoolbaritem *x, void *arg) {
                auto *rec = static_cast<Record *>(arg);
                symbol *label = nullptr;
                jtoolbaritem_getlabel(x, &label);
                rec->out << "  " << name_of(x->name) << " label '" << name_of(label) << "' command "
                         << (x->command ? name_of(jcommand_getmessage(x->command)) : "-") << " menu "
                         << (x->menu ? name_of(x->menu->id) : "-") << " control "
                         << (x->control ? name_of(x->control->id) : "-") << " drag " << name_of(x->dragrole)
                         << "\n";
            },
            &r);
    }
    for (symbol *id : section_names(d, "toolbargroups", "id"))
        if (t_jtoolbargroup *g = jtoolbargroup_lookup(id))
            r.out << "toolbargroup " << name_of(g->id) << " " << name_of(g->toolbar) << " "
                  << name_of(g->toptoolbar) << " " << name_of(g->lefttoolbar) << " " << name_of(g->righttoolbar)
                  << "\n";
    for (symbol *group : section_names(d, "commandgroups", "id")) {
        r.out << "commandgroup " << group->name << ":";
        // Each command is asked about in the order of the commands section, so the line does not
        // depend on how a group stores its members.
        for (symbol *m : section_names(d, "commands", "message"))
            if (jcommandgroup_contains(group, m)) r.out << " " << m->name;
        r.out << "\n";
    }
    long count = 0;
    symbol **names = nullptr;
    jcolor_getnames(&count, &names);
    std::vector<std::string> colours;
    for (long i = 0; i < count; ++i) {
        t_jcolor *c = jcolor_lookup(names[i]);
        std::string line = std::string("colour ") + names[i]->name + " flags " + std::to_string(c->flags) + " on";
        for (double v : c->oncolor) line += " " + number(v);
        line += " off";
        for (double v : c->offcolor) line += " " + number(v);
        line += std::string(" label '") + name_of(c->label) + "' category '" + name_of(c->category) + "'";
        colours.push_back(line);
    }
    if (names) sysmem_freeptr(names);
    // Sorting the finished lines makes the record independent of the order in which
    // jcolor_getnames() lists the colours.
    std::sort(colours.begin(), colours.end());
    for (const std::string &line : colours) r.out << line << "\n";
    dictionary *defaults = dictionary_new();
    style_defaultcolors_appendtodictionary(defaults);
    r.out << "styledefaults\n";
    r.dict(defaults, 1);
    object_free(defaults);
    char *themes = nullptr;
    jcolor_theme_getenumstring(&themes);
    r.out << "themes " << (themes ? themes : "(none)") << " current " << jcolor_current_theme()->name << "\n";
    if (themes) sysmem_freeptr(themes);
    r.out << "kept interface\n";
    r.dict(d, 1);
    return r.out.str();
}

TEST(InterfaceFile, TheShippedInterfaceLeavesTheRecordsItAlwaysHas)
{
    // Ids and replaced records depend on what was read before: the record is that of
    // a program's first read, as each test running alone has it.
    if (jmenu_interface_getdictionary()) GTEST_SKIP() << "an interface was read before in this process";
    ASSERT_TRUE(ruvtest::read_shipped_interface());
    const std::string got = shipped_record();
    const std::string file = std::string(RUV_FIXTURES_DIR) + "/shipped_interface.txt";
    // The value is not looked at, so setting the variable to 0 writes the file too. The run then
    // ends as skipped and cannot be mistaken for a passed comparison.
    if (std::getenv("RUV_WRITE_INTERFACE_RECORD")) {
        std::ofstream(file, std::ios::binary) << got;
        GTEST_SKIP() << "wrote " << file;
    }
    // Read in binary, as it is written, so carriage returns in the record file would count as
    // differences from the first line on.
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::stringstream want;
    want << in.rdbuf();
    // Line by line, so that a difference names its line.
    std::istringstream a(got), b(want.str());
    std::string la, lb;
    long line = 0;
    while (true) {
        // Both sides are read in each round to stay in step. When one ends first it counts as
        // "(end)", so extra lines on either side fail at their own number. A last line without its
        // newline still compares equal.
        const bool ga = (bool)std::getline(a, la), gb = (bool)std::getline(b, lb);
        ++line;
        if (!ga && !gb) break;
        ASSERT_EQ(ga ? la : "(end)", gb ? lb : "(end)") << "line " << line;
    }
}

}  // namespace
