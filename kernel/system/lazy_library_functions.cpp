// The outside libraries that libruv opens on first use rather than at start-up, and
// the functions it calls in each (the kernel's own code and the toolkit's). None of
// them is needed to start the program and run a plain document; together they were
// most of the program's start-up time. A function called from a new place must be
// added to its library's list here: the link fails until it is.
//
// The library names come from the build, which reads them from the libraries found at
// configure time. ICU's functions carry its version in their names (urename.h).
#include <unicode/urename.h>
#include <unicode/uvernum.h>

#include "kernel/system/lazy_library.h"

// Digests and base 64.
RUV_LAZY_LIBRARY(crypto, RUV_SONAME_CRYPTO);
// Header macros such as BIO_flush, BIO_pending and BIO_get_mem_ptr turn into calls of BIO_ctrl, so
// a search for the users of this entry must look for those macros as well as for its own name.
RUV_LAZY_FUNCTION(crypto, BIO_ctrl);
RUV_LAZY_FUNCTION(crypto, BIO_f_base64);
RUV_LAZY_FUNCTION(crypto, BIO_free);
// BIO_free releases one BIO, while BIO_free_all walks the whole chain that BIO_push builds. A base
// 64 filter pushed onto a memory BIO therefore goes with one call of the latter.
RUV_LAZY_FUNCTION(crypto, BIO_free_all);
RUV_LAZY_FUNCTION(crypto, BIO_new);
// The BIO made here reads the caller's memory in place, so that memory has to outlive it.
RUV_LAZY_FUNCTION(crypto, BIO_new_mem_buf);
RUV_LAZY_FUNCTION(crypto, BIO_push);
RUV_LAZY_FUNCTION(crypto, BIO_read);
RUV_LAZY_FUNCTION(crypto, BIO_s_mem);
RUV_LAZY_FUNCTION(crypto, BIO_set_flags);
RUV_LAZY_FUNCTION(crypto, BIO_write);
RUV_LAZY_FUNCTION(crypto, EVP_Digest);
// EVP_md5 and EVP_sha256 return pointers to method descriptions held inside the library, and
// EVP_Digest takes such a pointer. All three name the crypto record, so the pointer and the
// function that reads it come from the same opened library.
RUV_LAZY_FUNCTION(crypto, EVP_md5);
RUV_LAZY_FUNCTION(crypto, EVP_sha256);
// OpenSSL's older set-up calls, OpenSSL_add_all_digests among them, are header macros over this
// function, so it can be needed without being named by a caller.
RUV_LAZY_FUNCTION(crypto, OPENSSL_init_crypto);

// Unicode strings, normalisation, case folding and language names.
RUV_LAZY_LIBRARY(icuuc, RUV_SONAME_ICUUC);
// urename.h makes u_foldCase a macro for the name with ICU's version suffix. RUV_LAZY_FUNCTION
// passes its argument on to RUV_LAZY_STR and RUV_LAZY_CAT, which expand it before quoting or
// pasting, so the assembly label, the record and the name looked up all carry the suffix. The
// library id is pasted directly with ## and is not expanded.
RUV_LAZY_FUNCTION(icuuc, u_foldCase);
RUV_LAZY_FUNCTION(icuuc, u_strFromUTF8);
// The plain conversion reports malformed UTF-8 as an error; the WithSub form can put a replacement
// character there and go on. The two are not interchangeable.
RUV_LAZY_FUNCTION(icuuc, u_strFromUTF8WithSub);
RUV_LAZY_FUNCTION(icuuc, u_strToUTF8);
RUV_LAZY_FUNCTION(icuuc, u_strToUTF8WithSub);
RUV_LAZY_FUNCTION(icuuc, uloc_getDisplayLanguage);
// The normaliser returned is a shared instance that ICU owns, so callers must not close it.
RUV_LAZY_FUNCTION(icuuc, unorm2_getNFCInstance);
RUV_LAZY_FUNCTION(icuuc, unorm2_normalize);

// Calendars and date formats.
RUV_LAZY_LIBRARY(icui18n, RUV_SONAME_ICUI18N);
// The ucal_ and udat_ functions live in ICU's i18n library, not in the common one. Filed under
// icuuc they would still link, and the mistake would show only when the first call fails to find
// the name.
RUV_LAZY_FUNCTION(icui18n, ucal_clear);
RUV_LAZY_FUNCTION(icui18n, ucal_close);
RUV_LAZY_FUNCTION(icui18n, ucal_getAttribute);
RUV_LAZY_FUNCTION(icui18n, ucal_getMillis);
RUV_LAZY_FUNCTION(icui18n, ucal_open);
// This sets the year down to the second, with months counted from 0 (January is 0), and leaves the
// milliseconds as they were. Without a ucal_clear first, an old fraction of a second stays in what
// ucal_getMillis returns.
RUV_LAZY_FUNCTION(icui18n, ucal_setDateTime);
RUV_LAZY_FUNCTION(icui18n, udat_close);
RUV_LAZY_FUNCTION(icui18n, udat_format);
RUV_LAZY_FUNCTION(icui18n, udat_open);

