# JUCE 7.0.5's VST3 wrapper copies each input bus's channel mapping (which holds a
# std::vector) in every audio callback: one heap allocation a block on the host's audio
# thread. The plug-in's VST3 wrapper is compiled against a copy of that one header with the
# copy made a reference, as later JUCE versions have it. When the line is not there (another
# JUCE), the header is used unchanged.
set(_vardex_vst3_common "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
set(_vardex_overlay "${CMAKE_BINARY_DIR}/juce-overlay")
set(_vardex_copying_line "const auto mapping = map[busIndex];")
if(TARGET Vardex_VST3 AND EXISTS "${_vardex_vst3_common}")
    file(READ "${_vardex_vst3_common}" _vardex_text)
    string(FIND "${_vardex_text}" "${_vardex_copying_line}" _vardex_at)
    if(_vardex_at GREATER -1)
        string(REPLACE "${_vardex_copying_line}" "const auto& mapping = map[busIndex];" _vardex_text "${_vardex_text}")
        set(_vardex_header "${_vardex_overlay}/juce_audio_processors/format_types/juce_VST3Common.h")
        file(WRITE "${_vardex_header}.new" "${_vardex_text}")
        file(COPY_FILE "${_vardex_header}.new" "${_vardex_header}" ONLY_IF_DIFFERENT)
        target_include_directories(Vardex_VST3 BEFORE PRIVATE "${_vardex_overlay}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_vardex_vst3_common}")
    endif()
endif()
