// Parameter banks of a hub inside the host application: the numbering kept without
// gaps, every operation with its console texts, the saved form, automatic banks from
// mapping indices, the host device hearing of changes, and none outside the host.
#include <string>

#include "console_capture.h"
#include "parameter_host_doubles.h"

namespace paramtest {

namespace {

// Builds one bank in the form that param_banks_state_set reads. The slot list may be shorter than
// eight: {"cutoff"} loads as cutoff followed by seven "-".
dictionary *saved_bank(long index, const char *name, std::vector<const char *> slots)
{
    dictionary *b = dictionary_new();
    dictionary_appendlong(b, S("index"), index);
    dictionary_appendsym(b, S("name"), S(name));
    std::vector<atom> av(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) atom_setsym(&av[i], S(slots[i]));
    dictionary_appendatoms(b, S("parameters"), static_cast<long>(av.size()), av.data());
    return b;
}

atom Y(const char *s)
{
    atom a;
    atom_setsym(&a, S(s));
    return a;
}

atom L(atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

}  // namespace

// Gives the hub four Float parameters that can sit in banks and one Blob, "blobby", that cannot.
// The tests set banks up through load or four_banks and compare the whole layout as text through
// banks().
class ParamBanks : public HostedPatcher {
protected:
    void SetUp() override
    {
        // The base class must run first, because box() puts its boxes into the patcher made there.
        HostedPatcher::SetUp();
        for (const char *name : {"cutoff", "reso", "drive", "mix"}) {
            object *b = box("@parameter_enable 1");
            ASSERT_NE(b, nullptr);
            make_number(b, PARAM_TYPE_FLOAT);
            rename(b, name);
        }
        object *blob = box("@parameter_enable 1");
        ASSERT_NE(blob, nullptr);
        object_attr_setlong(param(blob), S("parameter_type"), PARAM_TYPE_BLOB);
        rename(blob, "blobby");
        // One gather after all five parameters are typed and named, so that the hub starts each
        // test knowing their final names.
        gather_and_swap();
    }
    // Replaces the banks with the saved form of the given banks.
    void load(std::vector<dictionary *> banks)
    {
        dictionary *d = dictionary_new();
        for (dictionary *b : banks) {
            // An entry without an index leaves this at 0 and is filed under the key "0". A test
            // that passes such an entry should therefore pass no other bank with index 0.
            atom_long index = 0;
            dictionary_getlong(b, S("index"), &index);
            dictionary_appenddictionary(d, S(std::to_string(index).c_str()), reinterpret_cast<object *>(b));
        }
        atom a;
        atom_setobj(&a, d);
        // The state travels as a single atom holding the dictionary, the same shape that
        // param_banks_state_get gives back.
        ASSERT_EQ(param_banks_state_set(hub(), nullptr, 1, &a), 0);
        object_free(d);
    }
    // Each bank as "index name: slot slot ...", placeholders marked with "*".
    std::vector<std::string> banks()
    {
        std::vector<std::string> out;
        const long n = param_banks_getbankcount(hub());
        for (long i = 0; i < n; ++i) {
            // The array starts uninitialized. The query is asked for all eight slots and writes
            // "-" into the empty ones, so each atom can be read as a symbol afterwards.
            atom names[8];
            param_banks_getbankparamnames(hub(), i, 8, names);
            // A bank that only fills a gap prints with nothing between the index and the colon, as
            // in "1 : - - - - - - - -".
            std::string line = std::to_string(i) + " " + param_banks_getbankname(hub(), i)->name + ":";
            for (const atom &a : names) line += std::string(" ") + atom_getsym(&a)->name;
            out.push_back(line);
        }
        return out;
    }
    void four_banks()
    {
        // Each bank holds a different parameter in its first slot, so a bank that moves or
        // vanishes shows in its content as well as in its name.
        load({saved_bank(0, "zero", {"cutoff"}), saved_bank(1, "one", {"reso"}),
              saved_bank(2, "two", {"drive"}), saved_bank(3, "three", {"mix"})});
    }
};

TEST_F(ParamBanks, ASavedFormWithGapsGetsPlaceholders)
{
    // Only indices 0 and 3 are saved. The hub must fill in 1 and 2, so the count becomes the
    // highest index plus one, which is 4.
    load({saved_bank(0, "main", {"cutoff", "reso", "-", "-", "-", "-", "-", "-"}),
          saved_bank(3, "last", {"-", "-", "mix", "-", "-", "-", "-", "-"})});
    EXPECT_EQ(banks(), (std::vector<std::string>{"0 main: cutoff reso - - - - - -", "1 : - - - - - - - -",
                                                 "2 : - - - - - - - -", "3 last: - - mix - - - - -"}));
    // The saved form writes placeholders too, keyed by their index.
    dictionary *d = nullptr;
    // Count and pointer start empty, so the call supplies the atoms. They are released only after
    // the dictionary inside has been read.
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(param_banks_state_get(hub(), nullptr, &n, &av), 0);
    ASSERT_EQ(n, 1);
    d = static_cast<dictionary *>(atom_getobj(av));
    // Two saved banks and two placeholders make four entries.
    EXPECT_EQ(dictionary_getentrycount(d), 4);
    object *two = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("2"), &two), 0);
    symbol *name = nullptr;
    dictionary_getsym(reinterpret_cast<dictionary *>(two), S("name"), &name);
    EXPECT_EQ(name, S(""));
    sysmem_freeptr(av);
    // Entries lacking index, name or parameters are skipped.
    dictionary *bad = dictionary_new();
    // This entry has a name but neither index nor parameters. Had it been accepted, the name
    // "nameless" would show in the list below, where bank 0 is a placeholder instead.
    dictionary_appendsym(bad, S("name"), S("nameless"));
    load({saved_bank(1, "ok", {"reso"}), bad});
    EXPECT_EQ(banks(), (std::vector<std::string>{"0 : - - - - - - - -", "1 ok: reso - - - - - - -"}));
}

