# The community's release keys, compiled into the launcher. VDH_TRUSTED_KEYS
# names a file of public keys, one release.pub line each (blank lines and
# lines starting with # are skipped); left empty, the build trusts no key and
# acts on unsigned manifests as a developer build does.
set(VDH_TRUSTED_KEYS "" CACHE FILEPATH "File of trusted release public keys, one per line")

# A launcher without keys accepts any server's launcher build and runs it
# without asking the player: right for development and tests, wrong for
# players. So a release build needs keys, or the builder's explicit word that
# it goes without them.
option(VDH_ALLOW_UNSIGNED_UPDATES
       "Allow a release build without VDH_TRUSTED_KEYS (it runs any server's launcher build)" OFF)
string(TOUPPER "${CMAKE_BUILD_TYPE}" vdh_build_type)
if(vdh_build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$" AND NOT VDH_TRUSTED_KEYS
   AND NOT VDH_ALLOW_UNSIGNED_UPDATES)
  message(FATAL_ERROR
    "A ${CMAKE_BUILD_TYPE} build needs the community's release keys: pass "
    "-DVDH_TRUSTED_KEYS=/path/to/trusted-keys.txt (one release.pub line per key; README.md, "
    "\"Signing your releases\"). Without keys the launcher accepts any server's launcher build "
    "and runs it without asking. To build it anyway, for development and tests only, pass "
    "-DVDH_ALLOW_UNSIGNED_UPDATES=ON.")
endif()

# Writes `output`, the source of builtInTrustedKeys() listing the keys in
# `keys_file` ("" for none).
function(vdh_trusted_keys_source keys_file output)
  set(VDH_TRUSTED_KEY_LINES "")
  if(keys_file)
    if(NOT EXISTS ${keys_file})
      message(FATAL_ERROR "VDH_TRUSTED_KEYS: ${keys_file} does not exist")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${keys_file})
    file(STRINGS ${keys_file} lines)
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      if(line STREQUAL "" OR line MATCHES "^#")
        continue()
      endif()
      # The DER of a P-256 public key always begins the same way in base64.
      if(NOT line MATCHES "^MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE[A-Za-z0-9+/]+=*$")
        message(FATAL_ERROR "VDH_TRUSTED_KEYS: not a release.pub key line: ${line}")
      endif()
      string(APPEND VDH_TRUSTED_KEY_LINES "      \"${line}\",\n")
    endforeach()
    if(VDH_TRUSTED_KEY_LINES STREQUAL "")
      message(FATAL_ERROR "VDH_TRUSTED_KEYS: ${keys_file} holds no key")
    endif()
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/trusted_keys.cc.in ${output} @ONLY)
endfunction()

# Adds the list of the keys in VDH_TRUSTED_KEYS to `target`.
function(vdh_trusted_keys target)
  set(generated ${CMAKE_BINARY_DIR}/generated/launcher/session/trusted_keys.cc)
  vdh_trusted_keys_source("${VDH_TRUSTED_KEYS}" ${generated})
  target_sources(${target} PRIVATE ${generated})
endfunction()
