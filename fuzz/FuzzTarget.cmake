# One fuzz target: with any compiler, replay_<name> runs the seeds of <seeds> under
# ctest; with clang and -DCORVANE_FUZZ=ON (fuzz/run.sh), fuzz_<name> is the
# libFuzzer program with the sanitizers.
option(CORVANE_FUZZ "Build the libFuzzer targets (clang only)" OFF)

function(corvane_fuzz_target name source seeds library)
  add_executable(replay_${name} ${source} ${CMAKE_SOURCE_DIR}/fuzz/records/replay_main.cpp)
  target_link_libraries(replay_${name} PRIVATE ${library})
  add_test(NAME fuzz_${name}_replay COMMAND replay_${name} ${seeds})
  set_tests_properties(fuzz_${name}_replay PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  if(CORVANE_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(fuzz_${name} ${source})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${name} PRIVATE ${library})
  endif()
endfunction()