TEST_F(ParamBanks, NewBankTakesItsPlace)
{
    four_banks();
    atom slots[2] = {Y("mix"), Y("drive")};
    // The new bank goes in at index 2 and pushes "two" and "three" up to 3 and 4. "drive" is then
    // in both bank 2 and bank 3, so a parameter may belong to more than one bank.
    ASSERT_EQ(param_banks_newbank(hub(), nullptr, 2, S("new"), 2, slots), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{"0 zero: cutoff - - - - - - -", "1 one: reso - - - - - - -",
                                                 "2 new: mix drive - - - - - -", "3 two: drive - - - - - - -",
                                                 "4 three: mix - - - - - - -"}));
    // A placeholder is replaced and the count stays.
    load({saved_bank(0, "zero", {"cutoff"}), saved_bank(3, "three", {"mix"})});
    // Index 2 lies in the gap between the saved banks 0 and 3, so nothing moves and the count is
    // still 4. A bank may be made with no slots.
    ASSERT_EQ(param_banks_newbank(hub(), nullptr, 2, S("filled"), 0, nullptr), 0);
    EXPECT_EQ(param_banks_getbankcount(hub()), 4);
    EXPECT_EQ(param_banks_getbankname(hub(), 2), S("filled"));
    // A negative index is bank 0; no name, no bank.
    ASSERT_EQ(param_banks_newbank(hub(), nullptr, -5, S("first"), 0, nullptr), 0);
    EXPECT_EQ(param_banks_getbankname(hub(), 0), S("first"));
    EXPECT_EQ(param_banks_getbankname(hub(), 1), S("zero"));
    EXPECT_EQ(param_banks_newbank(hub(), nullptr, 0, nullptr, 0, nullptr), -1);
    // Numbers as slot names are read as their text.
    atom number = L(7);
    // Capturing starts only here, so the list below holds the text of this one call. The unknown
    // slot name is reported, yet the call succeeds.
    ConsoleCapture cap;
    ASSERT_EQ(param_banks_newbank(hub(), nullptr, 9, S("n"), 1, &number), 0);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"parameter '7' not found"});
}

