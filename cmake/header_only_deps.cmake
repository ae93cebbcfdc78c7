# Boost.Asio/Beast and nlohmann-json are header-only. A cross build takes them from the build
# machine's /usr/include, but only through a folder that holds links to those two trees and
# nothing else: putting /usr/include itself on the path would pull in glibc's headers.
set(TORMO_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${TORMO_HOST_HEADERS})
foreach(tree boost nlohmann)
  if(NOT EXISTS /usr/include/${tree})
    message(FATAL_ERROR "/usr/include/${tree} is missing: run scripts/setup.sh")
  endif()
  file(CREATE_LINK /usr/include/${tree} ${TORMO_HOST_HEADERS}/${tree} SYMBOLIC)
endforeach()

add_library(Boost::headers INTERFACE IMPORTED)
set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                                                ${TORMO_HOST_HEADERS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                                                                ${TORMO_HOST_HEADERS})
