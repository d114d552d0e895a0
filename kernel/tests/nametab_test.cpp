// Tests of the object-name table's help side: help names, name completion and help
// categories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Runs one completion query and copies the found names into strings, so that tests compare text
// and not symbol pointers. Only the returned array is freed, since the symbols belong to the
// symbol table.
std::vector<std::string> matches(const char *text, long prefix)
{
    long count = 0;
    symbol **names = nullptr;
    nametab_getmatches(text, &count, &names, prefix);
    std::vector<std::string> out;
    for (long i = 0; i < count; i++) out.push_back(names[i]->name);
    if (names) sysmem_freeptr(names);
    return out;
}

TEST(NameTableHelp, HelpNamesAndCompletion)
{
    // The three entries differ in their help name: one of its own, an empty one and none at all.
    nametab_add(gensym("ntq_gate"), gensym("ntq_file"), gensym("ntq_gatehelp"), 0);
    nametab_add(gensym("ntq_gatekeeper"), gensym("ntq_file"), gensym(""), 0);
    nametab_add(gensym("ntq_ungate"), gensym("ntq_other"), nullptr, 0);

    char help[256];
    EXPECT_EQ(nametab_helpname(help, gensym("ntq_gate")), 1);
    EXPECT_STREQ(help, "ntq_gatehelp");
    EXPECT_EQ(nametab_helpname(help, gensym("ntq_gatekeeper")), 1);
    EXPECT_STREQ(help, "ntq_file") << "an empty help name means the file's";
    // The buffer still holds "ntq_file" from the call before, so the next check shows that a
    // failed lookup empties it.
    EXPECT_EQ(nametab_helpname(help, gensym("ntq_nothing")), 0);
    EXPECT_STREQ(help, "");
    EXPECT_EQ(nametab_filename_for_helpname(gensym("ntq_gatehelp")), gensym("ntq_file"));
    EXPECT_EQ(nametab_filename_for_helpname(gensym("ntq_nohelp")), nullptr);

    // With a prefix of 1 the text must start the name, so "ntq_ungate" is left out.
    EXPECT_EQ(matches("ntq_gate", 1), (std::vector<std::string>{"ntq_gate", "ntq_gatekeeper"}));
    std::vector<std::string> inside;
    // With 0 the text may stand anywhere in the name. Other entries of the table may contain
    // "gate" too, so only names with this test's own start are kept.
    for (const std::string &m : matches("GATE", 0))
        if (m.rfind("ntq_", 0) == 0) inside.push_back(m);
    EXPECT_EQ(inside, (std::vector<std::string>{"ntq_gate", "ntq_gatekeeper", "ntq_ungate"}))
        << "in table order, any case";
    EXPECT_TRUE(matches("n", 0).empty()) << "too short";
}

TEST(NameTableHelp, CategoriesGiveGeneralHelp)
{
    nametab_defineclassnamehelpcategory(gensym("ntq_cycle"), gensym("ntq_audio"));
    nametab_definehelpnameforcategory(gensym("ntq_audio"), gensym("ntq_audio_basics"));
    nametab_definehelpnameforcategory(gensym("ntq_audio"), gensym("ntq_audio_more"));
    nametab_definegeneralhelpcategory(gensym("ntq_general"));
    nametab_definehelpnameforcategory(gensym("ntq_general"), gensym("ntq_start"));

    long count = 0;
    symbol **names = nullptr;
    // The class leads to its category and that to two help names; the general category's name
    // follows them.
    nametab_generalhelpforbox(gensym("ntq_cycle"), &count, 0, &names);
    std::vector<std::string> got;
    for (long i = 0; i < count; i++) got.push_back(names[i]->name);
    if (names) sysmem_freeptr(names);
    EXPECT_EQ(got, (std::vector<std::string>{"ntq_audio_basics", "ntq_audio_more", "ntq_start"}));

    // A class without a category gets the general names alone. The old array is already freed, and
    // count and names are filled anew.
    nametab_generalhelpforbox(gensym("ntq_unknownclass"), &count, 0, &names);
    got.clear();
    for (long i = 0; i < count; i++) got.push_back(names[i]->name);
    if (names) sysmem_freeptr(names);
    EXPECT_EQ(got, std::vector<std::string>{"ntq_start"});
}

}  // namespace
