# Warnings are errors everywhere; both GCC and Clang must stay clean.
add_library(lumivex_warnings INTERFACE)
target_compile_options(lumivex_warnings INTERFACE -Wall -Wextra -Werror)

# A host platform library: a shared object with default visibility, so that the
# package modules that link it share its classes, globals and error types.
function(lumivex_host_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE lumivex_warnings)
    set_target_properties(${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}
        INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()
