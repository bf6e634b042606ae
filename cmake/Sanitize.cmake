# Sanitizer and fuzzing builds (clang).
#
# VQ_SANITIZE=ON builds everything, the libraries, the tests and the tools, with AddressSanitizer
# and UndefinedBehaviorSanitizer; undefined behaviour stops the program. The code is also given
# libFuzzer's coverage instrumentation, so the fuzz targets of the same build see into the
# libraries they drive.
#
# The fuzz targets themselves (tests/fuzz) need libFuzzer, which only clang has; VQ_HAVE_LIBFUZZER
# says whether this compiler links it. Every build, g++ too, has the replay programs that run the
# seed corpora and the kept reproducers under ctest.
option(VQ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (clang)" OFF)

if(VQ_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VQ_SANITIZE needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
                      -fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=address,undefined)
endif()

set(VQ_HAVE_LIBFUZZER OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
  check_cxx_source_compiles(
    "#include <cstddef>\nextern \"C\" int LLVMFuzzerTestOneInput(const unsigned char*, std::size_t) { return 0; }"
    VQ_LIBFUZZER_LINKS)
  unset(CMAKE_REQUIRED_FLAGS)
  if(VQ_LIBFUZZER_LINKS)
    set(VQ_HAVE_LIBFUZZER ON)
  endif()
endif()
