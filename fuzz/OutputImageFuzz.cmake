# The output step's page readers (output/image), one target per format.
target_compile_options(output_image PRIVATE -fsanitize=fuzzer-no-link)
foreach(target OutputJpegFuzz OutputPngFuzz OutputBmpFuzz OutputTiffFuzz)
  add_executable(${target} ${target}.cpp)
  target_link_libraries(${target} PRIVATE output_image)
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  list(APPEND fuzz_targets ${target})
endforeach()
