# Reads config/quelvar.conf.json at configure time. Sets QUELVAR_CONF_JSON (the text) and the paths
# the build needs from it: QUELVAR_FRONTEND_DIST and QUELVAR_WINDOW_ICON (the first packaging icon).
set(QUELVAR_CONF_FILE ${PROJECT_SOURCE_DIR}/config/quelvar.conf.json)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUELVAR_CONF_FILE})
file(READ ${QUELVAR_CONF_FILE} QUELVAR_CONF_JSON)
get_filename_component(quelvar_conf_dir ${QUELVAR_CONF_FILE} DIRECTORY)

string(JSON quelvar_dist GET "${QUELVAR_CONF_JSON}" build frontendDist)
get_filename_component(QUELVAR_FRONTEND_DIST "${quelvar_dist}" ABSOLUTE BASE_DIR ${quelvar_conf_dir})
# A second build tree (the release check's) writes its interface elsewhere: two trees built with
# other inputs into one directory would each embed files the other then replaces.
set(QUELVAR_UI_OUT_DIR "" CACHE PATH "Where this build tree writes the interface (default: the configuration's frontendDist)")
if(QUELVAR_UI_OUT_DIR)
  get_filename_component(QUELVAR_FRONTEND_DIST "${QUELVAR_UI_OUT_DIR}" ABSOLUTE)
endif()
string(JSON quelvar_icon GET "${QUELVAR_CONF_JSON}" bundle icon 0)
get_filename_component(QUELVAR_WINDOW_ICON "${quelvar_icon}" ABSOLUTE BASE_DIR ${quelvar_conf_dir})

# A C++ string literal of a configuration text.
function(quelvar_cxx_literal out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# The C++ literal of the string at a JSON path.
function(quelvar_conf_literal out)
  string(JSON value GET "${QUELVAR_CONF_JSON}" ${ARGN})
  quelvar_cxx_literal(literal "${value}")
  set(${out} "${literal}" PARENT_SCOPE)
endfunction()

# A brace list of C++ literals of the JSON string array at a path.
function(quelvar_conf_literal_list out)
  string(JSON count LENGTH "${QUELVAR_CONF_JSON}" ${ARGN})
  set(items "")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      quelvar_conf_literal(item ${ARGN} ${i})
      string(APPEND items "${item}, ")
    endforeach()
  endif()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()
