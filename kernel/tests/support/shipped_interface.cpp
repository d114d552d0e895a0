// The shipped interface definitions and icons copied from the source tree into the
// test's own resources folder; the definitions read by the interface start-up.
#include "shipped_interface.h"

#include <filesystem>

#include "objects/ui/uiboxes.h"
#include "ruv/jmenu.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/startup.h"

namespace ruvtest {

namespace fs = std::filesystem;

namespace {

// Copies interface files and icons from the source tree into the standard resources folder, then
// runs the start-up calls that depend on them. Each public function asks for that folder first and
// returns false without it. Errors while copying are thrown as filesystem exceptions, since the
// overloads used here take no error code.
bool resources_folder(fs::path *folder)
{
    char resources[MAX_PATH_CHARS];
    if (path_standardfolder(PATH_FOLDER_RESOURCES, resources) != 0) return false;
    *folder = resources;
    return true;
}

}  // namespace

bool read_shipped_interface()
{
    fs::path resources;
    if (!resources_folder(&resources)) return false;
    const fs::path interfaces = resources / "interfaces";
    const fs::path source = fs::path(RUV_SOURCE_DIR) / "interfaces";
    fs::create_directories(interfaces / "themes");
    // Overwriting lets several tests of one program call this on the same folder; without it a
    // second copy would throw.
    fs::copy_file(source / "ruvinterface.json", interfaces / "ruvinterface.json",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(source / "themes/default.ruvtheme", interfaces / "themes/default.ruvtheme",
                  fs::copy_options::overwrite_existing);
    // Must follow the copies, because it reads the definitions from the resources folder.
    interface_init();
    return true;
}

bool copy_shipped_icons()
{
    fs::path resources;
    if (!resources_folder(&resources)) return false;
    const fs::path icons = resources / "icons";
    fs::create_directories(icons);
    for (const auto &icon : fs::directory_iterator(fs::path(RUV_SOURCE_DIR) / "app/resources/icons"))
        fs::copy_file(icon.path(), icons / icon.path().filename(), fs::copy_options::overwrite_existing);
    return true;
}

bool start_shipped_editor()
{
    // Files come first: if either step fails, none of the start-up calls below has run.
    if (!copy_shipped_icons() || !read_shipped_interface()) return false;
    jpatcher_api_init();
    editorboxes_initclass();
    jmenu_startup();
    return true;
}

}  // namespace ruvtest
