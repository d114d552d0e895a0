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
RUV_LAZY_FUNCTION(crypto, BIO_ctrl);
RUV_LAZY_FUNCTION(crypto, BIO_f_base64);
RUV_LAZY_FUNCTION(crypto, BIO_free);
RUV_LAZY_FUNCTION(crypto, BIO_free_all);
RUV_LAZY_FUNCTION(crypto, BIO_new);
RUV_LAZY_FUNCTION(crypto, BIO_new_mem_buf);
RUV_LAZY_FUNCTION(crypto, BIO_push);
RUV_LAZY_FUNCTION(crypto, BIO_read);
RUV_LAZY_FUNCTION(crypto, BIO_s_mem);
RUV_LAZY_FUNCTION(crypto, BIO_set_flags);
RUV_LAZY_FUNCTION(crypto, BIO_write);
RUV_LAZY_FUNCTION(crypto, EVP_Digest);
RUV_LAZY_FUNCTION(crypto, EVP_md5);
RUV_LAZY_FUNCTION(crypto, OPENSSL_init_crypto);

// Unicode strings, normalisation, case folding and language names.
RUV_LAZY_LIBRARY(icuuc, RUV_SONAME_ICUUC);
RUV_LAZY_FUNCTION(icuuc, u_foldCase);
RUV_LAZY_FUNCTION(icuuc, u_strFromUTF8);
RUV_LAZY_FUNCTION(icuuc, u_strFromUTF8WithSub);
RUV_LAZY_FUNCTION(icuuc, u_strToUTF8);
RUV_LAZY_FUNCTION(icuuc, u_strToUTF8WithSub);
RUV_LAZY_FUNCTION(icuuc, uloc_getDisplayLanguage);
RUV_LAZY_FUNCTION(icuuc, unorm2_getNFCInstance);
RUV_LAZY_FUNCTION(icuuc, unorm2_normalize);

// Calendars and date formats.
RUV_LAZY_LIBRARY(icui18n, RUV_SONAME_ICUI18N);
RUV_LAZY_FUNCTION(icui18n, ucal_clear);
RUV_LAZY_FUNCTION(icui18n, ucal_close);
RUV_LAZY_FUNCTION(icui18n, ucal_getAttribute);
RUV_LAZY_FUNCTION(icui18n, ucal_getMillis);
RUV_LAZY_FUNCTION(icui18n, ucal_open);
RUV_LAZY_FUNCTION(icui18n, ucal_setDateTime);
RUV_LAZY_FUNCTION(icui18n, udat_close);
RUV_LAZY_FUNCTION(icui18n, udat_format);
RUV_LAZY_FUNCTION(icui18n, udat_open);

// PNG images (the toolkit's image formats).
RUV_LAZY_LIBRARY(png, RUV_SONAME_PNG);
RUV_LAZY_FUNCTION(png, png_create_info_struct);
RUV_LAZY_FUNCTION(png, png_create_read_struct);
RUV_LAZY_FUNCTION(png, png_create_write_struct);
RUV_LAZY_FUNCTION(png, png_destroy_read_struct);
RUV_LAZY_FUNCTION(png, png_destroy_write_struct);
RUV_LAZY_FUNCTION(png, png_error);
RUV_LAZY_FUNCTION(png, png_get_IHDR);
RUV_LAZY_FUNCTION(png, png_get_error_ptr);
RUV_LAZY_FUNCTION(png, png_get_io_ptr);
RUV_LAZY_FUNCTION(png, png_get_tRNS);
RUV_LAZY_FUNCTION(png, png_get_valid);
RUV_LAZY_FUNCTION(png, png_read_end);
RUV_LAZY_FUNCTION(png, png_read_image);
RUV_LAZY_FUNCTION(png, png_read_info);
RUV_LAZY_FUNCTION(png, png_set_IHDR);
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
RUV_LAZY_FUNCTION(jpeg, jpeg_CreateCompress);
RUV_LAZY_FUNCTION(jpeg, jpeg_CreateDecompress);
RUV_LAZY_FUNCTION(jpeg, jpeg_calc_output_dimensions);
RUV_LAZY_FUNCTION(jpeg, jpeg_destroy_compress);
RUV_LAZY_FUNCTION(jpeg, jpeg_destroy_decompress);
RUV_LAZY_FUNCTION(jpeg, jpeg_finish_compress);
RUV_LAZY_FUNCTION(jpeg, jpeg_finish_decompress);
RUV_LAZY_FUNCTION(jpeg, jpeg_read_header);
RUV_LAZY_FUNCTION(jpeg, jpeg_read_scanlines);
RUV_LAZY_FUNCTION(jpeg, jpeg_resync_to_restart);
RUV_LAZY_FUNCTION(jpeg, jpeg_set_defaults);
RUV_LAZY_FUNCTION(jpeg, jpeg_set_quality);
RUV_LAZY_FUNCTION(jpeg, jpeg_start_compress);
RUV_LAZY_FUNCTION(jpeg, jpeg_start_decompress);
RUV_LAZY_FUNCTION(jpeg, jpeg_write_scanlines);

