#pragma once

/* Reads of one file that fail part way: see ReadFaults.c. */

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    VARDEX_READ_FAULT_NONE = 0,
    /** Reads from the offset on fail with EIO; a read across it gives the bytes before it. */
    VARDEX_READ_FAULT_ERROR = 1,
    /** The file is cut to the offset at its first read after arming. */
    VARDEX_READ_FAULT_CUT = 2,
    /** Reads fail with EIO once the file gave offset bytes in all since arming, wherever
        they were read from; a read across that count gives the bytes up to it. */
    VARDEX_READ_FAULT_ERROR_AFTER_BYTES = 3
};

/** Arms the fault for the file at path (told by device and inode); 0 when it cannot be. */
int vardex_read_fault_arm (const char* path, int mode, long long offset);
void vardex_read_fault_disarm (void);
/** Reads of the armed file that gave no byte (an error or the end) since it was armed. */
long vardex_read_fault_empty_reads (void);
/** Bytes the armed file gave since it was armed. */
long long vardex_read_fault_bytes_read (void);
/** Whether the armed file was cut. */
int vardex_read_fault_cut_done (void);

#ifdef __cplusplus
}

#include <juce_core/juce_core.h>

namespace vardextest
{
/** Arms a read fault for one file while it lives. */
struct ReadFault
{
    enum class Kind
    {
        error = VARDEX_READ_FAULT_ERROR,
        cut = VARDEX_READ_FAULT_CUT,
        errorAfterBytes = VARDEX_READ_FAULT_ERROR_AFTER_BYTES
    };

    ReadFault (const juce::File& file, Kind kind, juce::int64 offset)
        : armed (vardex_read_fault_arm (file.getFullPathName().toRawUTF8(), (int) kind, (long long) offset) != 0) {}
    ~ReadFault() { vardex_read_fault_disarm(); }
    ReadFault (const ReadFault&) = delete;
    ReadFault& operator= (const ReadFault&) = delete;

    /** Reads of the file that gave nothing: a reader that waits for bytes makes thousands. */
    long emptyReads() const { return vardex_read_fault_empty_reads(); }
    /** Bytes the file gave since the fault was armed. */
    juce::int64 bytesRead() const { return (juce::int64) vardex_read_fault_bytes_read(); }

    const bool armed;
};
} // namespace vardextest
#endif
