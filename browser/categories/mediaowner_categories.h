// Set-ups of the media category owner classes, called by the browser's category table.
#pragma once

void image_categoryowner_initclass();
void video_categoryowner_initclass();
void plugin_categoryowner_initclass();
void audio_categoryowner_initclass();
