# Rewrites a help project file or contents file in code page 932, for the Windows help file:
# the HTML Help viewer reads the project's title and the contents' names in the system's ANSI
# code page, which is 932 on Japanese Windows, whatever charset the contents file declares.
#   cmake -DINPUT=... -DOUTPUT=... -DICONV=... -P HelpCodePage932.cmake
file(READ ${INPUT} text)
string(REPLACE "<meta charset=\"utf-8\">"
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
               text "${text}")
file(WRITE ${OUTPUT}.utf8 "${text}")
execute_process(COMMAND ${ICONV} -f UTF-8 -t CP932 INPUT_FILE ${OUTPUT}.utf8 OUTPUT_FILE ${OUTPUT}
                RESULT_VARIABLE result)
file(REMOVE ${OUTPUT}.utf8)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${INPUT} has text that code page 932 cannot hold")
endif()
