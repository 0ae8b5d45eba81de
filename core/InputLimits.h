#pragma once

#include <cstddef>
#include <cstdint>

/** Limits on what the plug-in reads from outside: state blobs a host restores, presets, settings
    files and the files of the content folder. Each one sits far above anything this project or a
    user writes, and exists so that a damaged or hostile file ends in its documented fallback
    instead of crashing, hanging or exhausting the host. Every limit lives here, once, with its
    reason. */
namespace calvet::inputlimits
{

// Text and XML documents.

// Audio, wavetables, impulse responses and names.

} // namespace calvet::inputlimits
