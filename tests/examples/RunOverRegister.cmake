# The example over a register as lerk-tool makes it, grouped by two columns, and over a configuration
# whose register lacks the defect table: the first must show its window, the second must end with a
# Czech message instead of aborting. Run by CTest with -DTOOL=... -DEXAMPLE=... -DWORK=...
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/config ${WORK}/data ${WORK}/local ${WORK}/empty)
file(WRITE ${WORK}/config/aliases.ini
     "[DevaReru]\nPATH=${WORK}/data\nDRIVER=SQLITE\n\n[LerkLO]\nPATH=${WORK}/local\nDRIVER=SQLITE\n")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc ${rc} PARENT_SCOPE)
  set(out "${out}${err}" PARENT_SCOPE)
endfunction()

run(${TOOL} --config ${WORK}/config init)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lerk-tool init: ${out}")
endif()
run(${TOOL} --config ${WORK}/config gen-data --protocols 40)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lerk-tool gen-data: ${out}")
endif()

foreach(scene groups boxmenu)
  run(${EXAMPLE} --config ${WORK}/config --scene ${scene} --screenshot ${WORK}/${scene}.png)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/${scene}.png)
    message(FATAL_ERROR "gridexample over the generated register (${scene}): ${rc} ${out}")
  endif()
endforeach()

file(WRITE ${WORK}/config/aliases.ini
     "[DevaReru]\nPATH=${WORK}/empty\nDRIVER=SQLITE\n\n[LerkLO]\nPATH=${WORK}/local\nDRIVER=SQLITE\n")
run(${EXAMPLE} --config ${WORK}/config --screenshot ${WORK}/none.png)
if(NOT rc EQUAL 1 OR NOT out MATCHES "lerk-data.sqlite" OR EXISTS ${WORK}/none.png)
  message(FATAL_ERROR "gridexample over a directory without a register: ${rc} ${out}")
endif()
