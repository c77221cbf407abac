# -Wall -Wextra everywhere, both GCC and Clang clean; errors only when asked for
# (LUMIVEX_WERROR), so that a newer compiler's new warning stops no one's build but CI's.
add_library(lumivex_warnings INTERFACE)
target_compile_options(lumivex_warnings INTERFACE -Wall -Wextra $<$<BOOL:${LUMIVEX_WERROR}>:-Werror>)
# GCC 12 at -O3 reports an overlapping copy of exabytes inside the standard library's
# own "text" + std::string (GCC bug 105329): a false alarm about correct code, which
# stopped CI's Release build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(lumivex_warnings INTERFACE -Wno-restrict)
endif()

# Hardened as Debian builds its packages: the C library's checked variants of the
# string and memory calls where the compiler knows the sizes (they need the optimiser,
# and the sanitizers check the same calls their own way), and relocations made
# read-only after loading, all of them bound at load time. A packager's own
# _FORTIFY_SOURCE in CMAKE_CXX_FLAGS is kept; -U first, so that a compiler that
# defines it by default does not warn that it is redefined.
option(LUMIVEX_HARDENING "Build with -D_FORTIFY_SOURCE=2 and -z relro -z now" ON)
set(LUMIVEX_FORTIFY OFF)
if(LUMIVEX_HARDENING)
    if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE|-fsanitize=")
        set(LUMIVEX_FORTIFY ON)
        set(Optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
        add_compile_options("$<${Optimised}:-U_FORTIFY_SOURCE>" "$<${Optimised}:-D_FORTIFY_SOURCE=2>")
    endif()
    add_link_options("LINKER:-z,relro,-z,now")
endif()

# The project's version for the C++ code, from the one in project().
set(LUMIVEX_VERSION_TWEAK 0)
if(NOT PROJECT_VERSION_TWEAK STREQUAL "")
    set(LUMIVEX_VERSION_TWEAK ${PROJECT_VERSION_TWEAK})
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/LumivexVersion.h.in
               ${CMAKE_BINARY_DIR}/generated/version/LumivexVersion.h @ONLY)
add_library(lumivex_version INTERFACE)
target_include_directories(lumivex_version INTERFACE ${CMAKE_BINARY_DIR}/generated/version)

# The layout. Installed: programs in bin, the host libraries and the package modules
# together in a private folder, which programs reach through a RUNPATH relative to
# themselves (so an absolute CMAKE_INSTALL_LIBDIR works too). The build tree has the
# same two folders under fixed names, whatever the install directories say.
set(LUMIVEX_INSTALL_PRIVATEDIR ${CMAKE_INSTALL_LIBDIR}/lumivex)
set(LUMIVEX_BUILD_BINDIR ${CMAKE_BINARY_DIR}/bin)
set(LUMIVEX_BUILD_PRIVATEDIR ${CMAKE_BINARY_DIR}/lib/lumivex)
set(LUMIVEX_PRIVATEDIR_FROM_BIN ${CMAKE_INSTALL_FULL_LIBDIR}/lumivex)
cmake_path(RELATIVE_PATH LUMIVEX_PRIVATEDIR_FROM_BIN BASE_DIRECTORY ${CMAKE_INSTALL_FULL_BINDIR})
set(LUMIVEX_PROGRAM_RUNPATH "$ORIGIN/${LUMIVEX_PRIVATEDIR_FROM_BIN}")
# GNUInstallDirs names the documents' folder after the project as written in
# project(); the packages and every other folder say "lumivex".
if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
    set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/lumivex)
endif()
set(LUMIVEX_INSTALL_COMPLETIONDIR ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)

# Every symbol a module or host library uses must come from a library it declares,
# so that a layer that reaches past its dependencies fails to link instead of
# loading because the emulated IDE mapped the library already. The sanitizers'
# runtimes are only in the programs, so a shared object cannot hold to it there.
set(LUMIVEX_NO_UNDEFINED "LINKER:-z,defs")
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    set(LUMIVEX_NO_UNDEFINED "")
endif()

# A host platform library: a shared object with default visibility, so that the
# package modules that link it share its classes, globals and error types.
function(lumivex_host_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE lumivex_warnings)
    target_link_options(${name} PRIVATE ${LUMIVEX_NO_UNDEFINED})
    set_target_properties(${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${LUMIVEX_BUILD_PRIVATEDIR}
        INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${name} LIBRARY DESTINATION ${LUMIVEX_INSTALL_PRIVATEDIR})
endfunction()

# A program: in bin, in the build tree as installed, finding the private folder
# relative to itself.
function(lumivex_program name)
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${LUMIVEX_BUILD_BINDIR}
        INSTALL_RPATH "${LUMIVEX_PROGRAM_RUNPATH}")
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
