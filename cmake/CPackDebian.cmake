# What the .deb carries beyond the install layout, as Debian wants it. CPack runs this
# for each package after the staging install; it acts for the .deb alone:
#   usr/share/doc/<package>/copyright     machine-readable, from LICENSE
#   usr/share/doc/<package>/changelog.gz  CHANGELOG.md's releases as a Debian
#                                         changelog (the package is native: its
#                                         version has no Debian revision)
#   the man pages, gzip -9n compressed
#   the Depends field, from dpkg-shlibdeps. CPack's own run of it would add ldconfig
#   calls to the maintainer scripts for the private folder, which the dynamic linker
#   never searches, and which make a removal fail where ldconfig is not on the PATH.
# Everything runs in functions, so that nothing but Depends reaches CPack's variables.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()

function(lumivex_deb_compress File)
    find_program(LUMIVEX_GZIP gzip)
    if(NOT LUMIVEX_GZIP)
        message(FATAL_ERROR "CPackDebian.cmake: gzip is needed to compress ${File}")
    endif()
    execute_process(COMMAND "${LUMIVEX_GZIP}" -9nf "${File}" RESULT_VARIABLE Status
                    ERROR_VARIABLE Error)
    if(NOT Status EQUAL 0)
        message(FATAL_ERROR "CPackDebian.cmake: gzip ${File}: ${Error}")
    endif()
endfunction()

# LICENSE's holder, and its text as the Expat licence, which Debian's common licences
# do not hold.
function(lumivex_deb_copyright Docs)
    file(READ "${CPACK_RESOURCE_FILE_LICENSE}" Licence)
    if(NOT Licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*)$")
        message(FATAL_ERROR "CPackDebian.cmake: ${CPACK_RESOURCE_FILE_LICENSE} has no "
                            "'Copyright (c)' line before its text")
    endif()
    set(Holder "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" Text)
    string(REPLACE "\n\n" "\n.\n" Text "${Text}")
    string(REPLACE "\n" "\n " Text "${Text}")
    file(WRITE "${Docs}/copyright"
         "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
         "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
         "\n"
         "Files: *\n"
         "Copyright: ${Holder}\n"
         "License: Expat\n"
         "\n"
         "License: Expat\n"
         " ${Text}\n")
endfunction()

# CMake's lists split at semicolons, but not inside brackets: the changelog's text
# holds both, so they travel as placeholders.
function(lumivex_deb_encode Out Text)
    string(REPLACE ";" "<semicolon>" Text "${Text}")
    string(REPLACE "[" "<open>" Text "${Text}")
    string(REPLACE "]" "<close>" Text "${Text}")
    set(${Out} "${Text}" PARENT_SCOPE)
endfunction()
function(lumivex_deb_decode Out Text)
    string(REPLACE "<semicolon>" ";" Text "${Text}")
    string(REPLACE "<open>" "[" Text "${Text}")
    string(REPLACE "<close>" "]" Text "${Text}")
    set(${Out} "${Text}" PARENT_SCOPE)
endfunction()

# Text as lines of at most 79 columns, the first after First and the rest after Next;
# a word longer than the room stays whole.
function(lumivex_deb_wrap Out Text First Next)
    string(REGEX MATCHALL "[^ ]+" Words "${Text}")
    set(Result "")
    set(Line "${First}")
    set(Empty TRUE)
    foreach(Word IN LISTS Words)
        lumivex_deb_decode(Shown "${Line} ${Word}")
        string(LENGTH "${Shown}" Width)
        if(Empty)
            string(APPEND Line "${Word}")
        elseif(Width GREATER 79)
            string(APPEND Result "${Line}\n")
            set(Line "${Next}${Word}")
        else()
            string(APPEND Line " ${Word}")
        endif()
        set(Empty FALSE)
    endforeach()
    set(${Out} "${Result}${Line}\n" PARENT_SCOPE)
endfunction()

