// The framebuffer object class "tzl_gl_fbo": one GL framebuffer with its depth
// renderbuffer and, for an offscreen surface, a colour renderbuffer. Framebuffer and
// renderbuffer entries go through the current context's entry-point table; the
// completeness check posts what GL found wrong.
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_glprocs.h"
#include "tzl_gltextures.h"

namespace {

// Stays null until tzl_gl_fbo_init has registered the class, so it doubles as the mark that init
// is done. tzl_gl_fbo_new allocates from it and therefore needs init to have succeeded first.
t_tzl_class *g_fbo_class = nullptr;

tzl_gl_proctable *gl()
{
    return _tzl_gl_get_proctable();
}

// Asks GL instead of keeping a copy, so a framebuffer bound by other code is seen too.
GLuint currentFramebuffer()
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    return static_cast<GLuint>(bound);
}

// Null means there is nothing to report, and tzl_gl_fbo_report_error takes it as success. The
// complete status lands in the default with everything else not listed, so a further failure code
// needs a case of its own.
const char *incompleteText(GLenum status)
{
    switch (status) {
        case 0x8CD6:
            // An attachment GL cannot draw into (a depth texture as colour, say): the
            // framebuffer would take nothing.
            return "tzl.gl.fbo: framebuffer incomplete, attachment incomplete!";
        case 0x8CD7:
            return "tzl.gl.fbo: framebuffer incomplete, missing attachments!";
        case 0x8CD8:
            return "tzl.gl.fbo: framebuffer incomplete, duplicate attachments!";
        case 0x8CD9:
            return "tzl.gl.fbo: framebuffer incomplete, attachments must have same dimensions!";
        case 0x8CDA:
            return "tzl.gl.fbo: framebuffer incomplete, attachments must be the same format!";
        case 0x8CDB:
            return "tzl.gl.fbo: framebuffer incomplete, missing draw buffer!";
        case 0x8CDC:
            return "tzl.gl.fbo: framebuffer incomplete, missing read buffer!";
        case 0x8CDD:
            return "tzl.gl.fbo: unsupported framebuffer format!";
        case 0x8CDE:
            return "tzl.gl.fbo: framebuffer status error";
        default:
            return nullptr;
    }
}

// The constructor takes an optional symbol, which it does not use.
void *fboNew(symbol *)
{
    return tzl_gl_fbo_new();
}

// The long status is carried in the pointer return value, so a sender of the message has to cast
// it back to a number. The two wrappers below do the same.
void *fboBind(tzl_gl_fbo *fbo)
{
    return reinterpret_cast<void *>(tzl_gl_fbo_bind(fbo));
}

void *fboUnbind(tzl_gl_fbo *fbo)
{
    return reinterpret_cast<void *>(tzl_gl_fbo_unbind(fbo));
}

void *fboInitOffscreen(tzl_gl_fbo *fbo, long width, long height)
{
    return reinterpret_cast<void *>(tzl_gl_fbo_init_offscreen(fbo, width, height));
}

// Leaves color_renderbuffer alone, since that is a separately allocated object which each caller
// handles itself. Names are forgotten here, not deleted in GL.
void clearFields(tzl_gl_fbo *fbo)
{
    fbo->attachment = 0;
    fbo->target_count = 0;
    fbo->framebuffer = 0;
    fbo->previous_framebuffer = 0;
    fbo->depth_renderbuffer = 0;
    fbo->format = 0;
    fbo->internal_format = 0;
    fbo->datatype = 0;
    fbo->width = 0;
    fbo->height = 0;
}

}  // namespace

