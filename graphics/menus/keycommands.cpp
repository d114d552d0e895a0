// The key-command table: entries by context and key, the key of each class that an
// "insertobj" entry makes, and the instructions of the entries.
#include "graphics/menus/keycommands.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "ruv/class.h"
#include "ruv/jmenu.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// An entry: [n, 0, kind, arguments ...]; plain memory owned by the table.
using Entry = std::vector<atom>;

// The entry pointers in the maps are borrowed from the owned vector. Instructions are tied to one
// entry and not to its key, so redefining a key drops them until they are defined again.
struct KeyTables {
    std::unordered_map<symbol *, std::unordered_map<symbol *, Entry *>> commands;
    std::unordered_map<symbol *, symbol *> insertobj;
    std::unordered_map<const Entry *, symbol *> instructions;
    // Replaced entries stay readable for callers that still hold one.
    std::vector<std::unique_ptr<Entry>> owned;
};

KeyTables *s_keys = nullptr;

KeyTables &keys()
{
    if (!s_keys) s_keys = new KeyTables();
    return *s_keys;
}

// Expects the context first and then the key, the reverse of interface_keycommand_define. It uses
// find throughout, so a failed look-up adds no empty context.
Entry *lookup_entry(long argc, atom *argv)
{
    if (argc < 2 || !argv || !s_keys) return nullptr;
    if (argv[0].type != atomtype_sym || argv[1].type != atomtype_sym) return nullptr;
    auto context = s_keys->commands.find(atom_getsym(argv));
    if (context == s_keys->commands.end()) return nullptr;
    auto entry = context->second.find(atom_getsym(argv + 1));
    return entry == context->second.end() ? nullptr : entry->second;
}

}  // namespace

void interface_keycommand_define(long argc, atom *argv)
{
    if (argc < 3 || !argv) return;
    if (argv[0].type != atomtype_sym || argv[1].type != atomtype_sym || argv[2].type != atomtype_sym) return;
    symbol *key = atom_getsym(argv), *context = atom_getsym(argv + 1), *kind = atom_getsym(argv + 2);
    auto entry = std::make_unique<Entry>(static_cast<size_t>(argc));
    // Key, context and kind make way for count, 0 and kind, so arguments keep their positions from
    // 3 on. With key "k", context "c", kind "insertobj" and argument "x", argc is 4 and the entry
    // is [1, 0, insertobj, x].
    atom_setlong(entry->data(), argc - 3);
    atom_setlong(entry->data() + 1, 0);
    atom_setsym(entry->data() + 2, kind);
    for (long i = 3; i < argc; ++i) (*entry)[static_cast<size_t>(i)] = argv[i];
    KeyTables &t = keys();
    t.commands[context][key] = entry.get();
    // One key is kept per class whatever the context, and the latest definition wins.
    if (kind == S("insertobj") && argc > 3 && argv[3].type == atomtype_sym)
        t.insertobj[atom_getsym(argv + 3)] = key;
    t.owned.push_back(std::move(entry));
}

void interface_keycommand_lookup(long argc, atom *argv, atom *rv)
{
    if (!rv) return;
    atom_setsym(rv, S(""));
    // The object atom really carries a pointer to the entry's first atom, so it may only be read
    // as atoms, as interface_keycommand_enabled does, and not be sent messages.
    if (Entry *e = lookup_entry(argc, argv)) atom_setobj(rv, e->data());
}

void interface_keycommand_defineinstructions(long argc, atom *argv)
{
    if (argc < 3 || argv[2].type != atomtype_sym) return;
    if (Entry *e = lookup_entry(argc, argv)) keys().instructions[e] = atom_getsym(argv + 2);
}

void interface_keycommand_lookupinstructions(long argc, atom *argv, atom *rv)
{
    if (!rv) return;
    atom_setsym(rv, S(""));
    Entry *e = lookup_entry(argc, argv);
    if (!e) return;
    // A found entry implies that the table exists, so s_keys needs no test here.
    auto it = s_keys->instructions.find(e);
    if (it != s_keys->instructions.end()) atom_setsym(rv, it->second);
}

symbol *interface_lookupinsertobj(symbol *classname)
{
    if (!s_keys || !classname) return nullptr;
    auto it = s_keys->insertobj.find(classname);
    return it == s_keys->insertobj.end() ? nullptr : it->second;
}

long interface_keycommand_enabled(object *entry, symbol *name_space)
{
    const auto *e = reinterpret_cast<const atom *>(entry);
    if (!e || e[2].type != atomtype_sym) return 0;
    symbol *kind = atom_getsym(e + 2);
    if (kind == S("keycommandmenu") || kind == S("zoomkey") || name_space == S("box")) return 1;
    // The count is checked before e[3] is read, because an entry without arguments ends at index
    // 2.
    if (kind != S("insertobj") || atom_getlong(e) < 1 || e[3].type != atomtype_sym || !name_space) return 0;
    return class_findbyname(name_space, atom_getsym(e + 3)) ? 1 : 0;
}

void interface_keycommands_free()
{
    // Entries handed out by earlier look-ups, replaced ones included, die here; a later definition
    // starts a new table.
    delete s_keys;
    s_keys = nullptr;
}
