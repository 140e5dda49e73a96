# The settings file of the editor ./run.sh starts (build/bin/Options.ini) is the user's: no test
# may write it. Run with -P before the GUI tests (MODE=note) and after them (MODE=check):
#   -DMODE=note|check -DSETTINGS=<build/bin/Options.ini> -DNOTE=<file keeping what it was>
# The note is the file's SHA-256, or "absent", or "not a plain file".
function(describe path out)
  if(IS_DIRECTORY "${path}")
    set(${out} "not a plain file" PARENT_SCOPE)
  elseif(EXISTS "${path}")
    file(SHA256 "${path}" hash)
    set(${out} "${hash}" PARENT_SCOPE)
  else()
    set(${out} "absent" PARENT_SCOPE)
  endif()
endfunction()

describe("${SETTINGS}" now)
if(MODE STREQUAL "note")
  file(WRITE "${NOTE}" "${now}")
elseif(MODE STREQUAL "check")
  if(NOT EXISTS "${NOTE}")
    message(FATAL_ERROR "No note of ${SETTINGS} from before the tests (${NOTE}).")
  endif()
  file(READ "${NOTE}" before)
  if(NOT before STREQUAL now)
    message(FATAL_ERROR "A test changed ${SETTINGS} (before: ${before}; now: ${now}). "
                        "Tests keep their settings in temporary folders of their own. "
                        "(An editor started by ./run.sh and closed during the tests changes it too.)")
  endif()
  message(STATUS "${SETTINGS} is as it was before the tests (${now}).")
else()
  message(FATAL_ERROR "MODE must be note or check")
endif()
