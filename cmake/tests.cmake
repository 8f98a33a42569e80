# GoogleTest is built from the distribution's sources for every target, so
# that the cross build gets a ppc copy of it.
set(QZ_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")

# qz_add_test_dir(dir): one test program per folder under tests/, named
# after the folder (tests/crypto/sha -> test_crypto_sha), from every .cpp in
# it. Integration tests (those that open the library file) say so in
# LIBRARY_FILE; unit tests link the static archive.
function(qz_add_test_dir dir)
  cmake_parse_arguments(ARG "LIBRARY_FILE" "" "" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  string(REPLACE "/" "_" name "test_${dir}")
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE qz_test_support platform GTest::gtest_main)
  if(ARG_LIBRARY_FILE)
    add_dependencies(${name} quorza_library)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_BINARY_DIR}/generated)
  else()
    target_link_libraries(${name} PRIVATE qz_unit_environment quorza_core)
  endif()
  qz_link_peers(${name} ${CMAKE_SOURCE_DIR}/tests/${dir}/peers.txt)
  add_test(NAME ${name}
           COMMAND ${name} --gtest_output=xml:${CMAKE_BINARY_DIR}/test-results/${name}.xml)
  # The peers speak with their built-in defaults: a machine-wide GnuTLS
  # policy (one that turns off finite-field DH, say) must not change what
  # the tests compare.
  set_tests_properties(${name} PROPERTIES TIMEOUT 1200
                       ENVIRONMENT "GNUTLS_SYSTEM_PRIORITY_FILE=/dev/null")
endfunction()

# Independent implementations that tests compare against: the
# distribution's on the host, cross-built ones on the ppc target
# (cmake/ppc-peers.cmake; no Botan there). A test folder names the ones it
# uses in a file peers.txt (benchmarks: bench/peers.txt) (one per line:
# nettle, botan, sodium, gmp, gnutls); its code sees QZ_HAVE_PEER_<NAME> when the
# peer is linked. A peer that is not found leaves its cross-checks out, and
# the test peer_<name> (ppc: ppc_peer_<flavour>) says so: skipped, or
# failed under CI (qz_add_missing_peer_test).
if(CMAKE_CROSSCOMPILING)
  include(${CMAKE_CURRENT_LIST_DIR}/ppc-peers.cmake)
else()
  find_package(PkgConfig)
endif()
set(QZ_PEER_MODULES_nettle nettle hogweed)
set(QZ_PEER_MODULES_botan botan-2)
set(QZ_PEER_MODULES_sodium libsodium)
set(QZ_PEER_MODULES_gmp gmp)
set(QZ_PEER_MODULES_gnutls gnutls)
function(qz_link_peers target list_file)
  # Every test and benchmark program finds the TPM library's stand-in
  # first (tests/tpm_standin). DT_RPATH, not DT_RUNPATH: only the former
  # is searched for the libraries' own dependencies (Botan's libtspi).
  if(TARGET qz_tpm_standin)
    add_dependencies(${target} qz_tpm_standin)
    target_link_options(${target} PRIVATE LINKER:--disable-new-dtags
                        LINKER:-rpath,$<TARGET_FILE_DIR:qz_tpm_standin>)
  endif()
  if(NOT EXISTS ${list_file})
    return()
  endif()
  file(STRINGS ${list_file} peers)
  foreach(peer ${peers})
    string(STRIP "${peer}" peer)
    if(peer STREQUAL "")
      continue()
    endif()
    if(NOT TARGET qz_peer_${peer} AND NOT CMAKE_CROSSCOMPILING)
      if(PKG_CONFIG_FOUND)
        pkg_check_modules(QZ_PEER_${peer} IMPORTED_TARGET GLOBAL ${QZ_PEER_MODULES_${peer}})
      endif()
      if(QZ_PEER_${peer}_FOUND)
        add_library(qz_peer_${peer} ALIAS PkgConfig::QZ_PEER_${peer})
      else()
        set_property(GLOBAL APPEND PROPERTY QZ_MISSING_PEERS ${peer})
      endif()
    endif()
    if(TARGET qz_peer_${peer})
      string(TOUPPER ${peer} upper)
      target_link_libraries(${target} PRIVATE qz_peer_${peer})
      target_compile_definitions(${target} PRIVATE QZ_HAVE_PEER_${upper}=1)
    endif()
  endforeach()
endfunction()

# A test that reports a missing peer (cmake/peer-missing.cmake): skipped,
# or failed under CI, where tools/setup-deps has installed every peer.
function(qz_add_missing_peer_test name reason)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} "-DREASON=${reason}" -P ${CMAKE_SOURCE_DIR}/cmake/peer-missing.cmake)
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped:")
endfunction()

# One test for each peer of the host that pkg-config did not find.
function(qz_report_missing_host_peers)
  get_property(missing GLOBAL PROPERTY QZ_MISSING_PEERS)
  if(missing)
    list(REMOVE_DUPLICATES missing)
  endif()
  foreach(peer ${missing})
    string(JOIN " " modules ${QZ_PEER_MODULES_${peer}})
    qz_add_missing_peer_test(peer_${peer} "no ${peer}: pkg-config does not find ${modules}")
  endforeach()
endfunction()
