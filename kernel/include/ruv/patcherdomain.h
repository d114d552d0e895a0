// Patcher domains: families of objects living in a class namespace of their own that
// keep, beside the patch cords, a dependency graph of their connections (one per
// patcher and domain), so that a cord that would close a cycle is refused. Domain
// objects answer "patcherdomain_getdomain" (1, outlet), "patcherdomain_getmultinode"
// (domain, 1 outlet side or 0 inlet side, index) and "patcherdomain_getmultigraph"
// (domain); they install the accept and update functions below as their classes'
// "connectionaccept" and "patchlineupdate".
#pragma once

#include "ruv/core.h"
#include "ruv/jpatcher_classfactory.h"
#include "ruv/sysparallel.h"

RUV_BEGIN_C

// A factory for the namespace with this creator (unless one is registered), and the
// box namespace's "newobj" and "comment" copied into it (unless it has a "newobj").
RUV_API ruv_err patcherdomain_namespace_init(symbol *name_space, jpatcher_classfactory_creator creator);
// Registers the class as a plain class of the namespace that still counts as a box class.
RUV_API ruv_err patcherdomain_class_register(symbol *name_space, ruvclass *c);

// The object's node, in the graph of its patcher and the domain (made on first use);
// null for negative counts.
RUV_API t_multinode *patcherdomain_node_new(object *x, symbol *domain, long inlets, long outlets,
                                            t_multigraph **graph);
// Removes the node and frees it; the graph goes with its last node. 0.
RUV_API long patcherdomain_node_free(object *x, symbol *domain, t_multinode *node);
RUV_API t_multigraph *patcherdomain_graph(object *x, symbol *domain);

// 1 when the cord may be made: both ends have nodes and it closes no cycle.
RUV_API long patcherdomain_simple_connectionaccept(object *src, object *dst, long outlet, long inlet);
// Mirrors a cord in the graph: kind 0 removed, 1 made, 2 order changed. A cycle
// posts "infinite loop connecting outlet %ld to (%s) inlet %ld" and fails.
RUV_API long patcherdomain_simple_patchlineupdate(object *x, object *cord, long kind, object *src,
                                                  long outlet, object *dst, long inlet);
// Order of an outlet's edges: right to left by the cords' ends, then bottom to top.
RUV_API long patcherdomain_patchline_cmpfn(void *a, void *b);

// Inlet proxies for inlets count - 1 down to 1 (array[i - 1] is inlet i), ended by
// null; no array below 2 inlets. -1 for a negative count.
RUV_API long patcherdomain_makeinlets(object *x, long count, void ***inlets, long *numslot);
// Outlets of the type, array[i] outlet i, ended by null; no array below 1. -1 for a
// negative count.
RUV_API long patcherdomain_makeoutlets(object *x, long count, void ***outlets, const char *type);
RUV_API long patcherdomain_inlets_resize(object *x, long count, void ***inlets, long oldcount);
RUV_API long patcherdomain_outlets_resize(object *x, long count, void ***outlets, long oldcount,
                                          symbol *type);
RUV_API long patcherdomain_freeinlets(object *x, void **inlets);
RUV_API long patcherdomain_freeoutlets(object *x, void **outlets);

RUV_END_C
