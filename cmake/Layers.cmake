# vdh_layer(<target> <folder> [<lower layer targets>...])
# One layer of src/: a static library of every .cc below src/<folder>. Its
# headers are reached as "<folder>/..." through an include root that holds
# nothing but a link to that folder, and only targets that link the layer get
# the root. A file that includes a header of a layer its own does not link
# therefore fails to compile: the build itself keeps the layers one-way.
function(vdh_layer_root target folder)
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  # A folder such as launcher/session needs the link's own parent folder too.
  get_filename_component(linkParent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${linkParent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

function(vdh_layer target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cc)
  add_library(${target} STATIC ${sources})
  vdh_layer_root(${target} ${folder})
  if(ARGN)
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
endfunction()
