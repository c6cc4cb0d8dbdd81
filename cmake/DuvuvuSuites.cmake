# Run by the build whenever a test binary changes (cmake -DSETTINGS=<file> -P
# ...): lists its cases and writes the ctest entries. Neighbouring suites share
# an entry, named after them all ("SuiteA+SuiteB"), until it holds about 20
# cases or 8 suites: a sanitized process start-up (runtime, SDL, GL, and the
# leak check at exit) costs more than most suites.
# Suites named in SUITES_PRIVATE get one entry per case on an X server of
# their own, labelled private_display; a value-parameterised one, listed as
# "Prefix/Suite", is named without its prefix and gets one entry per row
# ("Prefix/Suite.Case/Row"), so that rows that each start the program do not
# share one entry's time; those of a suite with rows_per_entry_<Suite> below
# share an entry that many at a time ("Prefix/Suite.Case/Row+Row+..."). So do the suites of SUITES_SCREENS
# ("Suite=WxHxD" each), on a server with that screen: an Xvfb, whose heads
# are several sizes joined by "+" ("Suite=WxHxD+WxHxD"), or an Xorg whose
# screen RandR can resize ("Suite=xorg:WxHxD").
#
# SETTINGS sets SUITES_EXECUTABLE, SUITES_EMULATOR (command list in front of
# it), SUITES_WORKDIR, SUITES_OUTPUT, SUITES_DISPLAY (none or the shared
# display's folder), SUITES_FIXTURE (empty or the shared display's fixture),
# SUITES_RUN and SUITES_RUN_FIXTURE (the folder of the runs' records and the
# run's fixture, tests/test-run), SUITES_PRIVATE and SUITES_SCREENS.
include("${SETTINGS}")

