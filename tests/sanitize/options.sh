# Sanitizer settings of every program run from a sanitizer build (sourced by scripts/sanitize and
# scripts/fuzz): stop at the first report, leak checking on with the suppressions beside this file.
here_sanitize="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Stacks of allocations come from the frame-pointer unwinder: the full one makes every allocation
# about ten times dearer, and programs that start a second signed-in process then run out of
# their waits. The system's libraries have no frame pointers, so a stack ends at the first frame
# inside one of them; what they keep for the life of a process is therefore not suppressed by deep
# frames but ignored where we make it (VQOneTimeAllocations), and the few entries of lsan.supp
# name the library frame such a stack ends in.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0${ASAN_EXTRA_OPTIONS:+:$ASAN_EXTRA_OPTIONS}"
# Windows on a real X server (Xvfb) need no OpenGL: Qt then loads no GLX driver, whose one-time
# allocations are in a library unloaded before the leak check can name it.
export QT_XCB_GL_INTEGRATION=none
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:report_error_type=1"
export LSAN_OPTIONS="suppressions=$here_sanitize/lsan.supp:print_suppressions=0"