// PNG images (the toolkit's image formats).
RUV_LAZY_LIBRARY(png, RUV_SONAME_PNG);
RUV_LAZY_FUNCTION(png, png_create_info_struct);
// The caller passes the version string of the header it was compiled with, and libpng returns null
// when the opened library does not fit it. A mismatch between headers and library thus shows here,
// not when the library is opened.
RUV_LAZY_FUNCTION(png, png_create_read_struct);
RUV_LAZY_FUNCTION(png, png_create_write_struct);
RUV_LAZY_FUNCTION(png, png_destroy_read_struct);
RUV_LAZY_FUNCTION(png, png_destroy_write_struct);
// png_error does not return to its caller: it ends in the error handler, which leaves by a long
// jump or a throw. The entry jumps instead of calling, so it adds no stack frame for that exit to
// cross.
RUV_LAZY_FUNCTION(png, png_error);
RUV_LAZY_FUNCTION(png, png_get_IHDR);
RUV_LAZY_FUNCTION(png, png_get_error_ptr);
// This hands back the pointer given to png_set_read_fn or png_set_write_fn. The callbacks
// themselves run from the library into libruv, so they need no entry here.
RUV_LAZY_FUNCTION(png, png_get_io_ptr);
RUV_LAZY_FUNCTION(png, png_get_tRNS);
RUV_LAZY_FUNCTION(png, png_get_valid);
RUV_LAZY_FUNCTION(png, png_read_end);
RUV_LAZY_FUNCTION(png, png_read_image);
RUV_LAZY_FUNCTION(png, png_read_info);
RUV_LAZY_FUNCTION(png, png_set_IHDR);
// The conversion requests (png_set_expand, png_set_strip_16 and the like) belong between
// png_read_info, which learns the format, and the reading of rows, which applies them.
RUV_LAZY_FUNCTION(png, png_set_add_alpha);
RUV_LAZY_FUNCTION(png, png_set_error_fn);
RUV_LAZY_FUNCTION(png, png_set_expand);
RUV_LAZY_FUNCTION(png, png_set_gray_to_rgb);
RUV_LAZY_FUNCTION(png, png_set_packing);
RUV_LAZY_FUNCTION(png, png_set_read_fn);
RUV_LAZY_FUNCTION(png, png_set_sBIT);
RUV_LAZY_FUNCTION(png, png_set_shift);
RUV_LAZY_FUNCTION(png, png_set_strip_16);
RUV_LAZY_FUNCTION(png, png_set_write_fn);
RUV_LAZY_FUNCTION(png, png_write_end);
RUV_LAZY_FUNCTION(png, png_write_info);
RUV_LAZY_FUNCTION(png, png_write_rows);

// JPEG images (the toolkit's image formats).
RUV_LAZY_LIBRARY(jpeg, RUV_SONAME_JPEG);
// jpeg_create_compress and jpeg_create_decompress are header macros over these two mixed-case
// functions. They add the header's library version and the structure's size, which the library
// checks before it touches the structure.
RUV_LAZY_FUNCTION(jpeg, jpeg_CreateCompress);
RUV_LAZY_FUNCTION(jpeg, jpeg_CreateDecompress);
RUV_LAZY_FUNCTION(jpeg, jpeg_calc_output_dimensions);
RUV_LAZY_FUNCTION(jpeg, jpeg_destroy_compress);
RUV_LAZY_FUNCTION(jpeg, jpeg_destroy_decompress);
RUV_LAZY_FUNCTION(jpeg, jpeg_finish_compress);
RUV_LAZY_FUNCTION(jpeg, jpeg_finish_decompress);
RUV_LAZY_FUNCTION(jpeg, jpeg_read_header);
RUV_LAZY_FUNCTION(jpeg, jpeg_read_scanlines);
// This function is usually stored as a pointer in a source manager instead of being called
// directly. The pointer is then the address of the entry, so when the library calls through it,
// control passes through libruv's entry and back into the library.
RUV_LAZY_FUNCTION(jpeg, jpeg_resync_to_restart);
RUV_LAZY_FUNCTION(jpeg, jpeg_set_defaults);
RUV_LAZY_FUNCTION(jpeg, jpeg_set_quality);
RUV_LAZY_FUNCTION(jpeg, jpeg_start_compress);
RUV_LAZY_FUNCTION(jpeg, jpeg_start_decompress);
RUV_LAZY_FUNCTION(jpeg, jpeg_write_scanlines);

