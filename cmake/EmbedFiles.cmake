# vdh_embed_folder(<target> <folder> <header> <function> [EXTRA <subfolder> <file>...])
# Builds a static library <target> whose one source, generated at build time,
# defines `const vdh::EmbeddedFiles& vdh::<function>()` (declared in <header>)
# holding every file below <folder> as compiled-in bytes, plus each EXTRA file
# as <subfolder>/<its name>.
set(VDH_EMBED_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/embed_files_gen.cmake)

function(vdh_embed_folder target folder header function)
  cmake_parse_arguments(PARSE_ARGV 4 embed "" "" "EXTRA")
  set(extraFolder "")
  set(extraFiles "")
  if(embed_EXTRA)
    list(POP_FRONT embed_EXTRA extraFolder)
    set(extraFiles ${embed_EXTRA})
  endif()
  # Passed to the generator as one argument; "|" never occurs in these paths.
  string(REPLACE ";" "|" extraArg "${extraFiles}")
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${folder}/*)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_files.cc)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DDIR=${folder} -DOUT=${out} -DHEADER=${header}
            -DFUNCTION=${function} -DEXTRA_FOLDER=${extraFolder} "-DEXTRA_FILES=${extraArg}"
            -P ${VDH_EMBED_GENERATOR}
    DEPENDS ${inputs} ${extraFiles} ${VDH_EMBED_GENERATOR}
    COMMENT "Embedding ${folder}"
    VERBATIM)
  add_library(${target} STATIC ${out})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
endfunction()
