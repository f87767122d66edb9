# The policy editor's area rules, checked on its sources: a file in
# rules/model/ includes nothing of another area, rules/ includes only itself
# and its model, and no area but shell/ (and the program's main/) includes
# shell/. Configuring runs the check, and so
# does the CTest test rulewright_areas (cmake -DRW_ROOT=<folder> -P this
# file), so that an include added after configuring fails the suite too.

cmake_policy(VERSION 3.25)

# rw_check_areas(root result_var): an empty result when every file keeps the
# rules, else one line per offending include.
function(rw_check_areas root result_var)
  set(problems "")
  file(GLOB areas RELATIVE ${root} ${root}/*)
  set(area_dirs "")
  foreach(a ${areas})
    if(IS_DIRECTORY ${root}/${a})
      list(APPEND area_dirs ${a})
    endif()
  endforeach()
  file(GLOB_RECURSE files RELATIVE ${root} ${root}/*.h ${root}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${root}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" inc "${line}")
      # The editor's own headers, however they are named from the top of the tree.
      string(REGEX REPLACE "^rulewright/" "" inc_rel "${inc}")
      string(REGEX MATCH "^[^/]+" first "${inc_rel}")
      set(editor 0)
      if(inc MATCHES "^rulewright/" OR inc MATCHES "\\.\\./")
        set(editor 1)
      elseif(first AND first IN_LIST area_dirs AND inc_rel MATCHES "/")
        set(editor 1)
      endif()
      if(f MATCHES "^rules/model/")
        if(editor AND NOT inc_rel MATCHES "^rules/model/")
          list(APPEND problems "${f}: includes ${inc} (rules/model/ uses only lib/, common/ and platform/)")
        endif()
      elseif(f MATCHES "^rules/")
        if(editor AND NOT inc_rel MATCHES "^rules/")
          list(APPEND problems "${f}: includes ${inc} (rules/ uses only itself and rules/model/)")
        endif()
      elseif(NOT f MATCHES "^(shell|main)/")
        if(editor AND (inc_rel MATCHES "^shell/" OR inc MATCHES "\\.\\./"))
          list(APPEND problems "${f}: includes ${inc} (only shell/ and main/ include shell/)")
        endif()
      endif()
    endforeach()
  endforeach()
  set(${result_var} "${problems}" PARENT_SCOPE)
endfunction()

# rw_require_areas(root): stops with the offending includes, one a line.
function(rw_require_areas root)
  rw_check_areas(${root} problems)
  if(problems)
    foreach(p ${problems})
      message(NOTICE "${p}")
    endforeach()
    message(FATAL_ERROR "The policy editor's area rules are broken (docs/architecture.md)")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND RW_ROOT)
  rw_require_areas(${RW_ROOT})
endif()