// Glyph outlines (the toolkit's fonts).
RUV_LAZY_LIBRARY(freetype, RUV_SONAME_FREETYPE);
// Faces have to be released before FT_Done_FreeType, which destroys the faces still open; calling
// FT_Done_Face after it would use freed memory.
RUV_LAZY_FUNCTION(freetype, FT_Done_Face);
RUV_LAZY_FUNCTION(freetype, FT_Done_FreeType);
RUV_LAZY_FUNCTION(freetype, FT_Get_Char_Index);
// The end of a walk with FT_Get_First_Char and FT_Get_Next_Char is told by a glyph index of 0, not
// by the character code returned.
RUV_LAZY_FUNCTION(freetype, FT_Get_First_Char);
RUV_LAZY_FUNCTION(freetype, FT_Get_Kerning);
RUV_LAZY_FUNCTION(freetype, FT_Get_Next_Char);
RUV_LAZY_FUNCTION(freetype, FT_Init_FreeType);
RUV_LAZY_FUNCTION(freetype, FT_Load_Glyph);
RUV_LAZY_FUNCTION(freetype, FT_Load_Sfnt_Table);
RUV_LAZY_FUNCTION(freetype, FT_New_Face);
// FreeType does not copy the font data given here, so the buffer must stay alive until
// FT_Done_Face.
RUV_LAZY_FUNCTION(freetype, FT_New_Memory_Face);
RUV_LAZY_FUNCTION(freetype, FT_Select_Charmap);
RUV_LAZY_FUNCTION(freetype, FT_Set_Charmap);

// Font families and font files.
RUV_LAZY_LIBRARY(fontconfig, RUV_SONAME_FONTCONFIG);
RUV_LAZY_FUNCTION(fontconfig, FcConfigAppFontAddFile);
// Both substitution steps, FcConfigSubstitute and then FcDefaultSubstitute, have to be applied to
// a pattern before FcFontMatch or FcFontSort; otherwise the match ignores configured aliases and
// defaults.
RUV_LAZY_FUNCTION(fontconfig, FcConfigSubstitute);
RUV_LAZY_FUNCTION(fontconfig, FcDefaultSubstitute);
RUV_LAZY_FUNCTION(fontconfig, FcFontList);
RUV_LAZY_FUNCTION(fontconfig, FcFontMatch);
RUV_LAZY_FUNCTION(fontconfig, FcFontSetDestroy);
RUV_LAZY_FUNCTION(fontconfig, FcFontSort);
RUV_LAZY_FUNCTION(fontconfig, FcInit);
// FcObjectSetBuild takes a variable number of arguments ended by a null. The entry can forward it
// because it changes only r11 and the flags, leaving the argument registers, the vector count in
// al and the stack alone.
RUV_LAZY_FUNCTION(fontconfig, FcObjectSetBuild);
RUV_LAZY_FUNCTION(fontconfig, FcObjectSetDestroy);
RUV_LAZY_FUNCTION(fontconfig, FcPatternAddString);
RUV_LAZY_FUNCTION(fontconfig, FcPatternCreate);
RUV_LAZY_FUNCTION(fontconfig, FcPatternDestroy);
RUV_LAZY_FUNCTION(fontconfig, FcPatternGetInteger);
// The string still belongs to the pattern, so it must be copied before FcPatternDestroy if it is
// needed later.
RUV_LAZY_FUNCTION(fontconfig, FcPatternGetString);

