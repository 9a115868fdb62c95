# vdh_embed_folder(<target> <folder> <header> <function>)
# Builds a static library <target> whose one source, generated at build time,
# defines `const vdh::EmbeddedFiles& vdh::<function>()` (declared in <header>)
# holding every file below <folder> as compiled-in bytes.
set(VDH_EMBED_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/embed_files_gen.cmake)

function(vdh_embed_folder target folder header function)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${folder}/*)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_files.cc)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DDIR=${folder} -DOUT=${out} -DHEADER=${header}
            -DFUNCTION=${function} -P ${VDH_EMBED_GENERATOR}
    DEPENDS ${inputs} ${VDH_EMBED_GENERATOR}
    COMMENT "Embedding ${folder}"
    VERBATIM)
  add_library(${target} STATIC ${out})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
endfunction()
