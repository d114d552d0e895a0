// Set-up of the category owners for module packages, code-generator patchers and
// operators, snippets and collections: each registers its class and its creator.
#pragma once

void drov_categoryowner_initclass();
void glimmo_categoryowner_initclass();
void yazdsp_categoryowner_initclass();
void yaztzl_categoryowner_initclass();
void yazop_dsp_categoryowner_initclass();
void yazop_tzl_categoryowner_initclass();
void snippet_categoryowner_initclass();
void collections_categoryowner_initclass();
