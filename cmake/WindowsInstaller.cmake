# The Windows Installer package: build/windows/skyhop-<version>-x64.msi, made on every build that
# changes the program, by wixl (Debian's msitools) from cmake/skyhop.wxs.in. Per-machine: the
# program and its licence in Program Files\skyhop, a Start menu shortcut, an entry in the list of
# installed programs. Included by the top-level CMakeLists.txt for the Windows build only.
#
# Sets, for the tests: SKYHOP_MSI_FILE (the package), SKYHOP_MSI_STAGE_DIR (the configured
# skyhop.wxs and what it packs, where wixl runs), SKYHOP_WIXL and SKYHOP_MSI_UPGRADE_CODE.
if(NOT TARGET skyhop)
  return()
endif()
option(SKYHOP_BUILD_MSI "Build the Windows Installer package (needs wixl)" ON)
if(NOT SKYHOP_BUILD_MSI)
  return()
endif()
find_program(SKYHOP_WIXL wixl REQUIRED)

# The version the package carries, the program's unless told otherwise. Windows Installer compares
# only the first three fields when it decides what is newer (major and minor up to 255, the third
# up to 65535): a fourth field alone does not make an upgrade.
set(SKYHOP_MSI_VERSION ${PROJECT_VERSION}
    CACHE STRING "The version of the Windows Installer package")
if(NOT SKYHOP_MSI_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)(\\.[0-9]+)?$"
   OR CMAKE_MATCH_1 GREATER 255 OR CMAKE_MATCH_2 GREATER 255 OR CMAKE_MATCH_3 GREATER 65535)
  message(FATAL_ERROR "SKYHOP_MSI_VERSION '${SKYHOP_MSI_VERSION}' is no Windows Installer version "
                      "(major.minor.build[.any], at most 255.255.65535)")
endif()

# The product across all its versions, made once: every package of it carries the same upgrade
# code, or a newer version would install beside an older one instead of replacing it. Never
# change it; the tests hold it too. The components' codes are as fixed: each names its files'
# place on the player's machine.
set(SKYHOP_MSI_UPGRADE_CODE C55712D3-2A9B-47F5-AD8A-14FDCA93B5B4)
set(SKYHOP_MSI_PROGRAM_COMPONENT 77E19D33-B2E0-4F5D-8E42-B2844038F4EC)
set(SKYHOP_MSI_LICENCE_COMPONENT B36405B7-46B3-411C-8E85-89FD155E1E26)
# One version, one product code: derived from the two, so that every version has a code of its
# own (a major upgrade needs that) and a rebuild of the same version is the same product, which
# Windows Installer then refuses to install a second time rather than putting beside the first.
string(UUID SKYHOP_MSI_PRODUCT_CODE NAMESPACE ${SKYHOP_MSI_UPGRADE_CODE}
       NAME "${PROJECT_NAME}-x64-${SKYHOP_MSI_VERSION}" TYPE SHA1 UPPER)
# The publisher is the maintainer without the address.
string(REGEX REPLACE " *<.*$" "" SKYHOP_MSI_MANUFACTURER "${SKYHOP_MAINTAINER}")

# wixl finds sources only by names relative to where it runs, so everything it packs sits beside
# the configured source. The licence with Windows' line ends, for Notepad.
set(SKYHOP_MSI_STAGE_DIR ${PROJECT_BINARY_DIR}/installer)
set(SKYHOP_MSI_FILE ${PROJECT_BINARY_DIR}/${PROJECT_NAME}-${SKYHOP_MSI_VERSION}-x64.msi)
configure_file(${CMAKE_CURRENT_LIST_DIR}/skyhop.wxs.in ${SKYHOP_MSI_STAGE_DIR}/skyhop.wxs @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${SKYHOP_MSI_STAGE_DIR}/LICENSE.txt @ONLY
               NEWLINE_STYLE CRLF)
configure_file(${SKYHOP_ICO_FILE} ${SKYHOP_MSI_STAGE_DIR}/skyhop.ico COPYONLY)

# Two builds of the same commit make the same package, byte for byte. wixl packs each file with
# its modification time and writes a random package code and its own time into the summary
# information: the files get the time of the commit (or SOURCE_DATE_EPOCH's, when the builder
# sets one), and cmake/msi_summary.py overwrites the summary's code and times afterwards.
find_program(SKYHOP_MSI_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
execute_process(COMMAND ${SKYHOP_MSI_PYTHON3} -c "import olefile" RESULT_VARIABLE no_olefile
                OUTPUT_QUIET ERROR_QUIET)
if(no_olefile)
  message(FATAL_ERROR "${SKYHOP_MSI_PYTHON3} has no olefile module (Debian: python3-olefile), "
                      "which the Windows Installer package is made the same every time with")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(SKYHOP_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE SKYHOP_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE no_git ERROR_QUIET)
  if(no_git OR NOT SKYHOP_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    # Sources from outside git: no date to go by. 1980, the first that a cabinet file can hold.
    set(SKYHOP_SOURCE_DATE_EPOCH 315532800)
  endif()
endif()
set(packed skyhop.exe skyhop.ico LICENSE.txt)

# wixl says what it ignored or could not do on standard error and still succeeds (an attribute it
# does not know, a shortcut kind it lacks): any word from it fails the build.
add_custom_command(
  OUTPUT ${SKYHOP_MSI_FILE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:skyhop> skyhop.exe
  COMMAND touch -d @${SKYHOP_SOURCE_DATE_EPOCH} ${packed}
  COMMAND sh -c [[out=$1; shift; "$@" -o "$out" skyhop.wxs 2>wixl.log; status=$?; cat wixl.log >&2; if [ $status -ne 0 ] || [ -s wixl.log ]; then rm -f "$out"; exit 1; fi]]
          wixl ${SKYHOP_MSI_FILE} ${SKYHOP_WIXL} -a x64
  COMMAND ${SKYHOP_MSI_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/msi_summary.py ${SKYHOP_MSI_FILE}
          ${SKYHOP_SOURCE_DATE_EPOCH} ${SKYHOP_MSI_PRODUCT_CODE} ${packed} skyhop.wxs
  WORKING_DIRECTORY ${SKYHOP_MSI_STAGE_DIR}
  DEPENDS skyhop ${SKYHOP_MSI_STAGE_DIR}/skyhop.wxs ${SKYHOP_MSI_STAGE_DIR}/LICENSE.txt
          ${SKYHOP_MSI_STAGE_DIR}/skyhop.ico ${CMAKE_CURRENT_LIST_DIR}/msi_summary.py
  COMMENT "Making the Windows Installer package ${PROJECT_NAME}-${SKYHOP_MSI_VERSION}-x64.msi"
  VERBATIM)
add_custom_target(skyhop_msi ALL DEPENDS ${SKYHOP_MSI_FILE})
