# The flags every target of the project gets: the warnings, and the sanitizers of a
# sanitized or fuzzing build. A target takes them with bq_target_flags(target); the core
# that the fuzzers explore adds FUZZED.

add_library(bq_warnings INTERFACE)
target_compile_options(bq_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
if(BQ_WERROR)
  target_compile_options(bq_warnings INTERFACE -Werror)
endif()

# AddressSanitizer and UndefinedBehaviorSanitizer; empty unless BQ_SANITIZE or BQ_BUILD_FUZZ.
add_library(bq_sanitize INTERFACE)
if(BQ_SANITIZE OR BQ_BUILD_FUZZ)
  target_compile_options(bq_sanitize INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(bq_sanitize INTERFACE -fsanitize=address,undefined)
endif()

# Coverage instrumentation for the code under test in the fuzzing build, so that the
# fuzzer sees its branches; not for the standard library's
# (fuzz/coverage_ignore.txt; ccache does not see that file: after changing it, rebuild with
# CCACHE_RECACHE=1). The fuzz harness stays uninstrumented: its passes over whole buffers
# would cost more than the code under test, and the fuzzer need not explore them.
add_library(bq_fuzz_coverage INTERFACE)
if(BQ_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz targets need clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Line tables name file and line in a report, as full debug information would, at a
  # fraction of the compiler's and the linker's work.
  target_compile_options(bq_sanitize INTERFACE -gline-tables-only)
  target_compile_options(bq_fuzz_coverage INTERFACE -fsanitize=fuzzer-no-link
    -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/coverage_ignore.txt)
endif()

# Gives `target` the warnings and the sanitizers; whatever links it is sanitized alike.
# FUZZED: the target is code under test of the fuzzers, coverage-instrumented in the
# fuzzing build.
function(bq_target_flags target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "FUZZED" "" "")
  target_link_libraries(${target} PRIVATE bq_warnings PUBLIC bq_sanitize)
  if(arg_FUZZED)
    target_link_libraries(${target} PRIVATE bq_fuzz_coverage)
  endif()
endfunction()
