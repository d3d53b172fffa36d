# A folder library made of every .cpp in the folder, linked to its dependencies: folder libraries
# of this project (corvale_*, added before it, in dependency order), imported targets and system
# libraries. A corvale_* dependency that is not a target stops the configuration, so a misspelt
# or missing folder is never silently dropped.
function(corvale_folder_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  foreach(dep ${ARGN})
    if(dep MATCHES "^corvale_" AND NOT TARGET ${dep})
      message(FATAL_ERROR "${name} uses ${dep}, which is not a target of this build: a folder "
                          "library is added after those it uses (CORVALE_ALL_DIRS), and "
                          "CORVALE_ONLY_DIRS must name the folders it uses too")
    endif()
    target_link_libraries(${name} PUBLIC ${dep})
  endforeach()
endfunction()
