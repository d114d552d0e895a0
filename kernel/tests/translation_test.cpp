// Tests of translations: without a translation every lookup answers its argument;
// with the fixture translation chosen at start-up (a run of this program in a root of
// its own), legacy and CSV tables fill the table, entries whose format conversions
// differ are left out, broken and binary tables are reported, posted texts and
// preference labels are translated, and choosing a language is recorded.
#include "ruv/translation.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

constexpr const char *kChildMarker = "RUV_TRANSLATION_CHILD";

TEST(Translation, WithoutATranslationTextsAreTheirOwn)
{
    if (getenv(kChildMarker)) GTEST_SKIP();
    const char *text = "Open";
    EXPECT_EQ(str_tr(text), text) << "the argument itself";
    EXPECT_EQ(gensym_tr("Open"), gensym("Open"));
    EXPECT_EQ(symbol_tr(gensym("Open")), gensym("Open"));
    EXPECT_EQ(str_tr(nullptr), nullptr);
    char buffer[64];
    EXPECT_EQ(sprintf_tr(buffer, "%d items", 3), 7);
    EXPECT_STREQ(buffer, "3 items");
}

TEST(Translation, MayquoteWrapsNamesWithSpacesOnce)
{
    const char *plain = "name";
    const char *quoted = "\"two words\"";
    EXPECT_EQ(mayquote(plain), plain);
    EXPECT_EQ(mayquote(quoted), quoted);
    EXPECT_STREQ(mayquote("two words"), "\"two words\"");
    // Far past any fixed buffer: the whole name, quoted.
    const std::string longname = std::string(3000, 'x') + " " + std::string(3000, 'y');
    EXPECT_EQ(std::string(mayquote(longname.c_str())), "\"" + longname + "\"");
}

// Runs in a program started with the fixture translation chosen.
TEST(Translation, ChosenTranslationChild)
{
    if (!getenv(kChildMarker)) GTEST_SKIP() << "run by ChosenTranslationIsLoadedAtStartup";
    const struct {
        const char *english, *translated;
    } cases[] = {
        {"Open", "Ouvrir"},
        {"Save %s", "Enregistrer %s"},
        {" %ld items", " %ld \xc3\xa9l\xc3\xa9ments"},
        {"Bad %s", "Bad %s"},      // left out: %d for %s
        {"Count %d", "Count %d"},  // left out: %n
        {"Say \"hi\"", "Dis \"salut\""},
        {"Close", "Fermer"},
        {"A, B", "C, D"},
        {"A", "C"},
        {"Hello", ""},
        {"Say \"no\" now", "Dis \"non\""},
        {"Last", "Dernier"},
        {"Keep", "Garder"},
        {"Lost", "Lost"},
        {"Binary", "Binary"},
    };
    for (const auto &c : cases) EXPECT_STREQ(str_tr(c.english), c.translated) << c.english;
    // Strings far longer than 4,000 characters are read whole.
    EXPECT_EQ(std::string(str_tr(("Long " + std::string(5000, 'x')).c_str())),
              "Longue " + std::string(5000, 'y'));
    EXPECT_EQ(gensym_tr("Open"), gensym("Ouvrir"));
    EXPECT_EQ(symbol_tr(gensym("Close")), gensym("Fermer"));

    {
        ConsoleCapture cap;
        post("Save %s", "notes");
        error("Open");
        EXPECT_EQ(cap.texts(), (std::vector<std::string>{"Enregistrer notes", "Ouvrir"}));
    }
    symbol *type = nullptr, *label = nullptr, *style = nullptr, *category = nullptr;
    ASSERT_EQ(preferences_getinfo(gensym("translation"), &type, &label, &style, &category, nullptr), 0);
    EXPECT_EQ(label, gensym("Langue"));
    EXPECT_EQ(preferences_getsym(gensym("translation")), gensym("fr"));

    // The language choices: English first, then each translation, by their names in
    // the messages locale; choices stored later are what is read back.
    {
        long count = 0;
        atom *values = nullptr;
        ASSERT_EQ(object_attr_attr_getvalueof(preferences_object(), gensym("translation"), gensym("enumvals"),
                                              &count, &values),
                  0);
        std::vector<std::string> choices;
        for (long i = 0; i < count; i++) choices.push_back(atom_getsym(values + i)->name);
        sysmem_freeptr(values);
        ASSERT_EQ(choices.size(), 3u);
        EXPECT_EQ(choices[0], "\"English (en)\"");
        std::sort(choices.begin() + 1, choices.end());
        EXPECT_EQ(choices[1], " \"French (fr)\"");
        EXPECT_EQ(choices[2], " \"German (de)\"");
        atom one;
        atom_setsym(&one, gensym("only"));
        ASSERT_EQ(object_attr_attr_setvalueof(preferences_object(), gensym("translation"), gensym("enumvals"),
                                              1, &one),
                  0);
        count = 0;
        values = nullptr;
        object_attr_attr_getvalueof(preferences_object(), gensym("translation"), gensym("enumvals"), &count,
                                    &values);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(atom_getsym(values), gensym("only"));
        sysmem_freeptr(values);
    }

    {
        ConsoleCapture cap;
        EXPECT_EQ(translation_set(gensym("xx")), -1);
        EXPECT_EQ(cap.texts(), std::vector<std::string>{"xx: no such translation"});
    }
    EXPECT_EQ(translation_set(gensym("de")), 0);
    const std::string written = ruvtest::read_file(ruvtest::settings_folder() / TRANSLATION_PREFFILE);
    EXPECT_NE(written.find("\"current_translation\" : \"de\""), std::string::npos) << written;
    // The table stays as it was loaded until the next start.
    EXPECT_STREQ(str_tr("Open"), "Ouvrir");
}

TEST(Translation, ChosenTranslationIsLoadedAtStartup)
{
    if (getenv(kChildMarker)) GTEST_SKIP();
    const fs::path root = ruvtest::scratch_folder("ruv-translation");
    fs::create_directories(root / "share/ruv");
    fs::copy(fs::path(RUV_FIXTURES_DIR) / "translations", root / "share/ruv/translations",
             fs::copy_options::recursive);
    ruvtest::write_file(root / "home/.config/Ruv" / TRANSLATION_PREFFILE,
                        "{\"current_translation\" : \"fr\"}\n");
    const std::string command = "HOME=" + root.string() + " RUV_TEST_HOME=" + root.string() + " " +
                                kChildMarker + "=1 /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_filter=Translation.ChosenTranslationChild 2>&1";
    FILE *out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char chunk[4096];
    while (size_t n = fread(chunk, 1, sizeof chunk, out)) text.append(chunk, n);
    const int status = pclose(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
    // What start-up said of the tables, among the rows the program wrote out.
    for (const char *line :
         {"translation: strings.txt: 2 entries left out whose format conversions differ from the English "
          "text\n",
          "translation: unfinished.txt: the table ends inside a string; the entries before it are kept\n",
          "translation: packed.txt: not a text table, skipped\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    EXPECT_TRUE(fs::exists(root / "share/ruv/translations/de")) << "folders stay";
    fs::remove_all(root);
}

}  // namespace
