// What the inspector's files share inside the editor layer.
#pragma once

#include <vector>

#include "editor/inspector/inspector_records.h"

struct t_symobj {
    object ob;
    symbol *sym;
};

namespace jinspector {

extern ruvclass *s_inspector_class;
extern ruvclass *s_attreditor_class;
extern ruvclass *s_symobj_class;

bool live(void *o);
object *first_inspectee(t_inspector *x);
object *first_object(t_attreditor *e);
RUV_API t_attreditor *editor_named(t_inspector *x, symbol *name);
// The editor a table row is, or null for anything else.
t_attreditor *row_editor(t_inspector *x, void *row);
// The editors of the table, in ascending byte order of their names.
RUV_API std::vector<t_attreditor *> editors_by_name(t_inspector *x);

}  // namespace jinspector

// Makes "inspector" (box), "attreditor" (nobox) and the inspector's small classes, once;
// called first by whatever uses those classes' records directly.
RUV_API void jinspector_makeclasses(void);
// Leaves "inspector" and "attreditor" to be made when first asked for by name.
void jinspector_registerdeferred(void);
// Builds the editors for the inspectees and shows them.
void jinspector_initialize(t_inspector *x);
// The shown editors as the table's rows.
void jinspector_showrows(t_inspector *x);
// One more editor as a row of the table, when shown.
void jinspector_addeditorrow(t_inspector *x, t_attreditor *e);
// The first object's current value kept as the editor's revert values.
void editor_capture_revert(t_attreditor *e);
// The value cells' messages of the inspector class.
void jinspector_addvaluemethods(ruvclass *c);
// Whether inspectors show their column header.
long jinspector_showcolumnheader(void);
void jinspector_setshowcolumnheader(long flag);
// An attribute of a listed object changed while the inspector has a controller.
void jinspector_recordchange(t_inspector *x, object *sender, symbol *name, long boxattr);
// The view messages and the sort of the inspector class; the recent file's client.
void jinspector_addviewmethods(ruvclass *c);
// Whether a category names an SVG icon.
bool contains_svg(symbol *s);
// The three steps of one value change on every listed object of the editor.
RUV_API void jinspector_value_beginchange(t_inspector *x, t_attreditor *e);
RUV_API void jinspector_value_setvalue(t_inspector *x, t_attreditor *e, long argc, atom *argv);
RUV_API void jinspector_value_endchange(t_inspector *x);
// The editor messages of the tools ("dropaction").
void jinspector_addtoolmethods(ruvclass *editorclass);
// A new editor for the name on the list, kept in the inspector's table.
t_attreditor *jinspector_neweditor(t_inspector *x, objectlist *list, symbol *name, long shown, long inner);
// The tab remembered for the list: the single object's own, else its objects' class's.
symbol *jinspector_gettabpreference(objectlist *x);