extern "C" {

// A second call returns success without making another class. The global is assigned last, so a
// failed tzl_class_new leaves it null and a later call can try again.
long tzl_gl_fbo_init(void)
{
    if (g_fbo_class) return TZL_ERR_NONE;
    const auto m = [](auto fn) { return reinterpret_cast<method>(fn); };
    t_tzl_class *c = tzl_class_new("tzl_gl_fbo", m(fboNew), m(tzl_gl_fbo_free), (long)sizeof(tzl_gl_fbo),
                                   (long)TZL_NEW_OPTIONAL_SYMBOL, 0L);
    if (!c) return TZL_ERR_GENERIC;
    tzl_class_addmethod(c, m(fboBind), "bind", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_addmethod(c, m(fboUnbind), "unbind", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_addmethod(c, m(fboInitOffscreen), "init_offscreen", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_register(c);
    g_fbo_class = c;
    return TZL_ERR_NONE;
}

tzl_gl_fbo *tzl_gl_fbo_new(void)
{
    // The engine zeroes the record: no framebuffer, no colour renderbuffer.
    return static_cast<tzl_gl_fbo *>(tzl_object_alloc(g_fbo_class));
}

// The names are deleted through the current context's table, so the context that owns them must be
// current when the object is freed.
void tzl_gl_fbo_free(tzl_gl_fbo *fbo)
{
    tzl_gl_fbo_destroy(fbo);
}

// Stores the binding it finds so that tzl_gl_fbo_unbind can put it back. There is room for one
// name, so each bind needs its unbind before the next: a second bind would find this framebuffer
// bound already and remember it as the previous one.
long tzl_gl_fbo_bind(tzl_gl_fbo *fbo)
{
    if (!fbo) return TZL_ERR_INVALID_PTR;
    fbo->previous_framebuffer = currentFramebuffer();
    if (fbo->previous_framebuffer != fbo->framebuffer) {
        // A texture that is still bound while it is also the colour attachment could be read and
        // written by the same draw, whose result GL leaves undefined. Clearing both targets
        // prevents that on the active texture unit.
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo->framebuffer);
    }
    return tzl_gl_report_error("tzl.gl.fbo: error binding fbo");
}

// Without a bind before it the stored name is 0, which selects the default framebuffer.
long tzl_gl_fbo_unbind(tzl_gl_fbo *fbo)
{
    if (!fbo) return TZL_ERR_INVALID_PTR;
    gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo->previous_framebuffer);
    fbo->previous_framebuffer = 0;
    return tzl_gl_report_error("tzl.gl.fbo: error unbinding fbo");
}

// Builds and checks with the new framebuffer bound, then returns to the binding found on entry
// whether or not the check passed. Names already in the record are overwritten, so a record in use
// has to go through tzl_gl_fbo_destroy first.
long tzl_gl_fbo_init_offscreen(tzl_gl_fbo *fbo, long width, long height)
{
    if (!fbo) return TZL_ERR_INVALID_PTR;
    fbo->format = GL_RGBA;
    fbo->internal_format = GL_RGBA8;
    fbo->datatype = GL_UNSIGNED_BYTE;
    fbo->width = tzl_gl_size(width);
    fbo->height = tzl_gl_size(height);
    fbo->attachment = GL_COLOR_ATTACHMENT0_EXT;
    fbo->target_count = 1;

    const GLuint remembered = currentFramebuffer();
    gl()->GenFramebuffersEXT(1, &fbo->framebuffer);
    gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo->framebuffer);

    gl()->GenRenderbuffersEXT(1, &fbo->depth_renderbuffer);
    gl()->BindRenderbufferEXT(GL_RENDERBUFFER_EXT, fbo->depth_renderbuffer);
    // Depth and colour storage need the same size, because this extension treats differing sizes
    // as incomplete. The renderbuffer can be unbound right after, as the attachment below is made
    // by name.
    gl()->RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT16, tzl_gl_size(width),
                                 tzl_gl_size(height));
    gl()->BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    gl()->FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                     fbo->depth_renderbuffer);

    // Has to follow the assignments above, since the colour storage is made from internal_format,
    // width and height in the record.
    tzl_gl_fbo_init_renderbuffer(fbo, GL_COLOR_ATTACHMENT0_EXT);
    const long complete = tzl_gl_fbo_report_error(fbo, "tzl.gl.fbo: error initializing capture");
    gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, remembered);
    // An incomplete framebuffer would draw nowhere: say so, so the caller falls back.
    return complete;
}

// Here the colour target is the texture itself. Its format, type and size are copied into the
// record, and the depth buffer then takes its size from there.
long tzl_gl_fbo_init_capture(tzl_gl_fbo *fbo, tzl_gl_texture *texture)
{
    if (!fbo || !texture) return TZL_ERR_INVALID_PTR;
    fbo->format = static_cast<uint32_t>(texture->glformat);
    fbo->internal_format = static_cast<uint32_t>(texture->glinternal);
    fbo->datatype = static_cast<uint32_t>(texture->gldatatype);
    fbo->width = tzl_gl_size(texture->width);
    fbo->height = tzl_gl_size(texture->height);
    fbo->attachment = GL_COLOR_ATTACHMENT0_EXT;
    fbo->target_count = 1;

    gl()->GenFramebuffersEXT(1, &fbo->framebuffer);
    // The attach binds the new framebuffer itself and restores the earlier one, so the binding
    // needs no saving until the depth attachment below.
    tzl_gl_fbo_attach(fbo, texture, GL_COLOR_ATTACHMENT0_EXT);

    gl()->GenRenderbuffersEXT(1, &fbo->depth_renderbuffer);
    gl()->BindRenderbufferEXT(GL_RENDERBUFFER_EXT, fbo->depth_renderbuffer);
    gl()->RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT16, fbo->width, fbo->height);
    gl()->BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);

    const GLuint remembered = currentFramebuffer();
    gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo->framebuffer);
    gl()->FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                     fbo->depth_renderbuffer);
    // The check looks at whatever is bound to GL_FRAMEBUFFER_EXT, so it has to run before the old
    // binding returns.
    const long complete = tzl_gl_fbo_report_error(fbo, "tzl.gl.fbo: error initializing capture");
    gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, remembered);
    return complete;
}

