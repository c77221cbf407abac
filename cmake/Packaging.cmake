# The packages: a .tar.gz of the install layout and a .deb, both made by CPack
# from the install rules (cpack in the build folder, or the package target).
set(CPACK_PACKAGE_NAME lumivex)
set(CPACK_PACKAGE_VENDOR "The Lumivex authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Debugger visualizers for the Delphi 2005-2007 IDE, with an emulated IDE")
# In lines of at most 80 columns, as the .deb's control file shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Lumivex adds date and time and multiline string views to the watch list"
    "and a Modifiers button to the Evaluate/Modify dialog of the Delphi 2005,"
    "2006 and 2007 IDE."
    ""
    "This package holds its three package modules, the substitute host they"
    "run on, lumivex-ide (an emulated IDE that loads them and shows the"
    "debugger's windows in the terminal), lumivex-dap (the same IDE as a Debug"
    "Adapter Protocol server, for editors) and lumivex-convert (the plug-in's"
    "conversions as a filter).")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\\\.git/" "/\\\\.cache/")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}")
set(CPACK_STRIP_FILES ON)

# Who answers for the .deb, in its Maintainer field and its changelog: a packager's
# own name and address. The default's domain is reserved as never to be real, and
# still a domain (lintian refuses an address at localhost, an earlier default).
if("$CACHE{LUMIVEX_PACKAGE_MAINTAINER}" STREQUAL "The Lumivex authors <lumivex@localhost>")
    unset(LUMIVEX_PACKAGE_MAINTAINER CACHE)
endif()
set(LUMIVEX_PACKAGE_MAINTAINER "The Lumivex authors <maintainers@lumivex.invalid>" CACHE STRING
    "The Maintainer of the .deb, as 'Name <address>'")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMIVEX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "man-db, bash-completion")
# The .deb's copyright file, changelog, compressed man pages and run-time
# dependencies: CPackDebian.cmake makes them in the staging folder. The dependencies
# are those of the programs and libraries as built, found by dpkg-shlibdeps where it
# is, with the private folder searched for the host libraries.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CPackDebian.cmake)
set(CPACK_LUMIVEX_CHANGELOG ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
find_program(LUMIVEX_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(LUMIVEX_DPKG_SHLIBDEPS)
if(LUMIVEX_DPKG_SHLIBDEPS)
    set(CPACK_LUMIVEX_DPKG_SHLIBDEPS ${LUMIVEX_DPKG_SHLIBDEPS})
    set(CPACK_LUMIVEX_PRIVATE_DIR ${LUMIVEX_BUILD_PRIVATEDIR})
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libutf8proc2")
endif()

include(CPack)
