# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# The release files (release_test.py): win32.release checks the zip, the
# guides and the manifests of this build (the manifests against the schemas
# in schemas/); win32.reproducible builds them again in a second folder and
# compares the bytes. Included from tests/win32/CMakeLists.txt; the files come
# from data/windows.
if(NOT TARGET lumivar_manifests)
    lumivar_skip_tests("no release files are built (wixl, pandoc or python3-yaml is missing)"
                       win32.release win32.reproducible)
    return()
endif()
execute_process(COMMAND ${LUMIVAR_PYTHON3} -c "import jsonschema" RESULT_VARIABLE no_jsonschema
                OUTPUT_QUIET ERROR_QUIET)
if(no_jsonschema)
    lumivar_skip_tests("python3-jsonschema is missing" win32.release)
else()
    get_target_property(msi lumivar_msi LUMIVAR_MSI_FILE)
    add_test(NAME win32.release
             COMMAND ${LUMIVAR_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/release_test.py files --msi ${msi}
                     --zip ${LUMIVAR_ZIP_FILE} --manifests ${LUMIVAR_MANIFEST_DIR}
                     --schemas ${CMAKE_CURRENT_LIST_DIR}/schemas --program $<TARGET_FILE:lumivar_win32>
                     --module $<TARGET_FILE:lumivar_enu> --wxs ${PROJECT_SOURCE_DIR}/data/windows/lumivar.wxs.in
                     --version ${PROJECT_VERSION} --release-date ${LUMIVAR_RELEASE_DATE}
                     --homepage ${LUMIVAR_HOMEPAGE})
    set_tests_properties(win32.release PROPERTIES TIMEOUT 120)
endif()
# A second configuration and build of the program and its packages: minutes
# on a loaded machine.
add_test(NAME win32.reproducible
         COMMAND ${LUMIVAR_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/release_test.py reproducible
                 --source ${PROJECT_SOURCE_DIR} --build ${CMAKE_CURRENT_BINARY_DIR} --reference ${CMAKE_BINARY_DIR}
                 --toolchain ${CMAKE_TOOLCHAIN_FILE} --build-type ${CMAKE_BUILD_TYPE})
set_tests_properties(win32.reproducible PROPERTIES TIMEOUT 900)