# Debian's date line for a day: days since 1970-01-01 (a Thursday) give the day of the
# week, counted in 400-year eras of years that begin in March, so that the leap day
# ends the year.
function(lumivex_deb_date Out Year Month Day)
    set(Y ${Year})
    if(Month LESS_EQUAL 2)
        math(EXPR Y "${Y} - 1")
    endif()
    math(EXPR Era "${Y} / 400")
    math(EXPR YearOfEra "${Y} - ${Era} * 400")
    if(Month GREATER 2)
        math(EXPR MonthFromMarch "${Month} - 3")
    else()
        math(EXPR MonthFromMarch "${Month} + 9")
    endif()
    math(EXPR DayOfYear "(153 * ${MonthFromMarch} + 2) / 5 + ${Day} - 1")
    math(EXPR DayOfEra "${YearOfEra} * 365 + ${YearOfEra} / 4 - ${YearOfEra} / 100 + ${DayOfYear}")
    math(EXPR Days "${Era} * 146097 + ${DayOfEra} - 719468")
    math(EXPR WeekdayIndex "(${Days} % 7 + 10) % 7")
    set(Weekdays Mon Tue Wed Thu Fri Sat Sun)
    list(GET Weekdays ${WeekdayIndex} Weekday)
    math(EXPR MonthIndex "${Month} - 1")
    set(Months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET Months ${MonthIndex} MonthName)
    set(${Out} "${Weekday}, ${Day} ${MonthName} ${Year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# One entry per release of CHANGELOG.md, newest first as it orders them, each item a
# '*' line under its section's heading. What is not released yet belongs to no
# package's version, so it stays out; the newest release must be the package's.
function(lumivex_deb_changelog Docs)
    file(READ "${CPACK_LUMIVEX_CHANGELOG}" Lines)
    lumivex_deb_encode(Lines "${Lines}")
    string(REPLACE "\n" ";" Lines "${Lines}")
    set(Entries "")
    set(Release "")
    set(Item "")
    set(Body "")
    macro(end_item)
        if(NOT Item STREQUAL "")
            lumivex_deb_wrap(Wrapped "${Item}" "  * " "    ")
            string(APPEND Body "${Wrapped}")
            set(Item "")
        endif()
    endmacro()
    macro(end_release)
        end_item()
        if(NOT Release STREQUAL "")
            string(APPEND Entries
                   "${CPACK_PACKAGE_NAME} (${Release}) unstable; urgency=medium\n\n"
                   "${Body}\n -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${Date}\n\n")
        endif()
        set(Release "")
        set(Body "")
    endmacro()
    foreach(Line IN LISTS Lines)
        if(Line MATCHES "^## ")
            end_release()
            set(Heading "^## <open>([0-9][^ ]*)<close> - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
            if(Line MATCHES "${Heading}")
                set(Release "${CMAKE_MATCH_1}")
                lumivex_deb_date(Date ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
                if(Entries STREQUAL "" AND NOT Release STREQUAL CPACK_PACKAGE_VERSION)
                    message(FATAL_ERROR "CPackDebian.cmake: the newest release in "
                                        "${CPACK_LUMIVEX_CHANGELOG} is ${Release}, the "
                                        "package's version is ${CPACK_PACKAGE_VERSION}")
                endif()
            endif()
        elseif(Release STREQUAL "")
            # Before the first release, or in the unreleased section.
        elseif(Line MATCHES "^### (.*)$")
            end_item()
            if(NOT Body STREQUAL "")
                string(APPEND Body "\n")
            endif()
            string(APPEND Body "  ${CMAKE_MATCH_1}:\n")
        elseif(Line MATCHES "^- (.*)$")
            end_item()
            set(Item "${CMAKE_MATCH_1}")
        elseif(Line MATCHES "^  +(.*)$" AND NOT Item STREQUAL "")
            string(APPEND Item " ${CMAKE_MATCH_1}")
        elseif(Line MATCHES "^<open>")
            # Link definitions follow the last release.
            end_release()
        endif()
    endforeach()
    end_release()
    if(Entries STREQUAL "")
        message(FATAL_ERROR "CPackDebian.cmake: ${CPACK_LUMIVEX_CHANGELOG} names no release")
    endif()
    string(REPLACE "**" "" Entries "${Entries}")
    lumivex_deb_decode(Entries "${Entries}")
    string(REGEX REPLACE "\n\n$" "\n" Entries "${Entries}")
    file(WRITE "${Docs}/changelog" "${Entries}")
    lumivex_deb_compress("${Docs}/changelog")
endfunction()

# dpkg-shlibdeps reads a debian/control in its working folder, so it runs beside the
# staging folder, not in it (whatever is there goes into the package).
function(lumivex_deb_depends Out Stage)
    file(GLOB_RECURSE Files LIST_DIRECTORIES false "${Stage}/*")
    set(Elf "")
    foreach(File IN LISTS Files)
        file(READ "${File}" Magic LIMIT 4 HEX)
        if(Magic STREQUAL "7f454c46")
            list(APPEND Elf "${File}")
        endif()
    endforeach()
    set(Work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
    file(REMOVE_RECURSE "${Work}")
    file(WRITE "${Work}/debian/control" "")
    execute_process(COMMAND "${CPACK_LUMIVEX_DPKG_SHLIBDEPS}" "-l${CPACK_LUMIVEX_PRIVATE_DIR}"
                            --ignore-missing-info -O ${Elf}
                    WORKING_DIRECTORY "${Work}" RESULT_VARIABLE Status
                    OUTPUT_VARIABLE Output ERROR_VARIABLE Error)
    file(REMOVE_RECURSE "${Work}")
    if(NOT Status EQUAL 0 OR NOT Output MATCHES "shlibs:Depends=([^\n]*)")
        message(FATAL_ERROR "CPackDebian.cmake: dpkg-shlibdeps failed:\n${Output}${Error}")
    endif()
    set(${Out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(lumivex_deb_prepare)
    # Debian's place for the two documents, whatever CMAKE_INSTALL_DOCDIR says.
    set(Docs "${CPACK_TEMPORARY_DIRECTORY}/usr/share/doc/${CPACK_PACKAGE_NAME}")
    file(MAKE_DIRECTORY "${Docs}")
    lumivex_deb_copyright("${Docs}")
    lumivex_deb_changelog("${Docs}")
    file(GLOB_RECURSE Files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
    list(FILTER Files INCLUDE REGEX "/man/man[1-9]/[^/]+\\.[1-9]$")
    foreach(Page IN LISTS Files)
        lumivex_deb_compress("${Page}")
    endforeach()
    if(CPACK_LUMIVEX_DPKG_SHLIBDEPS)
        lumivex_deb_depends(Depends "${CPACK_TEMPORARY_DIRECTORY}")
        set(CPACK_DEBIAN_PACKAGE_DEPENDS "${Depends}" PARENT_SCOPE)
    endif()
endfunction()

lumivex_deb_prepare()
