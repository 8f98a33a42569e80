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
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/include)
  else()
    target_link_libraries(${name} PRIVATE quorza_core)
  endif()
  add_test(NAME ${name}
           COMMAND ${name} --gtest_output=xml:${CMAKE_BINARY_DIR}/test-results/${name}.xml)
  set_tests_properties(${name} PROPERTIES TIMEOUT 1200)
endfunction()
