# A toolchain file that hides GoogleTest from find_package, as on a machine without it; the
# rest is the host's own. tests/install_recipe configures with it through CMAKE_TOOLCHAIN_FILE.
set(CMAKE_DISABLE_FIND_PACKAGE_GTest TRUE)