// XML documents.
RUV_LAZY_LIBRARY(expat, RUV_SONAME_EXPAT);
RUV_LAZY_FUNCTION(expat, XML_ErrorString);
RUV_LAZY_FUNCTION(expat, XML_GetCurrentByteIndex);
RUV_LAZY_FUNCTION(expat, XML_GetCurrentLineNumber);
RUV_LAZY_FUNCTION(expat, XML_GetErrorCode);
RUV_LAZY_FUNCTION(expat, XML_Parse);
RUV_LAZY_FUNCTION(expat, XML_ParserCreate);
RUV_LAZY_FUNCTION(expat, XML_ParserFree);
// A reset clears the element, text, comment and other handlers together with the user data, so
// they have to be set again before the parser is reused.
RUV_LAZY_FUNCTION(expat, XML_ParserReset);
RUV_LAZY_FUNCTION(expat, XML_SetCdataSectionHandler);
RUV_LAZY_FUNCTION(expat, XML_SetCharacterDataHandler);
RUV_LAZY_FUNCTION(expat, XML_SetCommentHandler);
RUV_LAZY_FUNCTION(expat, XML_SetElementHandler);
// The salt is accepted only before parsing starts; afterwards the call has no effect and returns
// 0.
RUV_LAZY_FUNCTION(expat, XML_SetHashSalt);
RUV_LAZY_FUNCTION(expat, XML_SetProcessingInstructionHandler);
RUV_LAZY_FUNCTION(expat, XML_SetUserData);
RUV_LAZY_FUNCTION(expat, XML_SetXmlDeclHandler);

// Regular expressions (8-bit code units).
RUV_LAZY_LIBRARY(pcre2, RUV_SONAME_PCRE2);
// Code that includes pcre2.h with a code unit width of 8 writes pcre2_code_free and gets the _8
// name from a macro. That header is not included here, so each name is spelled with its suffix;
// without it the entry would not match what callers link against.
RUV_LAZY_FUNCTION(pcre2, pcre2_code_free_8);
RUV_LAZY_FUNCTION(pcre2, pcre2_compile_8);
RUV_LAZY_FUNCTION(pcre2, pcre2_compile_context_create_8);
RUV_LAZY_FUNCTION(pcre2, pcre2_compile_context_free_8);
RUV_LAZY_FUNCTION(pcre2, pcre2_get_error_message_8);
RUV_LAZY_FUNCTION(pcre2, pcre2_get_ovector_pointer_8);
RUV_LAZY_FUNCTION(pcre2, pcre2_jit_compile_8);
RUV_LAZY_FUNCTION(pcre2, pcre2_maketables_8);
RUV_LAZY_FUNCTION(pcre2, pcre2_maketables_free_8);
RUV_LAZY_FUNCTION(pcre2, pcre2_match_8);
RUV_LAZY_FUNCTION(pcre2, pcre2_match_data_create_8);
RUV_LAZY_FUNCTION(pcre2, pcre2_match_data_free_8);
RUV_LAZY_FUNCTION(pcre2, pcre2_pattern_info_8);
RUV_LAZY_FUNCTION(pcre2, pcre2_set_character_tables_8);

