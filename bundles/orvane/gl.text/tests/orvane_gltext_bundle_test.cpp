// The text in the bundle itself: its GL start registers the text class, and the
// bundle's function gateway makes and frees geometry chunks by name.
#include <gtest/gtest.h>

#include "bundles/orvane/render/tzl_glchunk.h"
#include "peer_process.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

// Exit status: 1 no bundle folder, 2 the text class is missing after the start, 4 the
// gateway makes no chunk, 8 the chunk is not the one asked for.
RUV_TEST_PEER(gltext_in_the_bundle)
{
    if (path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0) != 0) return 1;
    tzl_gl_start_reset();
    tzl_object_new(gensym("tzl_gl_not_a_class"));
    int failures = 0;
    if (!tzl_class_findbyname(gensym("tzl_gl_text"))) failures |= 2;
    auto *gateway = gensym("orvanestatus_gl_function")->thing;
    auto make = reinterpret_cast<tzl_glchunk *(*)(symbol *, symbol *, int32_t, int32_t, int32_t)>(gateway);
    auto drop = reinterpret_cast<long (*)(symbol *, tzl_glchunk *)>(gateway);
    tzl_glchunk *chunk = make ? make(gensym("tzl_glchunk_new"), gensym("triangles"), 8, 6, 3) : nullptr;
    if (!chunk) return failures | 4;
    if (chunk->primitive != gensym("triangles") || !chunk->vertex_matrix || !chunk->index_matrix) failures |= 8;
    drop(gensym("tzl_glchunk_delete"), chunk);
    return failures;
}

TEST(GlTextBundle, TheStartRegistersTheTextAndTheGatewayMakesChunks)
{
    ruvtest::PeerProcess peer("gltext_in_the_bundle", {}, 30000);
    EXPECT_EQ(peer.wait(), 0) << "1: no bundle folder, 2: no text class, 4: no chunk from the gateway, "
                                 "8: not the chunk asked for";
}
