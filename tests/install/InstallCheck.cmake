# Installs the build (MODE prefix), or makes and unpacks its .tar.gz (archive) or its
# .deb (deb), and checks what a user gets: the layout, the programs run from another
# working directory, the man pages read by man; for the .deb also what Debian asks of
# a package, by lintian where it is installed.
#   BUILD_DIR WORK CPACK VERSION  BINDIR LIBDIR MANDIR DOCDIR COMPLETIONDIR DATADIR (relative)
#   DAP  whether lumivex-dap is built;  VSIX  the editor extension's package, when made
#   FORTIFY  ON where the build's compiler had -D_FORTIFY_SOURCE=2
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/elsewhere")
set(ManSuffix "")

set(Problems "")
macro(problem Text)
    string(APPEND Problems "${Text}\n")
endmacro()

function(run Name)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE Status OUTPUT_VARIABLE Out
                    ERROR_VARIABLE Err WORKING_DIRECTORY "${WORK}/elsewhere")
    set(${Name}_STATUS "${Status}" PARENT_SCOPE)
    set(${Name}_OUT "${Out}" PARENT_SCOPE)
    set(${Name}_ERR "${Err}" PARENT_SCOPE)
endfunction()

function(make_package Generator)
    run(Cpack "${CPACK}" -G ${Generator} -B "${WORK}/packages" --config "${BUILD_DIR}/CPackConfig.cmake")
    if(NOT Cpack_STATUS EQUAL 0)
        message(FATAL_ERROR "cpack -G ${Generator} failed:\n${Cpack_OUT}${Cpack_ERR}")
    endif()
endfunction()

if(MODE STREQUAL "prefix")
    run(Install "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK}/root")
    if(NOT Install_STATUS EQUAL 0)
        message(FATAL_ERROR "cmake --install failed:\n${Install_OUT}${Install_ERR}")
    endif()
    set(Root "${WORK}/root")
elseif(MODE STREQUAL "archive")
    make_package(TGZ)
    file(GLOB Archive "${WORK}/packages/lumivex-${VERSION}-*.tar.gz")
    if(NOT Archive)
        message(FATAL_ERROR "cpack made no lumivex-${VERSION}-*.tar.gz")
    endif()
    file(ARCHIVE_EXTRACT INPUT "${Archive}" DESTINATION "${WORK}/unpacked")
    cmake_path(GET Archive FILENAME Top)
    string(REGEX REPLACE "\\.tar\\.gz$" "" Top "${Top}")
    set(Root "${WORK}/unpacked/${Top}")
elseif(MODE STREQUAL "deb")
    make_package(DEB)
    file(GLOB Deb "${WORK}/packages/lumivex_${VERSION}_*.deb")
    if(NOT Deb)
        message(FATAL_ERROR "cpack made no lumivex_${VERSION}_*.deb")
    endif()
    find_program(DpkgDeb dpkg-deb)
    if(NOT DpkgDeb)
        message(FATAL_ERROR "dpkg-deb is needed to read the .deb")
    endif()
    foreach(Field Package Version Maintainer Description Depends)
        run(Control "${DpkgDeb}" --field "${Deb}" ${Field})
        string(STRIP "${Control_OUT}" Value)
        if(Value STREQUAL "")
            problem("the .deb has no ${Field} field")
        endif()
        set(Deb_${Field} "${Value}")
    endforeach()
    if(NOT Deb_Package STREQUAL "lumivex" OR NOT Deb_Version STREQUAL VERSION)
        problem("the .deb is '${Deb_Package}' '${Deb_Version}', expected 'lumivex' '${VERSION}'")
    endif()
    foreach(Library libc6 libstdc\\+\\+6)
        if(NOT Deb_Depends MATCHES "(^|, )${Library}( |,|$)")
            problem("the .deb does not depend on ${Library}: ${Deb_Depends}")
        endif()
    endforeach()
    run(Extract "${DpkgDeb}" -x "${Deb}" "${WORK}/unpacked")
    # A .deb installs under /usr.
    set(Root "${WORK}/unpacked/usr")
    # No maintainer scripts: nothing to run on installing or removing, so a removal
    # cannot stop half done.
    run(Control "${DpkgDeb}" --control "${Deb}" "${WORK}/control")
    file(GLOB ControlFiles RELATIVE "${WORK}/control" "${WORK}/control/*")
    list(SORT ControlFiles)
    if(NOT ControlFiles STREQUAL "control;md5sums")
        problem("the .deb's control archive holds more than control and md5sums: ${ControlFiles}")
    endif()
    # Debian's documents in Debian's place; the man pages are compressed.
    foreach(File copyright changelog.gz)
        if(NOT EXISTS "${WORK}/unpacked/usr/share/doc/lumivex/${File}")
            problem("the .deb has no /usr/share/doc/lumivex/${File}")
        endif()
    endforeach()
    set(ManSuffix ".gz")