// ALSA: the toolkit's audio devices and MIDI ports. Its sequencer driver bundle links the
// library itself, so a plain start-up opens it, if at all, on the bundles' loading thread.
RUV_LAZY_LIBRARY(asound, RUV_SONAME_ASOUND);
// Card numbers are walked from -1, and -1 comes back after the last card. snd_ctl_pcm_next_device
// follows the same rule for the devices of a card.
RUV_LAZY_FUNCTION(asound, snd_card_next);
RUV_LAZY_FUNCTION(asound, snd_config_update_free_global);
RUV_LAZY_FUNCTION(asound, snd_ctl_card_info);
RUV_LAZY_FUNCTION(asound, snd_ctl_card_info_get_id);
RUV_LAZY_FUNCTION(asound, snd_ctl_card_info_get_name);
// ALSA keeps its structures' layouts private. The snd_..._alloca macros ask the matching _sizeof
// function for the size at run time, so the _sizeof entries are reached mainly through those
// macros.
RUV_LAZY_FUNCTION(asound, snd_ctl_card_info_sizeof);
RUV_LAZY_FUNCTION(asound, snd_ctl_close);
RUV_LAZY_FUNCTION(asound, snd_ctl_open);
RUV_LAZY_FUNCTION(asound, snd_ctl_pcm_info);
RUV_LAZY_FUNCTION(asound, snd_ctl_pcm_next_device);
RUV_LAZY_FUNCTION(asound, snd_device_name_free_hint);
// Each string returned is allocated for the caller, who releases it with free;
// snd_device_name_free_hint releases only the hint list.
RUV_LAZY_FUNCTION(asound, snd_device_name_get_hint);
RUV_LAZY_FUNCTION(asound, snd_device_name_hint);
// Setting a handler is a call like the others and opens the library, so doing it at start-up would
// undo the delay.
RUV_LAZY_FUNCTION(asound, snd_lib_error_set_handler);
RUV_LAZY_FUNCTION(asound, snd_midi_event_decode);
RUV_LAZY_FUNCTION(asound, snd_midi_event_encode);
RUV_LAZY_FUNCTION(asound, snd_midi_event_free);
RUV_LAZY_FUNCTION(asound, snd_midi_event_new);
RUV_LAZY_FUNCTION(asound, snd_midi_event_reset_decode);
RUV_LAZY_FUNCTION(asound, snd_midi_event_reset_encode);
RUV_LAZY_FUNCTION(asound, snd_pcm_avail_update);
RUV_LAZY_FUNCTION(asound, snd_pcm_close);
RUV_LAZY_FUNCTION(asound, snd_pcm_hw_params);
// This fills the parameters with everything the device can do, and each set_ call narrows that
// range, so earlier choices limit later ones. Nothing reaches the device until snd_pcm_hw_params.
RUV_LAZY_FUNCTION(asound, snd_pcm_hw_params_any);
RUV_LAZY_FUNCTION(asound, snd_pcm_hw_params_get_channels_max);
RUV_LAZY_FUNCTION(asound, snd_pcm_hw_params_get_channels_min);
RUV_LAZY_FUNCTION(asound, snd_pcm_hw_params_get_period_size);
RUV_LAZY_FUNCTION(asound, snd_pcm_hw_params_get_periods);
RUV_LAZY_FUNCTION(asound, snd_pcm_hw_params_set_access);
RUV_LAZY_FUNCTION(asound, snd_pcm_hw_params_set_channels);
RUV_LAZY_FUNCTION(asound, snd_pcm_hw_params_set_format);
// The _near functions take a pointer and write back the value really chosen, which may differ from
// the one asked for.
RUV_LAZY_FUNCTION(asound, snd_pcm_hw_params_set_period_size_near);
RUV_LAZY_FUNCTION(asound, snd_pcm_hw_params_set_periods_near);
RUV_LAZY_FUNCTION(asound, snd_pcm_hw_params_set_rate_near);
RUV_LAZY_FUNCTION(asound, snd_pcm_hw_params_sizeof);
RUV_LAZY_FUNCTION(asound, snd_pcm_hw_params_test_rate);
RUV_LAZY_FUNCTION(asound, snd_pcm_info_get_name);
RUV_LAZY_FUNCTION(asound, snd_pcm_info_get_subdevice_name);
RUV_LAZY_FUNCTION(asound, snd_pcm_info_get_subdevices_count);
RUV_LAZY_FUNCTION(asound, snd_pcm_info_set_device);
RUV_LAZY_FUNCTION(asound, snd_pcm_info_set_stream);
RUV_LAZY_FUNCTION(asound, snd_pcm_info_set_subdevice);
RUV_LAZY_FUNCTION(asound, snd_pcm_info_sizeof);
RUV_LAZY_FUNCTION(asound, snd_pcm_link);
RUV_LAZY_FUNCTION(asound, snd_pcm_open);
RUV_LAZY_FUNCTION(asound, snd_pcm_prepare);
RUV_LAZY_FUNCTION(asound, snd_pcm_readi);
RUV_LAZY_FUNCTION(asound, snd_pcm_readn);
// Only an interrupted call, an overrun or underrun, and a suspended stream are handled here; other
// error codes come back unchanged.
RUV_LAZY_FUNCTION(asound, snd_pcm_recover);
RUV_LAZY_FUNCTION(asound, snd_pcm_sw_params);
RUV_LAZY_FUNCTION(asound, snd_pcm_sw_params_current);
// The boundary is the value at which ALSA's frame counters wrap. Used as the stop threshold, it
// keeps a stream running through underruns.
RUV_LAZY_FUNCTION(asound, snd_pcm_sw_params_get_boundary);
RUV_LAZY_FUNCTION(asound, snd_pcm_sw_params_set_silence_size);
RUV_LAZY_FUNCTION(asound, snd_pcm_sw_params_set_silence_threshold);
RUV_LAZY_FUNCTION(asound, snd_pcm_sw_params_set_start_threshold);
RUV_LAZY_FUNCTION(asound, snd_pcm_sw_params_set_stop_threshold);
RUV_LAZY_FUNCTION(asound, snd_pcm_sw_params_sizeof);
RUV_LAZY_FUNCTION(asound, snd_pcm_wait);
// The i form takes one interleaved buffer and the n form one buffer per channel. The choice must
// agree with snd_pcm_hw_params_set_access.
RUV_LAZY_FUNCTION(asound, snd_pcm_writei);
RUV_LAZY_FUNCTION(asound, snd_pcm_writen);
RUV_LAZY_FUNCTION(asound, snd_seq_client_id);
RUV_LAZY_FUNCTION(asound, snd_seq_client_info_get_client);
RUV_LAZY_FUNCTION(asound, snd_seq_client_info_get_num_ports);
RUV_LAZY_FUNCTION(asound, snd_seq_client_info_sizeof);
RUV_LAZY_FUNCTION(asound, snd_seq_close);
RUV_LAZY_FUNCTION(asound, snd_seq_connect_from);
RUV_LAZY_FUNCTION(asound, snd_seq_connect_to);
RUV_LAZY_FUNCTION(asound, snd_seq_create_simple_port);
RUV_LAZY_FUNCTION(asound, snd_seq_delete_simple_port);
RUV_LAZY_FUNCTION(asound, snd_seq_event_input);
RUV_LAZY_FUNCTION(asound, snd_seq_event_input_pending);
// Direct output bypasses the sequencer's output buffer, so no drain call has to follow it.
RUV_LAZY_FUNCTION(asound, snd_seq_event_output_direct);
RUV_LAZY_FUNCTION(asound, snd_seq_free_event);
RUV_LAZY_FUNCTION(asound, snd_seq_nonblock);
RUV_LAZY_FUNCTION(asound, snd_seq_open);
RUV_LAZY_FUNCTION(asound, snd_seq_poll_descriptors);
RUV_LAZY_FUNCTION(asound, snd_seq_poll_descriptors_count);
RUV_LAZY_FUNCTION(asound, snd_seq_port_info_get_capability);
RUV_LAZY_FUNCTION(asound, snd_seq_port_info_get_name);
RUV_LAZY_FUNCTION(asound, snd_seq_port_info_get_port);
RUV_LAZY_FUNCTION(asound, snd_seq_port_info_set_client);
RUV_LAZY_FUNCTION(asound, snd_seq_port_info_set_port);
RUV_LAZY_FUNCTION(asound, snd_seq_port_info_sizeof);
RUV_LAZY_FUNCTION(asound, snd_seq_query_next_client);
// Before ports are walked, the client must be set in the port record and the port number set to
// -1.
RUV_LAZY_FUNCTION(asound, snd_seq_query_next_port);
RUV_LAZY_FUNCTION(asound, snd_seq_set_client_name);
RUV_LAZY_FUNCTION(asound, snd_seq_system_info);
RUV_LAZY_FUNCTION(asound, snd_seq_system_info_get_cur_clients);
RUV_LAZY_FUNCTION(asound, snd_seq_system_info_sizeof);
RUV_LAZY_FUNCTION(asound, snd_strerror);

