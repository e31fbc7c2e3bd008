# Which folders may include what: cmake -DROOT=<tree> -P CheckLayering.cmake fails, naming each
# file and rule, when under ROOT
#   - a Common/ file includes anything of Chart/,
#   - a Common/CrossPlatform file includes the renderer (Common/OpenGL),
#   - a Chart/Doc file includes the movie job (Chart/Movie), which uses the document,
#   - a file outside Common/CrossPlatform/Qt includes a Qt header,
#   - a file outside Common/OpenGL includes GL, EGL, GLU, FreeType or fontconfig headers.
# With -DEXPECT=<files relative to ROOT, separated by commas> it checks instead that exactly those
# files break a rule (how the check itself is tested).
if(NOT ROOT)
  message(FATAL_ERROR "CheckLayering.cmake needs -DROOT=<source tree>")
endif()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/Common/*" "${ROOT}/Chart/*")
list(FILTER sources INCLUDE REGEX "\\.(h|hpp|cpp|cc|c)$")
list(SORT sources)

set(broken "")
set(report "")
foreach(file ${sources})
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" target "${line}")
    set(rule "")
    if(file MATCHES "^Common/" AND target MATCHES "^\"([^\"]*/)?Chart/")
      set(rule "Common/ must not include Chart/")
    elseif(file MATCHES "^Common/CrossPlatform/" AND target MATCHES "^\"([^\"]*/)?OpenGL/")
      set(rule "Common/CrossPlatform must not include Common/OpenGL")
    elseif(file MATCHES "^Chart/Doc/" AND target MATCHES "^\"(\\.\\./Movie/|([^\"]*/)?Chart/Movie/)")
      set(rule "Chart/Doc must not include Chart/Movie")
    elseif(NOT file MATCHES "^Common/CrossPlatform/Qt/" AND target MATCHES "^<Q[A-Za-z]")
      set(rule "only Common/CrossPlatform/Qt includes Qt")
    elseif(NOT file MATCHES "^Common/OpenGL/"
           AND target MATCHES "^<(GL/|EGL/|GLES|KHR/|ft2build\\.h|freetype/|fontconfig/)")
      set(rule "only Common/OpenGL includes GL, EGL and FreeType")
    endif()
    if(rule)
      list(APPEND broken "${file}")
      string(APPEND report "  ${file}: ${target} (${rule})\n")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES broken)

if(DEFINED EXPECT)
  string(REPLACE "," ";" EXPECT "${EXPECT}")
  list(SORT EXPECT)
  if(NOT "${broken}" STREQUAL "${EXPECT}")
    message(FATAL_ERROR "layering check flagged [${broken}], expected [${EXPECT}]:\n${report}")
  endif()
  message(STATUS "layering check flags exactly the expected files")
elseif(broken)
  message(FATAL_ERROR "includes that break the module layering:\n${report}")
else()
  message(STATUS "layering holds")
endif()
