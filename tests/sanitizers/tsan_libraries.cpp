// Owns what ThreadSanitizer is told of the system's libraries in the thread-sanitized tree: GLib,
// GIO, GTK and the libraries GTK draws with are not built with it, so it cannot see the locks inside
// them, and reports their own threads' work on their own memory (GDBus's worker, GTK's) as races and
// their locks as misused. What they call is left out of its reports; our own code's races still stop
// the run.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libgio-2.0.so.0\n"
           "called_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libgmodule-2.0.so.0\n"
           "called_from_lib:libgtk-4.so.1\n"
           "called_from_lib:libgdk_pixbuf-2.0.so.0\n"
           "called_from_lib:libpango-1.0.so.0\n"
           "called_from_lib:libpangoft2-1.0.so.0\n"
           "called_from_lib:libpangocairo-1.0.so.0\n"
           "called_from_lib:libcairo.so.2\n"
           "called_from_lib:libcairo-gobject.so.2\n"
           "called_from_lib:libharfbuzz.so.0\n"
           "called_from_lib:libfontconfig.so.1\n"
           "called_from_lib:libfreetype.so.6\n"
           "called_from_lib:libepoxy.so.0\n"
           "called_from_lib:libgraphene-1.0.so.0\n";
}

// Every report ends the program with a status of its own, whoever starts it and with whatever
// environment: the tests run the saver as another user with a clean one.
extern "C" const char* __tsan_default_options()
{
    return "halt_on_error=1:exitcode=66";
}
