# Tests of the desktop services (platform/desktop). Included from this folder's CMakeLists.txt.
if(TARGET corvale_desktop)
  corvale_add_gtest(desktop_test
    LIBS corvale_desktop
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/desktop_folders_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/desktop_profile_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/desktop_files_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/desktop_process_test.cpp)
endif()
