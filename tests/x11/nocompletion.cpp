// A server that loses the completions of shared puts, preloaded into the saver by the X tests: every
// XShmPutImage is sent as asked but without asking for its completion, so none ever comes.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>

extern "C" Bool XShmPutImage(Display* display, Drawable drawable, GC context, XImage* image, int fromX, int fromY,
                             int toX, int toY, unsigned width, unsigned height, Bool)
{
    using Put = Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool);
    static const Put put = reinterpret_cast<Put>(dlsym(RTLD_NEXT, "XShmPutImage"));
    return put(display, drawable, context, image, fromX, fromY, toX, toY, width, height, False);
}