TEST_F(ParamBanks, DeleteAndEditWithTheirConsoleTexts)
{
    four_banks();
    ConsoleCapture cap;
    // The banks after the deleted one move down, so "two" becomes bank 1 and "three" bank 2. The
    // edits below use these new numbers.
    EXPECT_EQ(param_banks_deletebank(hub(), nullptr, 1), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{"0 zero: cutoff - - - - - - -", "1 two: drive - - - - - - -",
                                                 "2 three: mix - - - - - - -"}));
    // A missing bank is reported on the console but counts as success. A negative index fails and
    // prints nothing, as the list of texts below shows.
    EXPECT_EQ(param_banks_deletebank(hub(), nullptr, 7), 0);
    EXPECT_EQ(param_banks_deletebank(hub(), nullptr, -1), -1);
    // The atoms are pairs of slot and parameter name. Slot 9 is beyond the eight slots of a bank,
    // so "mix" is dropped without a text, while slot 0 is not mentioned and keeps "drive".
    atom pairs[4] = {L(3), Y("reso"), L(9), Y("mix")};
    // The name "-" clears the name of the bank, which then prints as "1 : drive - - reso - - - -".
    EXPECT_EQ(param_banks_editbank(hub(), nullptr, 1, S("-"), 4, pairs), 0);
    EXPECT_EQ(banks()[1], "1 : drive - - reso - - - -");
    // Unlike deleting, editing a missing bank fails with -1 as well as printing a text.
    EXPECT_EQ(param_banks_editbank(hub(), nullptr, 5, nullptr, 0, nullptr), -1);
    // A Blob or unknown member leaves its slot empty and says why.
    atom members[2] = {L(0), Y("blobby")};
    // Slot 0 held "mix" before this edit. The refused Blob does not leave the old member in place,
    // and the new name is still taken.
    EXPECT_EQ(param_banks_editbank(hub(), nullptr, 2, S("renamed"), 2, members), 0);
    atom unknown[2] = {L(1), Y("nosuch")};
    // A null name keeps the current one, so the bank is still "renamed" after this edit.
    EXPECT_EQ(param_banks_editbank(hub(), nullptr, 2, nullptr, 2, unknown), 0);
    EXPECT_EQ(banks()[2], "2 renamed: - - - - - - - -");
    EXPECT_EQ(cap.texts(),
              (std::vector<std::string>{"cannot delete missing bank 7", "cannot edit missing bank 5",
                                        "parameter 'blobby' cannot be automated (nor in a bank)",
                                        "parameter 'nosuch' not found"}));
    load({});
    // Clearing comes after the load and before the delete, so that the text checked is the one
    // from deleting bank 0 when no banks are loaded.
    cap.clear();
    param_banks_deletebank(hub(), nullptr, 0);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"cannot delete Best of Bank"});
}

