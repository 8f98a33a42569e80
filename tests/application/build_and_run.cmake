# Installs the build into PREFIX, compiles SOURCES against it as an
# application would, and runs the program (under EMULATOR on a cross build).
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
set(program ${PREFIX}/application)
execute_process(COMMAND ${COMPILER} -std=c99 -Wall -Wextra -pedantic -Werror ${flags} ${SOURCES}
                        -I${PREFIX}/include -L${PREFIX}/lib -lplatform -lstdc++ -lpthread -ldl -o ${program}
                RESULT_VARIABLE compiled)
if(NOT compiled EQUAL 0)
  message(FATAL_ERROR "the application does not compile against the installed headers")
endif()
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND ${emulator} ${program} ${PREFIX}/libs RESULT_VARIABLE ran)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "the application failed (${ran})")
endif()
