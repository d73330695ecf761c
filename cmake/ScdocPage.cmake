# cmake -DSCDOC=... -DGZIP=... -DDATE_EPOCH=... -DSOURCE=page.1.scd -DOUTPUT=page.1 -P ScdocPage.cmake
# scdoc reads standard input only; the page is kept plain for man -l and compressed for installing.
# The page's date is the release's, not the day of the build.
set(ENV{SOURCE_DATE_EPOCH} ${DATE_EPOCH})
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "scdoc failed on ${SOURCE}")
endif()
execute_process(COMMAND ${GZIP} -9nf -k ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${OUTPUT}")
endif()
