# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# What the tests know of the form, as headers (its names, user actions as the
# window makes them, the random walk and its invariants, and testknowledge.h:
# the fixed values of tests/knowledge/knowledge.json): Lumivar::test_support,
# for every program that drives the form. Included from tests/ and from the
# fuzz targets, which are built without the tests.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/../knowledge/knowledge.cmake)
add_library(lumivar_test_support INTERFACE)
add_library(Lumivar::test_support ALIAS lumivar_test_support)
target_include_directories(lumivar_test_support INTERFACE ${CMAKE_CURRENT_LIST_DIR} ${LUMIVAR_KNOWLEDGE_DIR})
target_link_libraries(lumivar_test_support INTERFACE Lumivar::core)
