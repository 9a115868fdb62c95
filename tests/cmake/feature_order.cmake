# The launcher's feature folders keep one order (src/CMakeLists.txt): for each
# feature a file that includes a header of the feature right above it is
# compiled with that feature's own flags, and the test passes only when the
# compiler cannot find the header. The build of the probe is the test; nothing
# else builds it.
set(VDH_FEATURE_ORDER session client play update install bridge startup)
set(VDH_FEATURE_HEADER_session launcher.h)
set(VDH_FEATURE_HEADER_client client_folder.h)
set(VDH_FEATURE_HEADER_play play.h)
set(VDH_FEATURE_HEADER_update update_run.h)
set(VDH_FEATURE_HEADER_install install_task.h)
set(VDH_FEATURE_HEADER_bridge bridge.h)
set(VDH_FEATURE_HEADER_startup startup.h)

list(LENGTH VDH_FEATURE_ORDER count)
math(EXPR last "${count} - 2")
foreach(i RANGE ${last})
  math(EXPR j "${i} + 1")
  list(GET VDH_FEATURE_ORDER ${i} lower)
  list(GET VDH_FEATURE_ORDER ${j} upper)
  set(header launcher/${upper}/${VDH_FEATURE_HEADER_${upper}})
  set(probe feature_probe_${lower}_sees_${upper})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/feature_probes/${probe}.cc)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
  add_library(${probe} OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${probe} PRIVATE vdh_${lower})
  add_test(NAME layers.${lower}_cannot_include_${upper}
           COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${probe})
  # GCC's and Clang's words for a header that is not on the include path.
  string(REPLACE "." "\\." pattern ${header})
  # One at a time: a probe builds the libraries below it when they are out of
  # date, and two builds of one library at once spoil its archive.
  set_tests_properties(layers.${lower}_cannot_include_${upper} PROPERTIES
    LABELS system
    RESOURCE_LOCK vdh_build_tree
    PASS_REGULAR_EXPRESSION "${pattern}: No such file|'${pattern}' file not found")
endforeach()
