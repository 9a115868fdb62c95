# Script mode: writes OUT, a C++ source holding every file below DIR.
# Arguments: DIR, OUT, HEADER (declares vdh::EmbeddedFiles), FUNCTION.
file(GLOB_RECURSE files RELATIVE ${DIR} ${DIR}/*)
list(SORT files)

set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS files)
  file(READ ${DIR}/${name} hex HEX)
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
