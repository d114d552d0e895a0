// The JACK client library, opened when the driver first talks to a JACK server rather
// than when the driver loads: most start-ups find no server (the ALSA sequencer serves,
// or nothing does), and the library with the database library it links was most of
// what loading the driver cost. The functions the driver calls, each through an entry
// of its own; a function called from a new place must be added here: the link fails
// until it is.
#include "bundles/drivers/portmesh/service.h"
#include "kernel/system/lazy_library.h"

RUV_LAZY_LIBRARY(jack, PORTMESH_SONAME_JACK);
RUV_LAZY_FUNCTION(jack, jack_activate);
RUV_LAZY_FUNCTION(jack, jack_client_close);
RUV_LAZY_FUNCTION(jack, jack_client_open);
RUV_LAZY_FUNCTION(jack, jack_connect);
RUV_LAZY_FUNCTION(jack, jack_deactivate);
RUV_LAZY_FUNCTION(jack, jack_frames_since_cycle_start);
RUV_LAZY_FUNCTION(jack, jack_frames_to_time);
RUV_LAZY_FUNCTION(jack, jack_free);
RUV_LAZY_FUNCTION(jack, jack_get_ports);
RUV_LAZY_FUNCTION(jack, jack_get_sample_rate);
RUV_LAZY_FUNCTION(jack, jack_get_time);
RUV_LAZY_FUNCTION(jack, jack_last_frame_time);
RUV_LAZY_FUNCTION(jack, jack_midi_clear_buffer);
RUV_LAZY_FUNCTION(jack, jack_midi_event_get);
RUV_LAZY_FUNCTION(jack, jack_midi_event_write);
RUV_LAZY_FUNCTION(jack, jack_midi_get_event_count);
RUV_LAZY_FUNCTION(jack, jack_on_shutdown);
RUV_LAZY_FUNCTION(jack, jack_port_by_name);
RUV_LAZY_FUNCTION(jack, jack_port_disconnect);
RUV_LAZY_FUNCTION(jack, jack_port_flags);
RUV_LAZY_FUNCTION(jack, jack_port_get_buffer);
RUV_LAZY_FUNCTION(jack, jack_port_is_mine);
RUV_LAZY_FUNCTION(jack, jack_port_name);
RUV_LAZY_FUNCTION(jack, jack_port_register);
RUV_LAZY_FUNCTION(jack, jack_port_unregister);
RUV_LAZY_FUNCTION(jack, jack_port_uuid);
RUV_LAZY_FUNCTION(jack, jack_set_error_function);
RUV_LAZY_FUNCTION(jack, jack_set_info_function);
RUV_LAZY_FUNCTION(jack, jack_set_port_registration_callback);
RUV_LAZY_FUNCTION(jack, jack_set_process_callback);

namespace portmesh {

bool jack_library_opens()
{
    return ruv::lazy::open(ruv_lazy_library_jack) != nullptr;
}

}  // namespace portmesh
