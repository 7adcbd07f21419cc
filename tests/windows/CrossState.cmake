# The state block one platform saves restores in the other: each side restores
# the other's block and saves it again unchanged. The block comes from a case
# with changed settings, so a block that was ignored would save the defaults.
# Both platforms save the same bytes, too.
include ("${CMAKE_CURRENT_LIST_DIR}/CrossHost.cmake")

set (case live-changed-settings)
orvanti_cross_host (linux render "${LINUX_MODULE}" ${case} "${WORK}/state-linux.f32" "${WORK}/linux.state")
orvanti_cross_host (windows render "${WINDOWS_MODULE}" ${case} "${WORK}/state-windows.f32" "${WORK}/windows.state")
orvanti_cross_host (linux render "${LINUX_MODULE}" live-defaults "${WORK}/state-defaults.f32" "${WORK}/defaults.state")

orvanti_cross_host (linux restate "${LINUX_MODULE}" "${WORK}/windows.state" "${WORK}/windows-on-linux.state")
orvanti_cross_host (windows restate "${WINDOWS_MODULE}" "${WORK}/linux.state" "${WORK}/linux-on-windows.state")

orvanti_same_file ("${WORK}/linux.state" "${WORK}/windows.state" "the two platforms' saved blocks")
orvanti_same_file ("${WORK}/windows.state" "${WORK}/windows-on-linux.state" "the Windows block restored and saved on Linux")
orvanti_same_file ("${WORK}/linux.state" "${WORK}/linux-on-windows.state" "the Linux block restored and saved on Windows")
execute_process (COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/linux.state" "${WORK}/defaults.state" RESULT_VARIABLE same)
if (same EQUAL 0)
    message (FATAL_ERROR "the changed settings saved the same block as the defaults: the test shows nothing")
endif()
