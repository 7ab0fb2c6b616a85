# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# The MSI under Wine (installer_e2e.py): an older build's MSI (0.9.0, built
# here from the same source and program) installed silently, replaced by this
# build's (with both guides and their shortcuts, under the version's
# ProductCode), the program started from its shortcut, the older one refused,
# all uninstalled but the user's language choice. Included from
# tests/win32/CMakeLists.txt; the MSI comes from data/windows.
if(NOT TARGET lumivar_msi)
    lumivar_skip_tests("no MSI is built (wixl, Debian package wixl, is missing)" win32.installer_e2e)
    return()
endif()
set(lumivar_older_msi_version 0.9.0)
set(lumivar_older_msi ${CMAKE_CURRENT_BINARY_DIR}/older/lumivar-${lumivar_older_msi_version}-x64.msi)
lumivar_msi(lumivar_msi_older VERSION ${lumivar_older_msi_version} OUTPUT ${lumivar_older_msi})
get_target_property(lumivar_current_msi lumivar_msi LUMIVAR_MSI_FILE)
lumivar_e2e_test(win32.installer_e2e SCRIPT ${CMAKE_CURRENT_LIST_DIR}/installer_e2e.py TIMEOUT 900
                 NEEDS wine:wine wixl:wixl Xvfb:xvfb xdotool:xdotool
                 ARGS --msi ${lumivar_current_msi} --old-msi ${lumivar_older_msi}
                      --version ${PROJECT_VERSION} --old-version ${lumivar_older_msi_version}
                      --program $<TARGET_FILE:lumivar_win32> --module $<TARGET_FILE:lumivar_enu>
                      --guides ${PROJECT_BINARY_DIR}/data/windows/guide --upgrade-code ${LUMIVAR_UPGRADE_CODE}
                      --template ${CMAKE_BINARY_DIR}/wine)
