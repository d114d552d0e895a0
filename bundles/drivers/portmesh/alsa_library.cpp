// The ALSA library, opened when the driver finds the sequencer's device rather than
// when the driver loads: where /dev/snd/seq does not open (most start-ups here) the
// library, whose loading binds some eight hundred symbols, is never mapped. The
// functions the driver calls, each through an entry of its own; a function called from
// a new place must be added here: the link fails until it is.
#include "bundles/drivers/portmesh/service.h"
#include "kernel/system/lazy_library.h"

RUV_LAZY_LIBRARY(asound, RUV_SONAME_ASOUND);
RUV_LAZY_FUNCTION(asound, snd_midi_event_decode);
RUV_LAZY_FUNCTION(asound, snd_midi_event_encode);
RUV_LAZY_FUNCTION(asound, snd_midi_event_free);
RUV_LAZY_FUNCTION(asound, snd_midi_event_new);
RUV_LAZY_FUNCTION(asound, snd_midi_event_no_status);
RUV_LAZY_FUNCTION(asound, snd_midi_event_reset_encode);
RUV_LAZY_FUNCTION(asound, snd_seq_alloc_queue);
RUV_LAZY_FUNCTION(asound, snd_seq_client_id);
RUV_LAZY_FUNCTION(asound, snd_seq_client_info_get_client);
RUV_LAZY_FUNCTION(asound, snd_seq_client_info_get_name);
RUV_LAZY_FUNCTION(asound, snd_seq_client_info_set_client);
RUV_LAZY_FUNCTION(asound, snd_seq_client_info_sizeof);
RUV_LAZY_FUNCTION(asound, snd_seq_close);
RUV_LAZY_FUNCTION(asound, snd_seq_connect_from);
RUV_LAZY_FUNCTION(asound, snd_seq_control_queue);
RUV_LAZY_FUNCTION(asound, snd_seq_create_simple_port);
RUV_LAZY_FUNCTION(asound, snd_seq_delete_simple_port);
RUV_LAZY_FUNCTION(asound, snd_seq_disconnect_from);
RUV_LAZY_FUNCTION(asound, snd_seq_drain_output);
RUV_LAZY_FUNCTION(asound, snd_seq_event_input);
RUV_LAZY_FUNCTION(asound, snd_seq_event_input_pending);
RUV_LAZY_FUNCTION(asound, snd_seq_event_output);
RUV_LAZY_FUNCTION(asound, snd_seq_open);
RUV_LAZY_FUNCTION(asound, snd_seq_poll_descriptors);
RUV_LAZY_FUNCTION(asound, snd_seq_poll_descriptors_count);
RUV_LAZY_FUNCTION(asound, snd_seq_port_info_get_capability);
RUV_LAZY_FUNCTION(asound, snd_seq_port_info_get_name);
RUV_LAZY_FUNCTION(asound, snd_seq_port_info_get_port);
RUV_LAZY_FUNCTION(asound, snd_seq_port_info_get_type);
RUV_LAZY_FUNCTION(asound, snd_seq_port_info_set_client);
RUV_LAZY_FUNCTION(asound, snd_seq_port_info_set_port);
RUV_LAZY_FUNCTION(asound, snd_seq_port_info_sizeof);
RUV_LAZY_FUNCTION(asound, snd_seq_query_next_client);
RUV_LAZY_FUNCTION(asound, snd_seq_query_next_port);
RUV_LAZY_FUNCTION(asound, snd_seq_set_client_name);

namespace portmesh {

bool alsa_library_opens()
{
    return ruv::lazy::open(ruv_lazy_library_asound) != nullptr;
}

}  // namespace portmesh