// The audio file codecs (the toolkit's FLAC and Ogg Vorbis formats): reading and
// writing sound files, never a plain start-up.
RUV_LAZY_LIBRARY(flac, RUV_SONAME_FLAC);
RUV_LAZY_FUNCTION(flac, FLAC__stream_decoder_delete);
RUV_LAZY_FUNCTION(flac, FLAC__stream_decoder_init_stream);
RUV_LAZY_FUNCTION(flac, FLAC__stream_decoder_new);
RUV_LAZY_FUNCTION(flac, FLAC__stream_decoder_process_single);
RUV_LAZY_FUNCTION(flac, FLAC__stream_decoder_process_until_end_of_metadata);
RUV_LAZY_FUNCTION(flac, FLAC__stream_decoder_process_until_end_of_stream);
RUV_LAZY_FUNCTION(flac, FLAC__stream_decoder_reset);
RUV_LAZY_FUNCTION(flac, FLAC__stream_decoder_seek_absolute);
RUV_LAZY_FUNCTION(flac, FLAC__stream_encoder_delete);
// Finishing writes out the samples still held and completes the stream's header, so it belongs
// before the delete and before the output is closed.
RUV_LAZY_FUNCTION(flac, FLAC__stream_encoder_finish);
RUV_LAZY_FUNCTION(flac, FLAC__stream_encoder_init_stream);
RUV_LAZY_FUNCTION(flac, FLAC__stream_encoder_new);
RUV_LAZY_FUNCTION(flac, FLAC__stream_encoder_process);
// The encoder's settings are accepted only before it is initialised; later calls return false and
// change nothing.
RUV_LAZY_FUNCTION(flac, FLAC__stream_encoder_set_bits_per_sample);
RUV_LAZY_FUNCTION(flac, FLAC__stream_encoder_set_blocksize);
RUV_LAZY_FUNCTION(flac, FLAC__stream_encoder_set_channels);
RUV_LAZY_FUNCTION(flac, FLAC__stream_encoder_set_compression_level);
RUV_LAZY_FUNCTION(flac, FLAC__stream_encoder_set_do_escape_coding);
RUV_LAZY_FUNCTION(flac, FLAC__stream_encoder_set_do_mid_side_stereo);
RUV_LAZY_FUNCTION(flac, FLAC__stream_encoder_set_loose_mid_side_stereo);
RUV_LAZY_FUNCTION(flac, FLAC__stream_encoder_set_sample_rate);
RUV_LAZY_LIBRARY(ogg, RUV_SONAME_OGG);
RUV_LAZY_FUNCTION(ogg, ogg_page_eos);
RUV_LAZY_FUNCTION(ogg, ogg_stream_clear);
// A flush ends the page even if it is not full, as is needed for the audio to start on a fresh
// page after the headers; ogg_stream_pageout waits until enough data has gathered.
RUV_LAZY_FUNCTION(ogg, ogg_stream_flush);
RUV_LAZY_FUNCTION(ogg, ogg_stream_init);
RUV_LAZY_FUNCTION(ogg, ogg_stream_packetin);
RUV_LAZY_FUNCTION(ogg, ogg_stream_pageout);
RUV_LAZY_LIBRARY(vorbis, RUV_SONAME_VORBIS);
RUV_LAZY_FUNCTION(vorbis, vorbis_analysis);
RUV_LAZY_FUNCTION(vorbis, vorbis_analysis_blockout);
RUV_LAZY_FUNCTION(vorbis, vorbis_analysis_buffer);
RUV_LAZY_FUNCTION(vorbis, vorbis_analysis_headerout);
RUV_LAZY_FUNCTION(vorbis, vorbis_analysis_init);
// A count of 0 marks the end of the input. Without that call the last blocks are not released and
// the stream gets no end mark.
RUV_LAZY_FUNCTION(vorbis, vorbis_analysis_wrote);
RUV_LAZY_FUNCTION(vorbis, vorbis_bitrate_addblock);
RUV_LAZY_FUNCTION(vorbis, vorbis_bitrate_flushpacket);
RUV_LAZY_FUNCTION(vorbis, vorbis_block_clear);
RUV_LAZY_FUNCTION(vorbis, vorbis_block_init);
RUV_LAZY_FUNCTION(vorbis, vorbis_comment_add_tag);
RUV_LAZY_FUNCTION(vorbis, vorbis_comment_clear);
RUV_LAZY_FUNCTION(vorbis, vorbis_comment_init);
RUV_LAZY_FUNCTION(vorbis, vorbis_comment_query);
RUV_LAZY_FUNCTION(vorbis, vorbis_dsp_clear);
// The info structure is cleared last, since the block and the coder state set up from it still
// refer to it.
RUV_LAZY_FUNCTION(vorbis, vorbis_info_clear);
RUV_LAZY_FUNCTION(vorbis, vorbis_info_init);
RUV_LAZY_LIBRARY(vorbisenc, RUV_SONAME_VORBISENC);
// The encoder's set-up is in a library of its own, though it works on a vorbis_info prepared
// through the vorbis record. Both have to be present to encode.
RUV_LAZY_FUNCTION(vorbisenc, vorbis_encode_init_vbr);
RUV_LAZY_LIBRARY(vorbisfile, RUV_SONAME_VORBISFILE);
RUV_LAZY_FUNCTION(vorbisfile, ov_clear);
RUV_LAZY_FUNCTION(vorbisfile, ov_comment);
RUV_LAZY_FUNCTION(vorbisfile, ov_info);
// The callbacks are a structure of four pointers passed by value, which on x86-64 travels on the
// stack. It arrives intact because the entry does not move the stack pointer.
RUV_LAZY_FUNCTION(vorbisfile, ov_open_callbacks);
RUV_LAZY_FUNCTION(vorbisfile, ov_pcm_seek);
RUV_LAZY_FUNCTION(vorbisfile, ov_pcm_tell);
RUV_LAZY_FUNCTION(vorbisfile, ov_pcm_total);
RUV_LAZY_FUNCTION(vorbisfile, ov_read_float);

