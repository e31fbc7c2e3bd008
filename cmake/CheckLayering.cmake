# Which folders may include what: cmake -DROOT=<tree> -P CheckLayering.cmake fails, naming each
# file and rule, when under ROOT
#   - a Common/ file includes anything of Chart/,
#   - a Common/CrossPlatform file includes the renderer (Common/OpenGL),
#   - a Chart/Doc file includes the movie job (Chart/Movie), which uses the document,
#   - a Common/Movie file includes the settings store, dialogs or messages (writers are handed
#     every choice by the front ends),
#   - a file outside Common/CrossPlatform/Qt includes a Qt header,
#   - a file outside Common/OpenGL includes GL, EGL, GLU, FreeType or fontconfig headers,
#   - a file of one pane folder (Chart/Main, Chart/Scene, Chart/Time, Chart/Tab) includes a file
#     of another, or Chart/Doc or Chart/Batch includes a pane's file: the panes meet only
#     through Chart/Doc/Panes.h, and Chart/Producer wires them.
# With -DEXPECT=<files relative to ROOT, separated by commas> it checks instead that exactly those
# files break a rule (how the check itself is tested).
if(NOT ROOT)
  message(FATAL_ERROR "CheckLayering.cmake needs -DROOT=<source tree>")
endif()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/Common/*" "${ROOT}/Chart/*")
list(FILTER sources INCLUDE REGEX "\\.(h|hpp|cpp|cc|c)$")
list(SORT sources)

set(pane_folders "^Chart/(Main|Scene|Time|Tab)/")

set(broken "")
set(report "")
foreach(file ${sources})
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include")
  get_filename_component(folder "${file}" DIRECTORY)
  set(own_pane "")
  if(file MATCHES "${pane_folders}")
    set(own_pane "${CMAKE_MATCH_1}")
  endif()
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" target "${line}")
    # The included file's place in the tree: quoted includes are taken from the including file's
    # folder, or from the root when they name Chart/ or Common/ there.
    set(included "")
    if(target MATCHES "^\"([^\"]*)\"")
      set(included "${CMAKE_MATCH_1}")
      if(NOT included MATCHES "^(Chart|Common)/")
        set(included "${folder}/${included}")
      endif()
      cmake_path(NORMAL_PATH included)
    endif()
    set(included_pane "")
    if(included MATCHES "${pane_folders}")
      set(included_pane "${CMAKE_MATCH_1}")
    endif()
    set(rule "")
    if(file MATCHES "^Common/" AND target MATCHES "^\"([^\"]*/)?Chart/")
      set(rule "Common/ must not include Chart/")
    elseif(file MATCHES "^Common/CrossPlatform/" AND target MATCHES "^\"([^\"]*/)?OpenGL/")
      set(rule "Common/CrossPlatform must not include Common/OpenGL")
    elseif(file MATCHES "^Chart/Doc/" AND target MATCHES "^\"(\\.\\./Movie/|([^\"]*/)?Chart/Movie/)")
      set(rule "Chart/Doc must not include Chart/Movie")
    elseif(file MATCHES "^Common/Movie/"
           AND target MATCHES "^\"([^\"]*/)?CrossPlatform/(Prefs|Dialogs|FileDialogs|Messages)\\.h\"")
      set(rule "Common/Movie reads no settings and shows no dialogs")
    elseif(NOT file MATCHES "^Common/CrossPlatform/Qt/" AND target MATCHES "^<Q[A-Za-z]")
      set(rule "only Common/CrossPlatform/Qt includes Qt")
    elseif(NOT file MATCHES "^Common/OpenGL/"
           AND target MATCHES "^<(GL/|EGL/|GLES|KHR/|ft2build\\.h|freetype/|fontconfig/)")
      set(rule "only Common/OpenGL includes GL, EGL and FreeType")
    elseif(included_pane AND own_pane AND NOT included_pane STREQUAL own_pane)
      set(rule "a pane folder must not include another pane folder")
    elseif(included_pane AND file MATCHES "^Chart/(Doc|Batch)/")
      set(rule "Chart/Doc and Chart/Batch must not include a pane folder")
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