set(size "[1-9][0-9]*x[1-9][0-9]*x[1-9][0-9]*")
foreach(pair IN LISTS SUITES_SCREENS)
  if(NOT pair MATCHES "^([A-Za-z0-9_]+)=(${size}(\\+${size})*|xorg:${size})$")
    message(FATAL_ERROR "PRIVATE_SCREENS entry is not Suite=WIDTHxHEIGHTxDEPTH[+...] nor Suite=xorg:WIDTHxHEIGHTxDEPTH: ${pair}")
  endif()
  list(APPEND SUITES_PRIVATE "${CMAKE_MATCH_1}")
  set(screen_of_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()

set(skip_status 77)  # tests/support/TestMain.h

# Suites whose cases each take most of a minute of a sanitized process's
# time on a quiet machine, or start and end whole runs of the test harness
# with their servers, users and namespaces: an entry per case, on the shared
# display still. Grouped, they would come near ctest's timeout on a machine
# busy with four times its cores.
set(long_suites WholeGameTest CommandQueueTest DamagedPlistFilesTest LevelChangeTest RegenerateAssets ScoresFlowTest
                TestRunLeftovers TestRunCheck TestRunNeighbours TestRunAcrossNamespaces TestRunNamespaces
                TestRunContainerRoot TestRunOtherUsers TestRunPlantedRecords TestRunNotARunsFolder TestRunUsersFolder
                TestRunFolders TestRunSharedTree TestRunOthersFolderOfRuns TestRunExchangedFolder DisplayGuardNamespaces
                TestRunStaleSockets TestRunRecordsAServer TestRunKilledCase TestRunStopWithoutRecords TestRunPools
                TestRunLeftPools TestRunLockWait TestRunNeighbourLinks TestRunNamedPipes)

# Private suites whose rows each start the program for a second or two: their
# rows share entries, this many at a time, so that the test process and its
# X server start once for them (on a machine busy with four times its cores,
# such an entry stays far from ctest's timeout).
set(rows_per_entry_StartupSignalTest 5)
set(rows_per_entry_FailedStartProgramTest 4)
set(rows_per_entry_GamePrefsProgramTest 3)

execute_process(COMMAND ${SUITES_EMULATOR} "${SUITES_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${SUITES_WORKDIR}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE status
                TIMEOUT 120)
if(NOT status EQUAL 0)
  file(REMOVE "${SUITES_OUTPUT}")
  message(FATAL_ERROR "Listing the tests of ${SUITES_EXECUTABLE} failed (${status}):\n${listing}\n${listing_errors}")
endif()

function(quoted out value)
  set(${out} "[==[${value}]==]" PARENT_SCOPE)
endfunction()

set(text "")
# name: the ctest entry; filter: its --gtest_filter; private: TRUE for a case
# on a server of its own; screen: that server's screen, empty for the default.
function(add_entry name filter private screen)
  set(command ${SUITES_EMULATOR} "${SUITES_EXECUTABLE}" "--gtest_filter=${filter}")
  set(args "")
  foreach(part IN LISTS command)
    quoted(part "${part}")
    string(APPEND args " ${part}")
  endforeach()
  quoted(q_name "${name}")
  quoted(q_dir "${SUITES_WORKDIR}")
  set(properties "WORKING_DIRECTORY ${q_dir} SKIP_RETURN_CODE ${skip_status} TIMEOUT 300")
  set(environment "DUVUVU_TEST_RUN=${SUITES_RUN}")
  set(fixtures "${SUITES_RUN_FIXTURE}")
  if(private)
    if(screen MATCHES "^xorg:(.*)$")
      string(APPEND environment ";DUVUVU_TEST_DISPLAY=xorg;DUVUVU_XORG_SCREEN=${CMAKE_MATCH_1}")
    else()
      string(APPEND environment ";DUVUVU_TEST_DISPLAY=private")
      if(screen)
        string(APPEND environment ";DUVUVU_XVFB_SCREEN=${screen}")
      endif()
    endif()
    string(APPEND properties " LABELS private_display")
  else()
    string(APPEND environment ";DUVUVU_TEST_DISPLAY=${SUITES_DISPLAY}")
    if(SUITES_FIXTURE)
      string(APPEND fixtures ";${SUITES_FIXTURE}")
    endif()
  endif()
  quoted(q_environment "${environment}")
  quoted(q_fixtures "${fixtures}")
  string(APPEND properties " ENVIRONMENT ${q_environment} FIXTURES_REQUIRED ${q_fixtures}")
  set(text "${text}add_test(${q_name}${args})\nset_tests_properties(${q_name} PROPERTIES ${properties})\n"
      PARENT_SCOPE)
endfunction()

# The listing: "Suite." lines, each followed by "  Case" lines; parameterised
# and typed ones carry a "  # ..." note after the name.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(group_cases 20)
set(group_suites 8)
set(suite "")
set(count 0)
set(group_name "")
set(group_filter "")
set(group_size 0)
set(group_count 0)
# The pending rows of a private suite that shares entries.
set(rows_name "")
set(rows_filter "")
set(rows_count 0)
set(rows_case "")
# Rows come last in their binary's listing, and those of the start-signal
# test are the suite's dearest entries: with no timings from an earlier run
# (a fresh checkout) ctest starts entries with the higher cost first, so that
# they run beside the rest rather than after it.
function(flush_rows)
  if(rows_count GREATER 0)
    add_entry("${rows_name}" "${rows_filter}" TRUE "${screen_of_${suite_name}}")
    quoted(q_rows "${rows_name}")
    set(text "${text}set_tests_properties(${q_rows} PROPERTIES COST 1000)\n" PARENT_SCOPE)
  endif()
  set(rows_name "" PARENT_SCOPE)
  set(rows_filter "" PARENT_SCOPE)
  set(rows_count 0 PARENT_SCOPE)
endfunction()
function(flush_group)
  if(group_count GREATER 0)
    add_entry("${group_name}" "${group_filter}" FALSE "")
    set(text "${text}" PARENT_SCOPE)
  endif()
  set(group_name "" PARENT_SCOPE)
  set(group_filter "" PARENT_SCOPE)
  set(group_size 0 PARENT_SCOPE)
  set(group_count 0 PARENT_SCOPE)
endfunction()
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^ ")
    flush_rows()
    if(group_size GREATER_EQUAL group_cases OR group_count GREATER_EQUAL group_suites)
      flush_group()
    endif()
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    string(REGEX REPLACE "^.*/" "" suite_name "${suite}")
    list(FIND SUITES_PRIVATE "${suite_name}" private_index)
    list(FIND long_suites "${suite_name}" long_index)
    if(NOT long_index EQUAL -1)
      flush_group()
    elseif(private_index EQUAL -1)
      if(group_count GREATER 0)
        string(APPEND group_name "+")
        string(APPEND group_filter ":")
      endif()
      string(APPEND group_name "${suite}")
      string(APPEND group_filter "${suite}.*")
      math(EXPR group_count "${group_count} + 1")
      math(EXPR count "${count} + 1")
    endif()
  else()
    if(NOT private_index EQUAL -1 AND rows_per_entry_${suite_name})
      # Named "Prefix/Suite.Case/Row+Row+...": the rows of one case.
      string(STRIP "${line}" case)
      string(REGEX REPLACE "/[^/]*$" "" case_of_row "${case}")
      if(NOT case_of_row STREQUAL rows_case)
        flush_rows()
      endif()
      set(rows_case "${case_of_row}")
      if(rows_count EQUAL 0)
        set(rows_name "${suite}.${case}")
        set(rows_filter "${suite}.${case}")
        math(EXPR count "${count} + 1")
      else()
        string(REGEX REPLACE "^.*/" "" row "${case}")
        string(APPEND rows_name "+${row}")
        string(APPEND rows_filter ":${suite}.${case}")
      endif()
      math(EXPR rows_count "${rows_count} + 1")
      if(rows_count GREATER_EQUAL rows_per_entry_${suite_name})
        flush_rows()
      endif()
    elseif(NOT private_index EQUAL -1)
      string(STRIP "${line}" case)
      add_entry("${suite}.${case}" "${suite}.${case}" TRUE "${screen_of_${suite_name}}")
      math(EXPR count "${count} + 1")
    elseif(NOT long_index EQUAL -1)
      string(STRIP "${line}" case)
      add_entry("${suite}.${case}" "${suite}.${case}" FALSE "")
      math(EXPR count "${count} + 1")
    else()
      math(EXPR group_size "${group_size} + 1")
    endif()
  endif()
endforeach()
flush_rows()
flush_group()

if(count EQUAL 0)
  message(FATAL_ERROR "${SUITES_EXECUTABLE} lists no tests:\n${listing}")
endif()
file(WRITE "${SUITES_OUTPUT}" "${text}")