else()
    message(FATAL_ERROR "MODE must be prefix, archive or deb")
endif()

# The layout: programs in bin, every library in the private folder and none beside it.
set(Private "${Root}/${LIBDIR}/lumivex")
set(Expected lumivex-convert lumivex-ide)
set(Pages lumivex-ide lumivex-convert)
set(Optional "")
if(DAP)
    list(APPEND Expected lumivex-dap)
    list(APPEND Pages lumivex-dap)
    list(APPEND Optional "${BINDIR}/lumivex-dap" "${MANDIR}/man1/lumivex-dap.1${ManSuffix}")
endif()
if(VSIX)
    get_filename_component(VsixName "${VSIX}" NAME)
    list(APPEND Optional "${DATADIR}/lumivex/${VsixName}")
endif()
foreach(File
        "${BINDIR}/lumivex-ide" "${BINDIR}/lumivex-convert"
        "${LIBDIR}/lumivex/Lumivex90.so" "${LIBDIR}/lumivex/Lumivex100.so"
        "${LIBDIR}/lumivex/Lumivex110.so" "${LIBDIR}/lumivex/liblumivex_rtl.so"
        "${LIBDIR}/lumivex/liblumivex_ide.so" "${LIBDIR}/lumivex/liblumivex_debugger.so"
        "${LIBDIR}/lumivex/lumivex-exec"
        "${MANDIR}/man1/lumivex-ide.1${ManSuffix}" "${MANDIR}/man1/lumivex-convert.1${ManSuffix}"
        "${COMPLETIONDIR}/lumivex-ide" "${COMPLETIONDIR}/lumivex-convert"
        "${DOCDIR}/README.md" "${DOCDIR}/LICENSE" "${DOCDIR}/CHANGELOG.md"
        "${DOCDIR}/examples/demo.ide" "${DOCDIR}/examples/debug.ide"
        "${DOCDIR}/examples/Greeting.pas" ${Optional})
    if(NOT EXISTS "${Root}/${File}")
        problem("missing: ${File}")
    endif()
endforeach()
file(GLOB Public LIST_DIRECTORIES true RELATIVE "${Root}/${LIBDIR}" "${Root}/${LIBDIR}/*")
if(NOT Public STREQUAL "lumivex")
    problem("${LIBDIR} holds more than the private folder: ${Public}")
endif()
file(GLOB Programs RELATIVE "${Root}/${BINDIR}" "${Root}/${BINDIR}/*")
list(SORT Programs)
list(SORT Expected)
if(NOT Programs STREQUAL Expected)
    problem("${BINDIR} holds other than the programs ${Expected}: ${Programs}")
endif()

# The programs find their libraries relative to themselves, not in the build tree.
find_program(Readelf readelf)
if(Readelf)
    foreach(Program IN LISTS Expected)
        run(Dynamic "${Readelf}" -d "${Root}/${BINDIR}/${Program}")
        if(NOT Dynamic_OUT MATCHES "R(UN)?PATH[^\n]*\\[\\$ORIGIN/[^]:]*lumivex\\]")
            problem("${Program} has no RUNPATH relative to itself:\n${Dynamic_OUT}")
        endif()
        if(Dynamic_OUT MATCHES "${BUILD_DIR}")
            problem("${Program} names the build tree:\n${Dynamic_OUT}")
        endif()
    endforeach()
endif()

set(Clean "${CMAKE_COMMAND}" -E env --unset=LANG --unset=LC_ALL --unset=LC_TIME)

# The demo shows every step from another working directory.
run(Demo ${Clean} "${Root}/${BINDIR}/lumivex-ide")
if(NOT Demo_STATUS EQUAL 0 OR NOT Demo_OUT MATCHES "^Lumivex in an emulated Delphi 2007 IDE")
    problem("the demo: exit ${Demo_STATUS}\n${Demo_OUT}${Demo_ERR}")