TEST_F(ParamBanks, QueriesWriteAtMostCountEntries)
{
    four_banks();
    atom names[10];
    // Ten entries are asked for although a bank has eight slots. The two extra entries are filled
    // with "-" like the empty slots.
    param_banks_getbankparamnames(hub(), 0, 10, names);
    EXPECT_EQ(atom_getsym(names), S("cutoff"));
    for (int i = 1; i < 10; ++i) EXPECT_EQ(atom_getsym(names + i), S("-")) << i;

    // 77 marks entries that have not been written. With a count of 2, entry 0 gets a parameter
    // index, entry 1 gets -1 for its empty slot, and the rest keep 77.
    atom_long indexes[4] = {77, 77, 77, 77};
    param_banks_getbankparameters(hub(), 0, 2, indexes);
    // The expected index comes from the hub itself, so the test does not depend on the order in
    // which parameters were gathered.
    EXPECT_EQ(indexes[0], param_hub_get_param_index(hub(), S("cutoff")));
    EXPECT_GE(indexes[0], 0);
    EXPECT_EQ(indexes[1], -1);
    EXPECT_EQ(indexes[2], 77);  // beyond count: untouched
    atom few[3] = {Y("x"), Y("x"), Y("x")};
    param_banks_getbankparamnames(hub(), 1, 2, few);
    EXPECT_EQ(atom_getsym(few), S("reso"));
    EXPECT_EQ(atom_getsym(few + 2), S("x"));
    // A negative index reads bank 0; a missing bank gives the empty answers.
    EXPECT_EQ(param_banks_getbankname(hub(), -3), S("zero"));
    EXPECT_EQ(param_banks_getbankname(hub(), 40), S(""));
    // Entry 3 still held 77 up to here, so finding -1 in it proves that a missing bank fills the
    // array.
    param_banks_getbankparameters(hub(), 40, 4, indexes);
    EXPECT_EQ(indexes[3], -1);
}

TEST_F(ParamBanks, AutomaticBanksFromMappingIndices)
{
    // Mapping indices count from 1 through banks of eight. Index 10 gives bank (10 - 1) / 8 = 1
    // and slot (10 - 1) % 8 = 1, the second slot of the second bank. "mix" is given no index and
    // appears in no bank.
    const std::vector<std::pair<const char *, long>> indices = {{"cutoff", 1}, {"reso", 2}, {"drive", 10}};
    for (auto &[name, m] : indices)
        object_attr_setlong(object_parameter_get_param_object(reinterpret_cast<object *>(patcher_), S(name)),
                            S("parameter_mapping_index"), m);
    // The banks are made on first use, here by a query.
    EXPECT_EQ(banks(), (std::vector<std::string>{"0 : cutoff reso - - - - - -", "1 : - drive - - - - - -"}));
}

TEST_F(ParamBanks, TheHostDeviceHearsOfChangesLater)
{
    four_banks();
    // Loading the banks may have queued messages too. They are delivered and then cleared, in that
    // order, so that what is seen later comes from the delete alone.
    sched_dequeue();
    host->seen().clear();
    param_banks_deletebank(hub(), nullptr, 3);
    // The delete only queues the message. The device hears it at the next sched_dequeue, once.
    EXPECT_TRUE(host->seen().empty());
    sched_dequeue();
    EXPECT_EQ(host->seen(), std::vector<std::string>{"bankschanged"});
}

// Builds on ParamPatcher where the other bank tests use HostedPatcher, so the hub here has no
// host.
class ParamBanksOutside : public ParamPatcher {};

TEST_F(ParamBanksOutside, NoBanksOutsideTheHostApplication)
{
    object *b = box("@parameter_enable 1");
    ASSERT_NE(b, nullptr);
    rename(b, "cutoff");
    atom slot = Y("cutoff");
    // The parameter exists and is named, so the refusal comes from the missing host and not from
    // an unknown slot.
    EXPECT_EQ(param_banks_newbank(hub(), nullptr, 0, S("x"), 1, &slot), -1);
    EXPECT_EQ(param_banks_editbank(hub(), nullptr, 0, S("x"), 0, nullptr), -1);
    EXPECT_EQ(param_banks_getbankcount(hub()), 0);
    EXPECT_EQ(param_banks_getbankname(hub(), 0), S(""));
    dictionary *d = dictionary_new();
    atom a;
    atom_setobj(&a, d);
    // The refused dictionary stays with the test, which frees it.
    EXPECT_EQ(param_banks_state_set(hub(), nullptr, 1, &a), -1);
    object_free(d);
}

}  // namespace paramtest
