// The sample conversions of the system audio driver's I/O callback, between the
// device's 32-bit floats and the engine's 64-bit buffers.
#pragma once

namespace hostsound {

// Copies n device samples into an engine buffer.
void from_device(const float *in, double *out, int n);
// Writes n engine samples to the device, clipped to -1..1, and zeroes the engine's.
void to_device(double *in, float *out, int n);

}  // namespace hostsound