// Gathers several textures in one framebuffer, the texture at index i going to colour attachment
// i. Index 0 is described by fbo, each later one by the record in its own readback. With three
// textures, the records of indices 1 and 2 end up holding the same framebuffer name as fbo.
long tzl_gl_fbo_init_capture_array(tzl_gl_fbo *fbo, long count, tzl_gl_texture **textures)
{
    if (!fbo || !textures) return TZL_ERR_INVALID_PTR;
    if (count < 1) return TZL_ERR_GENERIC;
    fbo->target_count = static_cast<int32_t>(count);
    const GLuint remembered = currentFramebuffer();
    gl()->GenFramebuffersEXT(1, &fbo->framebuffer);
    gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo->framebuffer);
    long result = TZL_ERR_NONE;
    for (long i = 0; i < count; ++i) {
        tzl_gl_texture *t = textures[i];
        // A later texture that is null or has no readback framebuffer is skipped, and its
        // attachment point stays empty.
        tzl_gl_fbo *f = i == 0 ? fbo : t ? tzl_gl_readback_fbo(t->readback) : nullptr;
        if (!t || !f) continue;
        f->format = static_cast<uint32_t>(t->glformat);
        f->internal_format = static_cast<uint32_t>(t->glinternal);
        f->datatype = static_cast<uint32_t>(t->gldatatype);
        f->width = tzl_gl_size(t->width);
        f->height = tzl_gl_size(t->height);
        const long point = tzl_gl_fbo_attach_buffer_attach_point(i);
        // Needs the format and size filled in just above. The texture attached next replaces
        // whatever this point held. A failure ends the loop but not the function, so the old
        // binding is still restored.
        if ((result = tzl_gl_fbo_init_renderbuffer(f, point))) break;
        tzl_gl_fbo_attach(fbo, t, point);
        // A shared name, not a second framebuffer. These records sit at later attachment points,
        // and tzl_gl_fbo_destroy goes by that to leave the deletion to the record at point 0.
        f->framebuffer = fbo->framebuffer;
    }
    gl()->GenRenderbuffersEXT(1, &fbo->depth_renderbuffer);
    gl()->BindRenderbufferEXT(GL_RENDERBUFFER_EXT, fbo->depth_renderbuffer);
    gl()->RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT16, fbo->width, fbo->height);
    gl()->BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    gl()->FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                     fbo->depth_renderbuffer);
    const long complete =
        tzl_gl_fbo_report_error(fbo, "tzl.gl.fbo: error initializing multiple render target capture");
    gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, remembered);
    // An error from the loop takes precedence over the completeness answer.
    return result ? result : complete;
}

// The limit belongs to the current context; fbo serves only to post an error against. *count stays
// unwritten when support is missing, so callers must look at the status first.
long tzl_gl_fbo_query_max_color_attachments(tzl_gl_fbo *fbo, int32_t *count)
{
    if (!count) return TZL_ERR_INVALID_PTR;
    if (long status = tzl_gl_fbo_verify_support(fbo)) return status;
    GLint most = 0;
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS_EXT, &most);
    *count = most;
    tzl_gl_report_error("tzl.gl.fbo: error querying framebuffer max color attachments!");
    return TZL_ERR_NONE;
}

