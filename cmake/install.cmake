# What an application needs, as `cmake --install` lays it out:
#   libs/quorza_v111e.library   the library file (assign LIBS: to this folder)
#   include/                    the public headers, the interface record, the
#                               call forms (proto/, inline4/) and the
#                               stand-in's types and start-up calls
#   lib/libplatform.a           the platform stand-in an application runs on
install(TARGETS quorza_library LIBRARY DESTINATION libs)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/ DESTINATION include)
install(FILES ${QZ_GENERATED}/interfaces/quorza_headers.inc ${QZ_GENERATED}/interfaces/quorza_members.inc
        DESTINATION include/interfaces)
install(FILES ${QZ_GENERATED}/tolvane/obj_mac.h ${QZ_GENERATED}/tolvane/typed_stacks.h
        DESTINATION include/tolvane)
install(FILES ${QZ_GENERATED}/proto/quorza.h DESTINATION include/proto)
install(FILES ${QZ_GENERATED}/inline4/quorza.h DESTINATION include/inline4)
install(FILES ${CMAKE_SOURCE_DIR}/platform/types.h ${CMAKE_SOURCE_DIR}/platform/standin_app.h
        DESTINATION include/platform)
install(TARGETS platform ARCHIVE DESTINATION lib)
