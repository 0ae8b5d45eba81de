#pragma once

#include <juce_core/juce_core.h>
#include <memory>

/** Finding samples, instruments and wavetables in the content folder, and the
    scrambling of instrument folder names in instrument presets. */
namespace SampleLocation
{
/** XORs the UTF-8 bytes of text with the key repeated; the same call scrambles and
    descrambles. An empty key leaves the text as it is. */
juce::String descrambleText (const juce::String& text, const juce::String& key);

/** A path read from a preset, an instrument file or the saved state, resolved inside
    base: either separator is accepted, and a path that is absolute or climbs out of
    base with "..", or that leads out of base through a symbolic link (or through a link
    that leads nowhere), gives an empty File (the caller treats it as missing). An empty
    path is base itself. The time it takes grows linearly with the path's length, however
    many levels it has and whether they exist: each existing level is looked at relative
    to the one above it, and nothing below the first missing level is. */
juce::File resolveInside (const juce::File& base, const juce::String& relativePath);

/** A path read from a file or the state, resolved inside folder but checked from base, as the
    two-argument form checks it: folder is base or a folder below it, and no level below base,
    folder's own included, may lead out of base (or nowhere). Only base's own path is trusted,
    so base is the sound packs' folder (or the content folder, for its own files), never a pack
    or a folder below one: a pack that is itself a link leading out would otherwise be trusted
    with everything in it. folder neither base nor below it gives an empty File. */
juce::File resolveInside (const juce::File& base, const juce::File& folder, const juce::String& relativePath);

/** The file at a fixed place of base (the content folder for its own files: its settings,
    window size and debug texts; the sound packs' folder for a pack's, as
    "Factory/Presets/Halvern Sound/Init.vardexPreset"): relativePath resolved inside base as
    resolveInside does, or an empty File when a level of it leads out of base through a link,
    or is a link that leads nowhere. Every file at a fixed name of the content folder is found
    through this, whether it is read or written; a file at a fixed name in a folder that a list
    found (a pack's tile, a skin's pictures) passes staysInside from the same base. */
juce::File fixedFile (const juce::File& base, const juce::String& relativePath);

/** Replaces the whole text of the fixed file relativePath of base (fixedFile) with text (no
    byte-order mark, line ends CR LF), making base and the folders on its way when missing.
    When the place leads out of base through a link, dangling or not, nothing is written, the
    link stays as it is and the result is false. The text goes to a temporary file beside the
    place that is then renamed over it, so a link put in its place after the check is
    replaced, never followed. */
bool replaceFixedFile (const juce::File& base, const juce::String& relativePath, const juce::String& text);

/** True when file, found on disk, lies below base and no level of its path below base is a
    link that leads out of base (or nowhere), as resolveInside checks a stored path. The levels
    are the names the file system has, split at its own separator only: on Linux a name may
    hold a "\", which read as a stored path would split into levels that do not exist and
    so pass unchecked. Takes time in proportion to the path's length, as resolveInside. */
bool staysInside (const juce::File& base, const juce::File& file);

/** The components of a stored path, split at either separator, empty ones left out, in one
    pass over the text. */
juce::StringArray splitStoredPath (const juce::String& path);

/** base followed by components, each a plain name (not empty, no separator, not "." or
    ".."), built in one pass: a getChildFile call per component would copy the growing path
    each time, which takes time with the square of the number of levels. */
juce::File childFile (const juce::File& base, const juce::StringArray& components);

/** True when file lies below folder (folder itself is not below itself): a comparison of
    the two paths, where juce::File::isAChildOf copies the path once per level it climbs.
    Both are juce::File paths, so they hold no "." or ".." and no doubled separator. */
bool isBelow (const juce::File& folder, const juce::File& file);

/** The sound-pack folder named name: the existing direct child folder of expansionsRoot
    when name is one plain path component (no separator of either kind, not "." or "..",
    not absolute) that stays inside expansionsRoot after links; otherwise
    expansionsRoot/"Factory". */
juce::File resolvePackFolder (const juce::File& expansionsRoot, const juce::String& name);

/** The location of file relative to base with backslash separators, as it is saved;
    empty when the file is not inside base. */
juce::String relativeLocation (const juce::File& base, const juce::File& file);

/** The entries directly in folder whose names match pattern (files, folders or both, as
    whatToFind says; hidden ones included, in file-system order) that lie inside base as
    staysInside finds them: an entry that is a link leading out of base, or nowhere, is left
    out, and a folder that itself leads out of base (or is not below it) gives none. folder
    may be base itself. Every list of content files goes through this, so that what a menu
    offers is only what a load of it would accept. */
juce::Array<juce::File> findChildrenInside (const juce::File& base, const juce::File& folder, int whatToFind,
                                            const juce::String& pattern = "*");

/** Fills result with the sub-folders of folder that lie inside base (findChildrenInside;
    hidden ones included, in file-system order) when folder exists; otherwise leaves result
    untouched. */
void listSubFolders (const juce::File& base, const juce::File& folder, juce::Array<juce::File>& result);

/** Sorts files in natural order of their names without extension, case ignored (as the
    impulse-response menu lists its files); names equal so are ordered by their whole names,
    so the order never depends on the order the file system lists them in. */
void sortInNaturalOrder (juce::Array<juce::File>& files);

/** The position of the first of files whose name without extension is name (a patch names
    the pattern, preset or shape it holds so), or -1. */
int indexOfFileNamed (const juce::Array<juce::File>& files, const juce::String& name);

/** The wavetable folders ("*.wt") directly inside folder that lie inside base, in natural order. */
juce::Array<juce::File> listWavetableFolders (const juce::File& base, const juce::File& folder);

/** Every wavetable folder ("*.wt") of every sound pack under the expansions folder:
    <pack>/Wavetables/<name>.wt and <pack>/Wavetables/<category>/<name>.wt, the packs, the
    entries of a pack's "Wavetables" folder (tables and categories together) and the tables
    of a category each in natural order: the order of the wavetable menu. Only folders that
    lie inside the expansions folder (no link leading out on their way) are listed. */
std::unique_ptr<juce::Array<juce::File>> findExpansionWavetables (const juce::File& expansionsFolder);
} // namespace SampleLocation