// Switches to fbo only when something else is bound, and puts the entry binding back, so it can be
// called inside or outside a bound section.
long tzl_gl_fbo_attach(tzl_gl_fbo *fbo, tzl_gl_texture *texture, long attachment)
{
    if (!fbo || !texture) return TZL_ERR_INVALID_PTR;
    const GLuint entry = currentFramebuffer();
    // The texture's own capture framebuffer learns where it is attached.
    if (tzl_gl_fbo *own = tzl_gl_readback_fbo(texture->readback)) {
        own->attachment = static_cast<uint32_t>(attachment);
        tzl_gl_report_error("tzl.gl.fbo: pre-bind-attach");
        if (entry != fbo->framebuffer) gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo->framebuffer);
        tzl_gl_report_error("tzl.gl.fbo: bind-attach");
        tzl_gl_texture_bind(texture, nullptr, 0, nullptr);
        gl()->FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, static_cast<GLenum>(attachment),
                                      static_cast<GLenum>(texture->gltarget),
                                      static_cast<GLuint>(texture->glid), 0);
        tzl_gl_texture_unbind(texture, nullptr, 0, nullptr);
    }
    if (entry != fbo->framebuffer) gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, entry);
    return tzl_gl_report_error("tzl.gl.fbo: attach");
}

// Frees the old colour renderbuffer before making a new one, so repeated calls do not pile them
// up. The freed pointer is overwritten at once, with null if allocation fails, so
// tzl_gl_fbo_destroy cannot meet it again.
long tzl_gl_fbo_init_renderbuffer(tzl_gl_fbo *fbo, long attachment)
{
    if (!fbo) return TZL_ERR_INVALID_PTR;
    tzl_gl_renderbuffer_free(fbo->color_renderbuffer);
    fbo->color_renderbuffer = tzl_gl_renderbuffer_new();
    if (!fbo->color_renderbuffer) return TZL_ERR_OUT_OF_MEMORY;
    return tzl_gl_renderbuffer_create(fbo->color_renderbuffer, fbo->internal_format, fbo->width, fbo->height,
                                      attachment);
}

// GL numbers the attachment points consecutively, so index 2 gives GL_COLOR_ATTACHMENT2_EXT.
long tzl_gl_fbo_attach_buffer_attach_point(long i)
{
    return GL_COLOR_ATTACHMENT0_EXT + i;
}

// The valid flag is read before the fbo flag, so a support record that is not valid counts as no
// support.
long tzl_gl_fbo_verify_support(tzl_gl_fbo *fbo)
{
    tzl_gl_support *support = tzl_gl_get_support();
    if (support && support->valid && support->fbo) return TZL_ERR_NONE;
    object_error(reinterpret_cast<object *>(fbo),
                 "tzl.gl.fbo: unable to verify hardware support for framebuffer objects!");
    return TZL_ERR_GENERIC;
}

// Tests the bound framebuffer, not the one named in fbo, which is used for posting only. A failure
// posts GL's reason first and then the caller's message, if there is one.
long tzl_gl_fbo_report_error(tzl_gl_fbo *fbo, const char *message)
{
    if (long status = tzl_gl_fbo_verify_support(fbo)) return status;
    const char *text = incompleteText(gl()->CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
    if (!text) return TZL_ERR_NONE;
    object_error(reinterpret_cast<object *>(fbo), "%s", text);
    if (message) object_error(reinterpret_cast<object *>(fbo), "%s", message);
    return TZL_ERR_GENERIC;
}

// Zeroes the names without the delete calls that tzl_gl_fbo_destroy makes. The colour renderbuffer
// object is reset, and its pointer stays in the record.
long tzl_gl_fbo_reset(tzl_gl_fbo *fbo)
{
    if (!fbo) return TZL_ERR_INVALID_PTR;
    clearFields(fbo);
    tzl_gl_renderbuffer_reset(fbo->color_renderbuffer);
    return TZL_ERR_NONE;
}

// Leaves an empty record: names zero and pointer null, so the delete calls below are skipped if it
// is destroyed again.
long tzl_gl_fbo_destroy(tzl_gl_fbo *fbo)
{
    if (!fbo) return TZL_ERR_INVALID_PTR;
    tzl_gl_renderbuffer_free(fbo->color_renderbuffer);
    fbo->color_renderbuffer = nullptr;
    // Records filled by tzl_gl_fbo_init_capture_array for later textures carry the first record's
    // framebuffer name. Only the one at attachment point 0 deletes it, so the shared framebuffer
    // goes once. The attachment must be read before clearFields zeroes it.
    if (fbo->framebuffer && fbo->attachment == GL_COLOR_ATTACHMENT0_EXT)
        gl()->DeleteFramebuffersEXT(1, &fbo->framebuffer);
    if (fbo->depth_renderbuffer) gl()->DeleteRenderbuffersEXT(1, &fbo->depth_renderbuffer);
    clearFields(fbo);
    return tzl_gl_report_error("tzl.gl.fbo: error destroying fbo");
}

}  // extern "C"
