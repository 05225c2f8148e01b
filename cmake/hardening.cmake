# The release build hardened as Debian builds its packages (dpkg-buildflags
# with hardening=+all): fortified C library calls, stack protection, a
# read-only relocation table bound at start-up, and position-independent
# executables. The sanitized test tree keeps its own flags.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
add_link_options(-Wl,-z,relro,-z,now)
# The table is bound before main, so a call into a library goes through it
# directly: a key's calls (ppoll, read, write) then fetch no lines of
# lazy-binding stubs as well as the table's.
add_compile_options(-fno-plt)
