// The shipped interface definitions as the program reads them: the interface file and
// the default theme put into the private resources folder and read at start-up, and
// the shipped toolbar icons beside them.
#pragma once

namespace ruvtest {

// False when there is no resources folder to put them into.
bool read_shipped_interface();
// The shipped icons copied into the resources folder's "icons"; false without one.
bool copy_shipped_icons();
// Both of the above, then the patcher classes, the editor's boxes and the menus, as
// windows with the editor's toolbars need them; false without a resources folder.
bool start_shipped_editor();

}  // namespace ruvtest
