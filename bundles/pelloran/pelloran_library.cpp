// The web server library, opened by the first server start rather than when the bundle
// loads: at start-up the servers start on a thread of their own, so the library is
// mapped and its symbols bound there, beside the rest of the start-up, instead of on the
// loading thread. The functions the backend calls, each through an entry of its own; a
// function called from a new place must be added here: the link fails until it is.
#include "bundles/pelloran/pelloran.h"
#include "kernel/system/lazy_library.h"

RUV_LAZY_LIBRARY(civetweb, RUV_SONAME_CIVETWEB);
RUV_LAZY_FUNCTION(civetweb, mg_get_request_info);
RUV_LAZY_FUNCTION(civetweb, mg_get_user_connection_data);
RUV_LAZY_FUNCTION(civetweb, mg_get_var);
RUV_LAZY_FUNCTION(civetweb, mg_init_library);
RUV_LAZY_FUNCTION(civetweb, mg_printf);
RUV_LAZY_FUNCTION(civetweb, mg_set_user_connection_data);
RUV_LAZY_FUNCTION(civetweb, mg_set_websocket_handler);
RUV_LAZY_FUNCTION(civetweb, mg_start);
RUV_LAZY_FUNCTION(civetweb, mg_stop);
RUV_LAZY_FUNCTION(civetweb, mg_write);

namespace pelloran {

bool server_library_opens()
{
    return ruv::lazy::open(ruv_lazy_library_civetweb) != nullptr;
}

}  // namespace pelloran
