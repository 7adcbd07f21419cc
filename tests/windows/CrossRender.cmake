# Renders one case through the Linux bundle and through the Windows DLL under
# Wine, with the same host built for each, and requires the same bits.
#   cmake -D CASE=<name> -D LINUX_HOST=... -D LINUX_MODULE=... -D WINDOWS_HOST=...
#         -D WINDOWS_MODULE=... -D WINE=<wine-run.sh> -D WORK=<folder> -P CrossRender.cmake
include ("${CMAKE_CURRENT_LIST_DIR}/CrossHost.cmake")

orvanti_cross_host (linux render "${LINUX_MODULE}" "${CASE}" "${WORK}/${CASE}-linux.f32")
orvanti_cross_host (windows render "${WINDOWS_MODULE}" "${CASE}" "${WORK}/${CASE}-windows.f32")
orvanti_cross_host (linux compare "${WORK}/${CASE}-linux.f32" "${WORK}/${CASE}-windows.f32")