// YAML files (the "yaml" class).
RUV_LAZY_LIBRARY(yaml, RUV_SONAME_YAML);
RUV_LAZY_FUNCTION(yaml, yaml_document_delete);
RUV_LAZY_FUNCTION(yaml, yaml_document_end_event_initialize);
// Nodes are numbered from 1, and an index outside the document gives null.
RUV_LAZY_FUNCTION(yaml, yaml_document_get_node);
RUV_LAZY_FUNCTION(yaml, yaml_document_get_root_node);
RUV_LAZY_FUNCTION(yaml, yaml_document_start_event_initialize);
RUV_LAZY_FUNCTION(yaml, yaml_emitter_delete);
// The emitter takes over the event and destroys it even when emitting fails, so the caller must
// not delete it again.
RUV_LAZY_FUNCTION(yaml, yaml_emitter_emit);
RUV_LAZY_FUNCTION(yaml, yaml_emitter_flush);
RUV_LAZY_FUNCTION(yaml, yaml_emitter_initialize);
RUV_LAZY_FUNCTION(yaml, yaml_emitter_set_output);
RUV_LAZY_FUNCTION(yaml, yaml_emitter_set_unicode);
RUV_LAZY_FUNCTION(yaml, yaml_emitter_set_width);
RUV_LAZY_FUNCTION(yaml, yaml_mapping_end_event_initialize);
RUV_LAZY_FUNCTION(yaml, yaml_mapping_start_event_initialize);
RUV_LAZY_FUNCTION(yaml, yaml_parser_delete);
RUV_LAZY_FUNCTION(yaml, yaml_parser_initialize);
RUV_LAZY_FUNCTION(yaml, yaml_parser_load);
// The parser keeps a pointer to the text and not a copy, so the text must last until parsing is
// done.
RUV_LAZY_FUNCTION(yaml, yaml_parser_set_input_string);
RUV_LAZY_FUNCTION(yaml, yaml_scalar_event_initialize);
RUV_LAZY_FUNCTION(yaml, yaml_sequence_end_event_initialize);
RUV_LAZY_FUNCTION(yaml, yaml_sequence_start_event_initialize);
RUV_LAZY_FUNCTION(yaml, yaml_stream_end_event_initialize);
RUV_LAZY_FUNCTION(yaml, yaml_stream_start_event_initialize);

