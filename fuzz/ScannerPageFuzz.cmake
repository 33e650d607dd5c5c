# The virtual scanner's page readers under fuzzing: the targets (with -DQUILLON_FUZZ=ON) and the
# replay of their corpus in the normal test run share the sources listed here.
set(scanner_page_fuzz_targets ScannerJpegPageFuzz ScannerPngPageFuzz ScannerTiffPageFuzz ScannerPdfPageFuzz)

function(scanner_page_fuzz_sources target)
  pkg_check_modules(SCANNER_PAGE_FUZZ_DEPS REQUIRED IMPORTED_TARGET libjpeg libpng libtiff-4)
  set(sources imaging/ImageReader.cpp imaging/JpegRowReader.cpp imaging/PageRenderer.cpp imaging/PdfHelperPool.cpp
              imaging/PdfJpegRowReader.cpp imaging/PdfPageHelper.cpp imaging/PdfRowReader.cpp imaging/PngRowReader.cpp
              imaging/RasterRowReader.cpp imaging/TiffRowReader.cpp)
  list(TRANSFORM sources PREPEND "${PROJECT_SOURCE_DIR}/hardware_layer/")
  target_sources(${target} PRIVATE ${sources})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/hardware_layer" "${PROJECT_SOURCE_DIR}/fuzz")
  # PDF pages are rendered by the page helper of the build, in a process of its own.
  target_compile_definitions(${target} PRIVATE FENROWE_PDF_PAGE_HELPER="$<TARGET_FILE:fenrowe-pdfpage>")
  add_dependencies(${target} fenrowe-pdfpage)
  target_link_libraries(${target} PRIVATE quillon_interfaces PkgConfig::SCANNER_PAGE_FUZZ_DEPS Threads::Threads)
endfunction()
