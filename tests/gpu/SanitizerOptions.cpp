// Under the sanitizers: Mesa's drivers leak at exit and are unloaded before the leak check, so
// their leaks cannot be told from ours by name. Leak checking is off for this program; the
// objects' own lifetimes are shown by the counting tests.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
