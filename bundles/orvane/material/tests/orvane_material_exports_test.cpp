// The operations of the materials, their files, passes, generated-code passes, dynamic
// parameters and the basis-function generator are answered by the built bundle under
// their own names, as functions other code can look up.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The names of the defined, visible functions in the dynamic symbol table of a shared
// library file.
std::set<std::string> exported_functions(const std::string &file)
{
    // Opening at the end lets tellg give the file size. A file that cannot be opened leaves the
    // buffer empty, which the header length test below turns into an empty result.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(in ? (size_t)in.tellg() : 0);
    in.seekg(0);
    in.read(bytes.data(), (std::streamsize)bytes.size());
    std::set<std::string> out;
    // The empty set stands for failure as well: too few bytes for a header, or no ELF magic at the
    // start. Callers must check for it before reading anything into a missing name.
    if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) return out;
    const auto *eh = reinterpret_cast<const Elf64_Ehdr *>(bytes.data());
    // The section header table has to end within the bytes read before it is indexed. With 64-byte
    // entries, 30 sections at offset 10000 need a file of at least 11920 bytes.
    if (eh->e_shoff + (size_t)eh->e_shnum * sizeof(Elf64_Shdr) > bytes.size()) return out;
    const auto *sections = reinterpret_cast<const Elf64_Shdr *>(bytes.data() + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i) {
        const Elf64_Shdr &sym = sections[i];
        // For a dynamic symbol table sh_link is the section index of its string table, so it is
        // held against the section count before it serves as an index.
        if (sym.sh_type != SHT_DYNSYM || sym.sh_link >= eh->e_shnum) continue;
        const Elf64_Shdr &str = sections[sym.sh_link];
        if (sym.sh_offset + sym.sh_size > bytes.size() || str.sh_offset + str.sh_size > bytes.size())
            continue;
        const auto *symbols = reinterpret_cast<const Elf64_Sym *>(bytes.data() + sym.sh_offset);
        // An entry is 24 bytes, so a table of 240 bytes gives 10 symbols; the division drops a
        // partial entry at the end.
        for (size_t k = 0; k < sym.sh_size / sizeof(Elf64_Sym); ++k) {
            const Elf64_Sym &s = symbols[k];
            // Undefined symbols are the ones the library imports. Counting them would let a
            // function that the bundle merely calls pass as one it provides. Data symbols are left
            // out by the type test.
            if (s.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(s.st_info) != STT_FUNC) continue;
            // Only local binding is refused, so weak functions count like global ones. Any
            // visibility other than default, protected included, is left out.
            if (ELF64_ST_BIND(s.st_info) == STB_LOCAL || ELF64_ST_VISIBILITY(s.st_other) != STV_DEFAULT)
                continue;
            // st_name is a byte offset into the string table, not an entry number; the name runs
            // from there to its terminating zero.
            if (s.st_name < str.sh_size) out.insert(bytes.data() + str.sh_offset + s.st_name);
        }
    }
    return out;
}

TEST(MaterialExports, TheBundleAnswersEveryOperationUnderItsName)
{
    // The library is read as a plain file and not loaded, so none of its start-up code runs and
    // its own dependencies need not be resolved here.
    const std::set<std::string> found =
        exported_functions(std::string(RUV_BUNDLES_DIR) + "/orvane.rvq/orvane.so");
    // Stopping here reports an unreadable bundle once. Going on would report each name below as
    // missing, and the check for the internal name at the end would pass for the wrong reason.
    ASSERT_FALSE(found.empty());
    // The group text serves only as a label in failure messages. A name may stand in two groups,
    // as tzl_gl_material_clone does, since each entry is just a lookup in the set.
    const struct {
        const char *group;
        std::vector<const char *> names;
    } groups[] = {
        {"material files",
         {"tzl_ob3d_export_material", "tzl_ob3d_import_material", "tzl_ob3d_setattr_matfile",
          "tzl_ob3d_full_path", "tzl_ob3d_get_material_attr", "tzl_ob3d_set_material_attr",
          "tzl_ob3d_set_shading_model", "tzl_ob3d_get_named_dictionary", "tzl_ob3d_apply_material_state",
          "tzl_ob3d_set_internal_material_params", "tzl_ob3d_material_setup"}},
        {"material object",
         {"tzl_gl_material_init", "tzl_gl_material_clone", "tzl_gl_material_get_description"}},
        {"material generator",
         {"tzl_gl_material_system_generate", "tzl_gl_material_system_get", "tzl_gl_material_system_get_tzs",
          "tzl_gl_material_system_read", "tzl_gl_material_system_read_source",
          "tzl_gl_scenegraph_update_light_definition", "tzl_gl_scenegraph_update_material_definition",
          "tzl_gl_scenegraph_update_volume_definition"}},
        {"generated-code pass",
         {"tzl_gl_script_lua_init", "tzl_yaz_interface_compile", "tzl_yaz_interface_exportcode",
          "tzl_yaz_interface_expr", "tzl_yaz_interface_exprcode", "tzl_yaz_interface_fullcode",
          "tzl_yaz_interface_get_title", "tzl_yaz_interface_set_title", "tzl_yaz_interface_load"}},
        {"dynamic parameters",
         {"tzl_gl_dynamic_param_addattr", "tzl_gl_dynamic_param_update_param",
          "tzl_gl_dynamic_param_deleteattr", "tzl_gl_dynamic_param_reset_param",
          "tzl_gl_dynamic_param_getattr_attr", "tzl_gl_dynamic_param_setattr_attr",
          "tzl_gl_dynamic_param_attr_filter_minmax", "tzl_gl_dynamic_param_attr_filter_min",
          "tzl_gl_dynamic_param_attr_filter_max", "tzl_gl_dynamic_param_param_getsize",
          "tzl_gl_dynamic_param_attr_getsize", "tzl_gl_dynamic_param_attr_uses_min",
          "tzl_gl_dynamic_param_attr_uses_max", "tzl_gl_shader_do_setparam"}},
        {"passes", {"tzl_gl_pass_drawto_filter", "tzl_gl_pass_filterattr_layer"}},
        {"basis-function generator", {"tzl_gl_bfg_init"}},
        {"material parameters",
         {"tzl_gl_material_param_is_sampler", "tzl_gl_material_param_list_add_alias",
          "tzl_gl_material_param_list_add_name", "tzl_gl_material_param_list_free",
          "tzl_gl_material_param_list_funall", "tzl_gl_material_param_list_get_param",
          "tzl_gl_material_param_list_merge", "tzl_gl_material_param_list_new", "tzl_gl_material_param_new"}},
        {"descriptions and clones",
         {"tzl_gl_material_check_thumbnail_objects", "tzl_gl_material_clone", "tzl_gl_material_copy_texture",
          "tzl_gl_material_do_clone", "tzl_gl_material_generate_thumbnail", "tzl_gl_material_get_description",
          "tzl_gl_material_set_textures", "tzl_gl_material_write_textures"}},
    };
    // EXPECT keeps the loop going, so one run lists all the missing names.
    for (const auto &g : groups)
        for (const char *name : g.names) EXPECT_TRUE(found.count(name)) << g.group << ": " << name;
    // Names of the bundle's own insides stay inside.
    EXPECT_FALSE(found.count("orvane_gl_gateway_thunk"));
}

}  // namespace
