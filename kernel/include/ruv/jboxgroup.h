// Box groups: boxes of a patcher that are selected, moved and copied together. A
// group lists its boxes, hears them and the views it is shown in, and keeps one frame
// component per view; the patcher keeps its groups in a list in its extension store,
// and its document keeps them under "boxgroups" as lists of box ids.
#pragma once

#include "ruv/core.h"
#include "ruv/dictionary.h"
#include "ruv/linklist.h"
#include "ruv/patcher.h"

RUV_BEGIN_C

typedef struct _jboxgroup jboxgroup;

RUV_API void jboxgroup_initclass(void);
// A group of the boxes (null atoms skipped); appended to the new-group log while it runs.
RUV_API jboxgroup *jboxgroup_new(void *ignored, long count, atom *boxes);
RUV_API void jboxgroup_free(jboxgroup *g);
// -1 without a patcher, boxes or count; else the group joins the patcher's list and,
// with a view, shows there selected. 0.
RUV_API long jboxgroup_newforpatcherview(object *view, object *patcher, long count, atom *boxes);
RUV_API long patcherview_creategroup_withboxes(object *view, long count, atom *boxes);
RUV_API void jboxgroup_appendbox(jboxgroup *g, object *box);
// 1 when the group had one box or none left and was deleted, else 0.
RUV_API long jboxgroup_removebox(jboxgroup *g, object *box, object *view);
RUV_API void jpatcher_freegroup(jpatcher *p, jboxgroup *g);
// A new atom array (sysmem_freeptr) of the group's boxes; -1 when there are none.
RUV_API long jboxgroup_boxes_forgroup(jboxgroup *g, long *count, atom **boxes);
// The boxes of the box's group (searched from the last group to the first); -1 when
// the box is in none. With either output missing only the answer is given.
RUV_API long jboxgroup_boxes_forbox(object *box, long *count, atom **boxes);
RUV_API long jboxgroup_boxisgrouped(object *box);
// The groups holding any of the boxes, each once, last group first; null for none.
// The list holds references: free it with object_free, the groups stay.
RUV_API linklist *patcherview_getgroupsforboxes(object *view, long count, atom *boxes);
typedef long (*jboxgroup_iterfn)(jboxgroup *g, object *box, object *view, void *data);
RUV_API void patcherview_iterategroupsforboxes(object *view, jboxgroup_iterfn fn, void *data, long count,
                                               atom *boxes);
RUV_API long patcherview_removalwoulddeletegroup(object *view, long count, atom *boxes, linklist **groups);
RUV_API long patcherview_freegroup_withboxes(object *view, long count, atom *boxes);
RUV_API long patcherview_removefromgroup_withboxes(object *view, long count, atom *boxes, long *outcount,
                                                   atom **outboxes);
RUV_API long patcherview_appendtogroup_withboxes(object *view, long count, atom *boxes, long *outcount,
                                                 atom **outboxes);
RUV_API long patcherview_appendtogroup(object *view);
RUV_API long patcherview_newgroup_fromnewobjects(object *view);
RUV_API void patcherview_appendgroupstodictionary(object *view, dictionary *d, long count, atom *boxes);
RUV_API void jboxgroup_appendtodictionary(jpatcher *p, dictionary *d);
RUV_API void jboxgroup_restorefromdictionary(jpatcher *p, dictionary *d);
RUV_API void jboxgroup_attach_patcherview(object *view);
RUV_API void jboxgroup_beginlognewgroups(void);
RUV_API void jboxgroup_endlognewgroups(void);
RUV_API long jboxgroup_loggedgroupscount(void);
RUV_API long jboxgroup_boxes_forloggedgroup(long index, long *count, atom **boxes);
RUV_API void jboxgroup_show(jboxgroup *g, object *view);
RUV_API void jboxgroup_updaterect(jboxgroup *g, object *view);
// The group's frame component in the view's canvas, or null.
RUV_API void *jboxgroup_componentforpatcherview(jboxgroup *g, object *view);
RUV_API long jboxgroup_intersects_selection(jboxgroup *g, object *view);
// The group's position in its patcher's list, from 1.
RUV_API long jboxgroup_getindex(jboxgroup *g);
// The patcher's groups in order (not a copy; null when it has none).
RUV_API linklist *jpatcher_getboxgroups(jpatcher *p);

RUV_END_C
