# Script mode: writes OUT, a C++ source holding every file below DIR.
# Arguments: DIR, OUT, HEADER (declares vdh::EmbeddedFiles), FUNCTION, and
# optionally EXTRA_FILES ("|"-separated paths) embedded as EXTRA_FOLDER/<name>.
file(GLOB_RECURSE files RELATIVE ${DIR} ${DIR}/*)
set(sources "")
foreach(name IN LISTS files)
  list(APPEND sources "${name}=${DIR}/${name}")
endforeach()
if(EXTRA_FILES)
  string(REPLACE "|" ";" extras "${EXTRA_FILES}")
  foreach(path IN LISTS extras)
    get_filename_component(base ${path} NAME)
    list(APPEND files "${EXTRA_FOLDER}/${base}")
    list(APPEND sources "${EXTRA_FOLDER}/${base}=${path}")
  endforeach()
endif()
list(SORT files)

set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS files)
  foreach(pair IN LISTS sources)
    if(pair MATCHES "^([^=]*)=(.*)$" AND CMAKE_MATCH_1 STREQUAL name)
      set(source_path ${CMAKE_MATCH_2})
    endif()
  endforeach()
  file(READ ${source_path} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # A trailing zero keeps empty files legal C++; it is not counted in the size.
  string(APPEND arrays "const unsigned char file${index}[] = {${bytes}0};\n")
  string(REPLACE "\\" "\\\\" quoted "${name}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(APPEND entries
         "      {\"${quoted}\", {reinterpret_cast<const char*>(file${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(source "// Generated from ${DIR} at build time; do not edit.
#include \"${HEADER}\"

namespace {
${arrays}}  // namespace

namespace vdh {
const EmbeddedFiles& ${FUNCTION}() {
  static const EmbeddedFiles files = {
${entries}  };
  return files;
}
}  // namespace vdh
")
file(WRITE ${OUT} "${source}")
