# The system's SQLite library, which the file database's engine ("sqlite" class) runs on.
#
#   ruv_link_sqlite(<target>)   compile the target against sqlite3's headers and link it

find_package(PkgConfig REQUIRED)
pkg_check_modules(RUV_SQLITE REQUIRED IMPORTED_TARGET sqlite3)

function(ruv_link_sqlite target)
    target_link_libraries(${target} PRIVATE PkgConfig::RUV_SQLITE)
endfunction()
