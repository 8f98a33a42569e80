# The library's code is compiled once; the objects make a static archive
# (linked by the unit tests) and the library file "quorza_v111e.library",
# which exports nothing but its resident tag and _start.
set(QZ_LIBRARY_FLAGS -fno-exceptions -fno-rtti -fvisibility=hidden
    -fvisibility-inlines-hidden -Wall -Wextra -Werror)

file(GLOB_RECURSE QZ_LIBRARY_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/frame/*.cpp
     ${CMAKE_SOURCE_DIR}/crypto/*.cpp
     ${CMAKE_SOURCE_DIR}/ssl/*.cpp
     ${CMAKE_SOURCE_DIR}/m68k/*.cpp)
# The program entry point exists only in the library file: a test program
# has its own.
set(QZ_START_SOURCE ${CMAKE_SOURCE_DIR}/frame/start.cpp)
list(REMOVE_ITEM QZ_LIBRARY_SOURCES ${QZ_START_SOURCE})
# Back ends written with the AltiVec built-ins (files named *_altivec.cpp)
# are compiled for the vector unit; like the assembly ones they exist only
# with the PowerPC back ends, chosen at run time by the capability word.
file(GLOB_RECURSE QZ_LIBRARY_ALTIVEC_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/crypto/*_altivec.cpp)
if(QZ_LIBRARY_ALTIVEC_SOURCES)
  list(REMOVE_ITEM QZ_LIBRARY_SOURCES ${QZ_LIBRARY_ALTIVEC_SOURCES})
endif()
if(QZ_PPC_ASM)
  enable_language(ASM)
  file(GLOB_RECURSE QZ_LIBRARY_ASM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/crypto/*.S)
  list(APPEND QZ_LIBRARY_SOURCES ${QZ_LIBRARY_ASM_SOURCES} ${QZ_LIBRARY_ALTIVEC_SOURCES})
  set_source_files_properties(${QZ_LIBRARY_ALTIVEC_SOURCES} PROPERTIES COMPILE_OPTIONS -maltivec)
endif()

# The interface slots are bound at build time to the operations that the
# headers declare, so that building an operation binds its slot.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB QZ_OPERATION_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/include/tolvane/*.h)
file(GLOB QZ_FRAME_OPERATION_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/frame/interface_operations.h)
list(APPEND QZ_OPERATION_HEADERS ${QZ_FRAME_OPERATION_HEADERS})
set(QZ_GENERATED ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
    OUTPUT ${QZ_GENERATED}/frame/slot_bindings.inc ${QZ_GENERATED}/interfaces/quorza_headers.inc
           ${QZ_GENERATED}/interface_report.txt ${QZ_GENERATED}/proto/quorza.h
           ${QZ_GENERATED}/interfaces/quorza_members.inc ${QZ_GENERATED}/interfaces/quorza_member_kinds.inc
           ${QZ_GENERATED}/inline4/quorza.h ${QZ_GENERATED}/m68k/entries.inc
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/bind-slots
            ${CMAKE_SOURCE_DIR}/frame/slot_table.inc ${QZ_GENERATED} ${QZ_OPERATION_HEADERS}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/bind-slots ${CMAKE_SOURCE_DIR}/tools/declarations.py
            ${CMAKE_SOURCE_DIR}/frame/slot_table.inc ${QZ_OPERATION_HEADERS}
    COMMENT "Binding the interface slots")
list(APPEND QZ_LIBRARY_SOURCES ${QZ_GENERATED}/frame/slot_bindings.inc)

# The built-in object table and its sorted indexes come from the data file.
add_custom_command(
    OUTPUT ${QZ_GENERATED}/crypto/objects/obj_dat.inc
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/gen-obj-dat
            ${CMAKE_SOURCE_DIR}/crypto/objects/objects.txt ${QZ_GENERATED}/crypto/objects/obj_dat.inc
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen-obj-dat ${CMAKE_SOURCE_DIR}/crypto/objects/objects.txt
    COMMENT "Writing the object table")
list(APPEND QZ_LIBRARY_SOURCES ${QZ_GENERATED}/crypto/objects/obj_dat.inc)

# And the public macros of every row.
add_custom_command(
    OUTPUT ${QZ_GENERATED}/tolvane/obj_mac.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QZ_GENERATED}/tolvane
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/gen-obj-mac
            ${CMAKE_SOURCE_DIR}/crypto/objects/objects.txt ${QZ_GENERATED}/tolvane/obj_mac.h
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen-obj-mac ${CMAKE_SOURCE_DIR}/crypto/objects/objects.txt
    COMMENT "Writing the object macros")
list(APPEND QZ_LIBRARY_SOURCES ${QZ_GENERATED}/tolvane/obj_mac.h)

# The typed stacks' forms, for every DEFINE_STACK_OF of the public headers.
add_custom_command(
    OUTPUT ${QZ_GENERATED}/tolvane/typed_stacks.h
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/gen-typed-stacks
            ${QZ_GENERATED}/tolvane/typed_stacks.h ${QZ_OPERATION_HEADERS}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen-typed-stacks ${QZ_OPERATION_HEADERS}
    COMMENT "Writing the typed stacks' forms")
list(APPEND QZ_LIBRARY_SOURCES ${QZ_GENERATED}/tolvane/typed_stacks.h)

# The built-in elliptic curves come from their data file.
add_custom_command(
    OUTPUT ${QZ_GENERATED}/crypto/ec/ec_curve_data.inc
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/gen-ec-curves
            ${CMAKE_SOURCE_DIR}/crypto/ec/curves.txt ${QZ_GENERATED}/crypto/ec/ec_curve_data.inc
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen-ec-curves ${CMAKE_SOURCE_DIR}/crypto/ec/curves.txt
    COMMENT "Writing the curve table")
list(APPEND QZ_LIBRARY_SOURCES ${QZ_GENERATED}/crypto/ec/ec_curve_data.inc)

add_library(quorza_objects OBJECT ${QZ_LIBRARY_SOURCES})
# The compiler line that TOLVANE_version reports.
string(TOUPPER "${CMAKE_BUILD_TYPE}" QZ_BUILD_TYPE)
string(JOIN " " QZ_COMPILER_LINE ${CMAKE_CXX_COMPILER} ${CMAKE_CXX_FLAGS}
       ${CMAKE_CXX_FLAGS_${QZ_BUILD_TYPE}} ${QZ_LIBRARY_FLAGS})
set_source_files_properties(${CMAKE_SOURCE_DIR}/crypto/cversion.cpp PROPERTIES
    COMPILE_DEFINITIONS "QZ_COMPILER_FLAGS=\"${QZ_COMPILER_LINE}\"")
# The Montgomery columns are dot products, which the compiler turns into
# vector code only with a cost model that allows a scalar remainder loop.
set_source_files_properties(${CMAKE_SOURCE_DIR}/crypto/bn/bn_mont_words.cpp PROPERTIES
    COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-fvect-cost-model=cheap>)
target_include_directories(quorza_objects PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include
                           ${QZ_GENERATED})
target_compile_options(quorza_objects PRIVATE ${QZ_LIBRARY_FLAGS})
if(QZ_PPC_ASM)
  target_compile_definitions(quorza_objects PUBLIC QZ_PPC_ASM=1)
endif()

add_library(quorza_core STATIC $<TARGET_OBJECTS:quorza_objects>)
target_include_directories(quorza_core PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
if(QZ_PPC_ASM)
  target_compile_definitions(quorza_core PUBLIC QZ_PPC_ASM=1)
endif()

add_library(quorza_library SHARED $<TARGET_OBJECTS:quorza_objects> ${QZ_START_SOURCE})
target_include_directories(quorza_library PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
target_compile_options(quorza_library PRIVATE ${QZ_LIBRARY_FLAGS})
target_link_options(quorza_library PRIVATE
    -Wl,--version-script=${CMAKE_SOURCE_DIR}/frame/exports.map -Wl,-z,defs)
set_target_properties(quorza_library PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME "quorza_v111e.library"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/libs
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/frame/exports.map)
set(QZ_LIBS_DIR ${CMAKE_BINARY_DIR}/libs)
