# The sources of the ReWire link, built into both sides: the audio driver ad_tandem and
# the device bundle GubReWireDevice. Included by their CMakeLists.txt; this folder is
# no bundle of its own.
set(RUV_TANDEMLINK_SOURCES
    "${CMAKE_CURRENT_LIST_DIR}/connector.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/gubrewireconfig.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/rwlink_audio.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/rwlink_objects.cpp")