// Glyph outlines (the toolkit's fonts).
RUV_LAZY_LIBRARY(freetype, RUV_SONAME_FREETYPE);
RUV_LAZY_FUNCTION(freetype, FT_Done_Face);
RUV_LAZY_FUNCTION(freetype, FT_Done_FreeType);
RUV_LAZY_FUNCTION(freetype, FT_Get_Char_Index);
RUV_LAZY_FUNCTION(freetype, FT_Get_First_Char);
RUV_LAZY_FUNCTION(freetype, FT_Get_Kerning);
RUV_LAZY_FUNCTION(freetype, FT_Get_Next_Char);
RUV_LAZY_FUNCTION(freetype, FT_Init_FreeType);
RUV_LAZY_FUNCTION(freetype, FT_Load_Glyph);
RUV_LAZY_FUNCTION(freetype, FT_Load_Sfnt_Table);
RUV_LAZY_FUNCTION(freetype, FT_New_Face);
RUV_LAZY_FUNCTION(freetype, FT_New_Memory_Face);
RUV_LAZY_FUNCTION(freetype, FT_Select_Charmap);
RUV_LAZY_FUNCTION(freetype, FT_Set_Charmap);

// Font families and font files.
RUV_LAZY_LIBRARY(fontconfig, RUV_SONAME_FONTCONFIG);
RUV_LAZY_FUNCTION(fontconfig, FcConfigSubstitute);
RUV_LAZY_FUNCTION(fontconfig, FcDefaultSubstitute);
RUV_LAZY_FUNCTION(fontconfig, FcFontList);
RUV_LAZY_FUNCTION(fontconfig, FcFontMatch);
RUV_LAZY_FUNCTION(fontconfig, FcFontSetDestroy);
RUV_LAZY_FUNCTION(fontconfig, FcFontSort);
RUV_LAZY_FUNCTION(fontconfig, FcInit);
RUV_LAZY_FUNCTION(fontconfig, FcObjectSetBuild);
RUV_LAZY_FUNCTION(fontconfig, FcObjectSetDestroy);
RUV_LAZY_FUNCTION(fontconfig, FcPatternAddString);
RUV_LAZY_FUNCTION(fontconfig, FcPatternCreate);
RUV_LAZY_FUNCTION(fontconfig, FcPatternDestroy);
RUV_LAZY_FUNCTION(fontconfig, FcPatternGetInteger);
RUV_LAZY_FUNCTION(fontconfig, FcPatternGetString);

// XML documents.
RUV_LAZY_LIBRARY(expat, RUV_SONAME_EXPAT);
RUV_LAZY_FUNCTION(expat, XML_ErrorString);
RUV_LAZY_FUNCTION(expat, XML_GetCurrentByteIndex);
RUV_LAZY_FUNCTION(expat, XML_GetErrorCode);
RUV_LAZY_FUNCTION(expat, XML_Parse);
RUV_LAZY_FUNCTION(expat, XML_ParserCreate);
RUV_LAZY_FUNCTION(expat, XML_ParserFree);
RUV_LAZY_FUNCTION(expat, XML_SetCdataSectionHandler);
RUV_LAZY_FUNCTION(expat, XML_SetCharacterDataHandler);
RUV_LAZY_FUNCTION(expat, XML_SetCommentHandler);
RUV_LAZY_FUNCTION(expat, XML_SetElementHandler);
RUV_LAZY_FUNCTION(expat, XML_SetProcessingInstructionHandler);
RUV_LAZY_FUNCTION(expat, XML_SetUserData);
RUV_LAZY_FUNCTION(expat, XML_SetXmlDeclHandler);

// Regular expressions (8-bit code units).
RUV_LAZY_LIBRARY(pcre2, RUV_SONAME_PCRE2);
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

// YAML files (the "yaml" class).
RUV_LAZY_LIBRARY(yaml, RUV_SONAME_YAML);
RUV_LAZY_FUNCTION(yaml, yaml_document_delete);
RUV_LAZY_FUNCTION(yaml, yaml_document_end_event_initialize);
RUV_LAZY_FUNCTION(yaml, yaml_document_get_node);
RUV_LAZY_FUNCTION(yaml, yaml_document_get_root_node);
RUV_LAZY_FUNCTION(yaml, yaml_document_start_event_initialize);
RUV_LAZY_FUNCTION(yaml, yaml_emitter_delete);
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
RUV_LAZY_FUNCTION(yaml, yaml_parser_set_input_string);
RUV_LAZY_FUNCTION(yaml, yaml_scalar_event_initialize);
RUV_LAZY_FUNCTION(yaml, yaml_sequence_end_event_initialize);
RUV_LAZY_FUNCTION(yaml, yaml_sequence_start_event_initialize);
RUV_LAZY_FUNCTION(yaml, yaml_stream_end_event_initialize);
RUV_LAZY_FUNCTION(yaml, yaml_stream_start_event_initialize);
