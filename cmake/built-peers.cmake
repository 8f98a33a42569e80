# Independent peers built from Debian's source packages by tools/build-peers
# with the build's own C compiler, cached in the build tree (the first
# configure fetches and builds them; later ones find them done).
#
# qz_build_peers(TRIPLE triple CFLAGS flag... FLAVOURS flavour...
#                [TARGET_PREFIX prefix]) builds the flavours (gmp: GMP's
# default, with its assembly; gmp_portable: GMP's portable C; nettle,
# portable C, linking the default GMP; sodium) in ${QZ_BUILT_PEERS_DIR}
# and sets, for each:
#   QZ_BUILT_PEER_<FLAVOUR>_PREFIX  its folder, with include/ and lib/
#   <prefix><flavour>               an imported target to link (prefix
#                                   qz_peer_ unless given: the host names
#                                   its own so that they stand beside the
#                                   system's packages of the same peers)
# or, for one that could not be built, the reason in
# QZ_BUILT_PEER_<FLAVOUR>_MISSING.
set(QZ_BUILT_PEERS_DIR ${CMAKE_BINARY_DIR}/peers)
# Flavour: its name in the build tree, and its archives.
set(qz_built_peer_folder_gmp gmp)
set(qz_built_peer_folder_gmp_portable gmp-portable)
set(qz_built_peer_folder_nettle nettle)
set(qz_built_peer_folder_sodium libsodium)
set(qz_built_peer_archive_gmp libgmp.a)
set(qz_built_peer_archive_gmp_portable libgmp.a)
set(qz_built_peer_archive_nettle libhogweed.a)
set(qz_built_peer_archive_sodium libsodium.a)

function(qz_build_peers)
  cmake_parse_arguments(ARG "" "TRIPLE;TARGET_PREFIX" "CFLAGS;FLAVOURS" ${ARGN})
  if(NOT ARG_TARGET_PREFIX)
    set(ARG_TARGET_PREFIX qz_peer_)
  endif()
  set(folders)
  foreach(flavour ${ARG_FLAVOURS})
    list(APPEND folders ${qz_built_peer_folder_${flavour}})
  endforeach()
  string(JOIN " " cflags ${ARG_CFLAGS})
  execute_process(
      COMMAND ${CMAKE_COMMAND} -E env TARGET=${ARG_TRIPLE} CC=${CMAKE_C_COMPILER}
              "CC_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}" "CFLAGS=${cflags}"
              ${CMAKE_SOURCE_DIR}/tools/build-peers ${QZ_BUILT_PEERS_DIR} ${folders})
  foreach(flavour ${ARG_FLAVOURS})
    qz_find_built_peer(${flavour} ${ARG_TARGET_PREFIX})
    string(TOUPPER ${flavour} upper)
    set(QZ_BUILT_PEER_${upper}_PREFIX ${QZ_BUILT_PEER_${upper}_PREFIX} PARENT_SCOPE)
    set(QZ_BUILT_PEER_${upper}_MISSING ${QZ_BUILT_PEER_${upper}_MISSING} PARENT_SCOPE)
  endforeach()
endfunction()

# The state of a flavour, as the script left it; imports the ones built.
function(qz_find_built_peer flavour target_prefix)
  string(TOUPPER ${flavour} upper)
  set(folder ${QZ_BUILT_PEERS_DIR}/${qz_built_peer_folder_${flavour}})
  file(GLOB stamp ${folder}-[0-9]*/.stamp)
  if(EXISTS ${folder}.missing)
    file(STRINGS ${folder}.missing reason LIMIT_COUNT 1)
    set(QZ_BUILT_PEER_${upper}_MISSING "${reason}" PARENT_SCOPE)
    return()
  elseif(NOT stamp)
    set(QZ_BUILT_PEER_${upper}_MISSING "tools/build-peers did not finish it" PARENT_SCOPE)
    return()
  endif()
  get_filename_component(prefix ${stamp} DIRECTORY)
  set(QZ_BUILT_PEER_${upper}_PREFIX ${prefix} PARENT_SCOPE)
  set(links)
  if(flavour STREQUAL "nettle")
    if(NOT TARGET ${target_prefix}gmp)
      set(QZ_BUILT_PEER_${upper}_MISSING "it links the default GMP, which was not built" PARENT_SCOPE)
      return()
    endif()
    # An imported archive, so that the link line puts GMP after it.
    set(links ${prefix}/lib/libnettle.a ${target_prefix}gmp)
  endif()
  add_library(${target_prefix}${flavour} STATIC IMPORTED GLOBAL)
  set_target_properties(${target_prefix}${flavour} PROPERTIES
      IMPORTED_LOCATION ${prefix}/lib/${qz_built_peer_archive_${flavour}}
      INTERFACE_LINK_LIBRARIES "${links}"
      INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include)
endfunction()