// The file index's database engine (the "sqlite" class).
RUV_LAZY_LIBRARY(sqlite, RUV_SONAME_SQLITE);
RUV_LAZY_FUNCTION(sqlite, sqlite3_busy_timeout);
RUV_LAZY_FUNCTION(sqlite, sqlite3_close);
// sqlite3_close refuses while prepared statements remain, whereas sqlite3_close_v2 puts off the
// real closing until the last one is finalised.
RUV_LAZY_FUNCTION(sqlite, sqlite3_close_v2);
RUV_LAZY_FUNCTION(sqlite, sqlite3_column_bytes);
RUV_LAZY_FUNCTION(sqlite, sqlite3_column_count);
RUV_LAZY_FUNCTION(sqlite, sqlite3_column_name);
// The text is valid only until the next step or finalise, or a conversion of the same column. Its
// length should be asked for after the text, so that both describe the same encoding.
RUV_LAZY_FUNCTION(sqlite, sqlite3_column_text);
RUV_LAZY_FUNCTION(sqlite, sqlite3_errmsg);
RUV_LAZY_FUNCTION(sqlite, sqlite3_finalize);
RUV_LAZY_FUNCTION(sqlite, sqlite3_last_insert_rowid);
RUV_LAZY_FUNCTION(sqlite, sqlite3_open_v2);
RUV_LAZY_FUNCTION(sqlite, sqlite3_prepare_v2);
// The authorizer is consulted while a statement is being prepared, so it must be in place before
// sqlite3_prepare_v2.
RUV_LAZY_FUNCTION(sqlite, sqlite3_set_authorizer);
RUV_LAZY_FUNCTION(sqlite, sqlite3_step);

// Compressed streams: compressed JSON text (patchers copied as text) and the toolkit's
// compressed data.
RUV_LAZY_LIBRARY(z, RUV_SONAME_Z);
// Short, common names like this one show why entries are hidden: they bind calls inside libruv and
// are not exported, so a bundle that links zlib itself still gets zlib's function.
RUV_LAZY_FUNCTION(z, crc32);
RUV_LAZY_FUNCTION(z, deflate);
RUV_LAZY_FUNCTION(z, deflateBound);
RUV_LAZY_FUNCTION(z, deflateEnd);
// deflateInit2 and its relatives are macros over the names with a trailing underscore. They add
// the header's version and the size of z_stream, and zlib answers with a version error if either
// does not fit.
RUV_LAZY_FUNCTION(z, deflateInit2_);
RUV_LAZY_FUNCTION(z, deflateInit_);
RUV_LAZY_FUNCTION(z, deflateParams);
RUV_LAZY_FUNCTION(z, inflate);
RUV_LAZY_FUNCTION(z, inflateEnd);
RUV_LAZY_FUNCTION(z, inflateInit2_);
RUV_LAZY_FUNCTION(z, inflateInit_);
