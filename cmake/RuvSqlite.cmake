# The system's SQLite library, which the file database's engine ("sqlite" class) runs on.
# libruv does not link it: the library is opened on its first call (its functions are
# listed in kernel/system/lazy_library_functions.cpp, its name is read by
# cmake/RuvLazyLibraries.cmake), since a program that never asks the file index
# anything needs none of it.
#
#   ruv_compile_sqlite(<target>)   compile the target against sqlite3's headers

find_package(PkgConfig REQUIRED)
pkg_check_modules(RUV_SQLITE REQUIRED sqlite3)

function(ruv_compile_sqlite target)
    target_include_directories(${target} SYSTEM PRIVATE ${RUV_SQLITE_INCLUDE_DIRS})
endfunction()
