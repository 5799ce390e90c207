# What every installed program gets: its install rule and its section-1
# manual page, made from man/<page>.1.in with the program's name and the
# project's version filled in, so that a page never names another version
# than the program's --version.
#
#   kolvex_manual_page(kolvex5i64 kolvex5i)        man/kolvex5i.1.in -> kolvex5i64.1
#   kolvex_companion(kolvex5i-plot
#     SOURCES src/plot/plot-main.cpp
#     LIBRARIES kolvex_plot)                       man/kolvex5i-plot.1.in -> kolvex5i-plot.1
#
# The pages made are listed in the global property KOLVEX_MANUAL_PAGES and
# the companions in KOLVEX_COMPANIONS, for the tests that check each page and
# run each installed program.

function(kolvex_manual_page program source)
  set(KOLVEX_PAGE_PROGRAM ${program})
  string(TOUPPER ${program} KOLVEX_PAGE_TITLE)
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${source}.1.in ${page} @ONLY)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set_property(GLOBAL APPEND PROPERTY KOLVEX_MANUAL_PAGES ${page})
endfunction()

# A file format's section-5 page, man/<name>.5.in -> <name>.5, with the main
# program's name (kolvex5i64 or kolvex5i32) and the version filled in:
#
#   kolvex_file_format_page(kolvex5i.inp)          man/kolvex5i.inp.5.in -> kolvex5i.inp.5
function(kolvex_file_format_page name)
  set(KOLVEX_PAGE_PROGRAM ${KOLVEX_PROGRAM})
  set(page ${PROJECT_BINARY_DIR}/man/${name}.5)
  configure_file(${PROJECT_SOURCE_DIR}/man/${name}.5.in ${page} @ONLY)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
endfunction()

# A companion program: an executable that reads a finished job through the
# shared job reader. Companions are built in the 64-bit build only (their
# libraries, zlib and netCDF, exist only there); the caller keeps that rule.
function(kolvex_companion name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBRARIES")
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "kolvex_companion(${name}): SOURCES missing")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kolvex_job ${ARG_LIBRARIES})
  target_compile_definitions(${name} PRIVATE KOLVEX_PROGRAM_NAME="${name}")
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  kolvex_manual_page(${name} ${name})
  set_property(GLOBAL APPEND PROPERTY KOLVEX_COMPANIONS ${name})
endfunction()
