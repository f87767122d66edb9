// Linked into every test program of a sanitizer build, and into the programs
// that tests start. Qt's font set-up keeps one fontconfig allocation for the
// life of the process; it is not ours to free, and without this every widget
// test would fail the leak check.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}
