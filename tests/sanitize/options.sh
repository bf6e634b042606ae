# Sanitizer settings of every program run from a sanitizer build (sourced by scripts/sanitize and
# scripts/fuzz): stop at the first report, leak checking on with the suppressions beside this file.
here_sanitize="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# fast_unwind_on_malloc=0: the libraries of the system have no frame pointers, and the leak
# suppressions name frames deep inside Qt and OpenSSL that only the full unwinder sees.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0${ASAN_EXTRA_OPTIONS:+:$ASAN_EXTRA_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:report_error_type=1"
export LSAN_OPTIONS="suppressions=$here_sanitize/lsan.supp:print_suppressions=0"