endif()
run(Version "${Root}/${BINDIR}/lumivex-ide" --version)
if(NOT Version_OUT MATCHES "^lumivex-ide ${VERSION}\n")
    problem("lumivex-ide --version: ${Version_OUT}${Version_ERR}")
endif()

if(DAP)
    run(DapVersion "${Root}/${BINDIR}/lumivex-dap" --version)
    if(NOT DapVersion_OUT MATCHES "^lumivex-dap ${VERSION}\n")
        problem("lumivex-dap --version: ${DapVersion_OUT}${DapVersion_ERR}")
    endif()
endif()

# lumivex-convert as the README shows it.
foreach(Case
        "datetime^^39448.75~1/1/2008 6:00:00 PM\n"
        "unquote^^--lf^^'It''s'#$D#$A'done'~It''s\ndone\n"
        "--locale^^de-DE^^datetime^^39448,75~01.01.2008 18:00:00\n"
        "datetime^^--short=yyyy-mm-dd^^--long=hh:nn:ss.zzz^^39449.7952435764~2008-01-02 19:05:09.045\n")
    string(REPLACE "~" ";" Fields "${Case}")
    list(GET Fields 0 Args)
    list(GET Fields 1 Expected)
    string(REPLACE "^^" ";" Args "${Args}")
    run(Convert ${Clean} "${Root}/${BINDIR}/lumivex-convert" ${Args})
    if(NOT Convert_STATUS EQUAL 0 OR NOT Convert_OUT STREQUAL Expected)
        problem("lumivex-convert ${Args}: exit ${Convert_STATUS}, wrote '${Convert_OUT}'${Convert_ERR}")
    endif()
endforeach()

# The man pages read without a warning.
find_program(Man man)
if(Man)
    foreach(Page IN LISTS Pages)
        run(Read ${CMAKE_COMMAND} -E env MANWIDTH=80 "${Man}" --warnings -l -P cat
                 "${Root}/${MANDIR}/man1/${Page}.1${ManSuffix}")
        if(NOT Read_STATUS EQUAL 0 OR NOT Read_OUT MATCHES "NAME\n +${Page} " OR
           NOT Read_OUT MATCHES "EXIT STATUS" OR NOT Read_ERR STREQUAL "")
            problem("man -l ${Page}.1: exit ${Read_STATUS}\n${Read_ERR}${Read_OUT}")
        endif()
    endforeach()
else()
    message(STATUS "SKIPPED: man is not installed, so the man pages were not read")
endif()

# lintian, as Debian checks a package: no error and no warning, and every program and
# library linked to be read-only after relocation and bound at load time.
if(MODE STREQUAL "deb")
    find_program(Lintian lintian)
    if(Lintian)
        run(Lint "${Lintian}" --info --no-tag-display-limit "${Deb}")
        string(REGEX MATCHALL "(^|\n)(E|W): [^\n]*" Complaints "${Lint_OUT}")
        string(REGEX MATCHALL "(^|\n)I: [^\n]*hardening-no-(bindnow|relro)[^\n]*" Unhardened
               "${Lint_OUT}")
        if(NOT Lint_STATUS EQUAL 0 OR Complaints OR Unhardened)
            problem("lintian: exit ${Lint_STATUS}\n${Lint_OUT}${Lint_ERR}")
        endif()
    else()
        message(STATUS "SKIPPED: lintian is not installed, so the .deb was not checked by it")
    endif()
endif()

# Where the build was fortified, the C library's checked calls are in use.
if(FORTIFY AND Readelf)
    set(Checked FALSE)
    file(GLOB_RECURSE Binaries "${Root}/${BINDIR}/*" "${Private}/*")
    foreach(Binary IN LISTS Binaries)
        run(Symbols "${Readelf}" --dyn-syms --wide "${Binary}")
        if(Symbols_OUT MATCHES "UND __[a-z_]+_chk")
            set(Checked TRUE)
        endif()
    endforeach()
    if(NOT Checked)
        problem("no program or library calls a checked (_FORTIFY_SOURCE) function")
    endif()
endif()

if(NOT Problems STREQUAL "")
    message(FATAL_ERROR "${MODE}:\n${Problems}")
endif()
file(REMOVE_RECURSE "${WORK}")
