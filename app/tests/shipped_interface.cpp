// The shipped interface definitions copied from the source tree into the test's own
// resources folder and read by the interface start-up.
#include "shipped_interface.h"

#include <filesystem>

#include "ruv/path.h"
#include "ruv/startup.h"

namespace apptest {

bool read_shipped_interface()
{
    namespace fs = std::filesystem;
    char resources[MAX_PATH_CHARS];
    if (path_standardfolder(PATH_FOLDER_RESOURCES, resources) != 0) return false;
    const fs::path interfaces = fs::path(resources) / "interfaces";
    const fs::path source = fs::path(RUV_SOURCE_DIR) / "interfaces";
    fs::create_directories(interfaces / "themes");
    fs::copy_file(source / "ruvinterface.json", interfaces / "ruvinterface.json",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(source / "themes/default.ruvtheme", interfaces / "themes/default.ruvtheme",
                  fs::copy_options::overwrite_existing);
    interface_init();
    return true;
}

}  // namespace apptest
