/* Makes the reads of one file fail as they do on a failing disk or a dropped network share,
   or find the file cut short after it was opened, as when another program copies a file over
   it (the copy empties it first). It replaces the C library's read(): linked into the test
   program, it is armed and disarmed by the functions below; preloaded into another program
   (LD_PRELOAD), the variable VARDEX_READ_FAULT arms it from the start:

       VARDEX_READ_FAULT=error:<offset>:<path>   reads of <path> from byte <offset> on fail (EIO)
       VARDEX_READ_FAULT=cut:<offset>:<path>     <path> is cut to <offset> bytes at its first read
       VARDEX_READ_FAULT=error-after:<count>:<path>
                                                 reads of <path> fail (EIO) once it gave <count>
                                                 bytes in all, wherever they were read from

   The file is told by its device and inode, whatever name it is opened under. Every other
   file reads as it always does.

   The first two fail the file at a place in it, which a reader that checks a file's headers
   before it reads them again meets in its check. The third fails it after an amount of
   reading, as a share that drops after a while does: a reader that read a place once
   meets the failure when it comes back to it.

   A reader that waits for bytes that never come asks for them again and again: each read of
   the file that gives nothing is counted, and past a limit the program stops with a message
   (abort), so that such a reader fails its test at once instead of spinning for ever. */
#define _GNU_SOURCE
#include "ReadFaults.h"
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

typedef ssize_t (*ReadFunction) (int, void*, size_t);

static pthread_mutex_t configLock = PTHREAD_MUTEX_INITIALIZER;
static _Atomic int armedMode = VARDEX_READ_FAULT_NONE;
static dev_t targetDevice;
static ino_t targetInode;
static long long faultOffset;
static int cutDescriptor = -1;
static atomic_int cutDone;
static atomic_long emptyReads;
static _Atomic long long bytesGiven;
static long emptyReadLimit = 100000;
static pthread_once_t environmentOnce = PTHREAD_ONCE_INIT;

static ReadFunction realRead (void)
{
    static _Atomic (ReadFunction) real; /* null until the first read */
    ReadFunction f = atomic_load (&real);
    if (f == NULL)
    {
        void* symbol = dlsym (RTLD_NEXT, "read");
        memcpy (&f, &symbol, sizeof (f));
        atomic_store (&real, f);
    }
    return f;
}

int vardex_read_fault_arm (const char* path, int mode, long long offset)
{
    vardex_read_fault_disarm();

    struct stat info;
    if (path == NULL || stat (path, &info) != 0 || offset < 0)
        return 0;

    pthread_mutex_lock (&configLock);
    targetDevice = info.st_dev;
    targetInode = info.st_ino;
    faultOffset = offset;
    atomic_store (&cutDone, 0);
    atomic_store (&emptyReads, 0);
    atomic_store (&bytesGiven, 0);
    if (mode == VARDEX_READ_FAULT_CUT)
        cutDescriptor = open (path, O_WRONLY | O_CLOEXEC);
    const int ok = mode != VARDEX_READ_FAULT_CUT || cutDescriptor >= 0;
    if (ok)
        atomic_store (&armedMode, mode);
    pthread_mutex_unlock (&configLock);
    return ok;
}

void vardex_read_fault_disarm (void)
{
    pthread_mutex_lock (&configLock);
    atomic_store (&armedMode, VARDEX_READ_FAULT_NONE);
    if (cutDescriptor >= 0)
        close (cutDescriptor);
    cutDescriptor = -1;
    pthread_mutex_unlock (&configLock);
}

long vardex_read_fault_empty_reads (void)
{
    return atomic_load (&emptyReads);
}

long long vardex_read_fault_bytes_read (void)
{
    return atomic_load (&bytesGiven);
}

int vardex_read_fault_cut_done (void)
{
    return atomic_load (&cutDone);
}

static void armFromEnvironment (void)
{
    const char* text = getenv ("VARDEX_READ_FAULT");
    if (text == NULL)
        return;

    const char* limit = getenv ("VARDEX_READ_FAULT_LIMIT");
    if (limit != NULL && atol (limit) > 0)
        emptyReadLimit = atol (limit);

    int mode = VARDEX_READ_FAULT_NONE;
    if (strncmp (text, "error:", 6) == 0)
        mode = VARDEX_READ_FAULT_ERROR;
    else if (strncmp (text, "cut:", 4) == 0)
        mode = VARDEX_READ_FAULT_CUT;
    else if (strncmp (text, "error-after:", 12) == 0)
        mode = VARDEX_READ_FAULT_ERROR_AFTER_BYTES;
    const char* offset = strchr (text, ':');
    const char* path = offset != NULL ? strchr (offset + 1, ':') : NULL;
    if (mode == VARDEX_READ_FAULT_NONE || path == NULL || ! vardex_read_fault_arm (path + 1, mode, atoll (offset + 1)))
    {
        fprintf (stderr, "ReadFaults: VARDEX_READ_FAULT=\"%s\" arms nothing\n", text);
        abort();
    }
}

static int isTarget (int fd)
{
    struct stat info;
    return fstat (fd, &info) == 0 && info.st_dev == targetDevice && info.st_ino == targetInode;
}

/* Counts what a read of the armed file gave: its bytes, or one more read that gave nothing. */
static ssize_t countRead (ssize_t result)
{
    if (result > 0)
        atomic_fetch_add (&bytesGiven, (long long) result);

    if (result <= 0 && atomic_fetch_add (&emptyReads, 1) + 1 > emptyReadLimit)
    {
        static const char message[] = "ReadFaults: the file was asked for bytes it no longer gives more than the limit "
                                      "allows: its reader waits for bytes that never come\n";
        (void) ! write (2, message, sizeof (message) - 1);
        abort();
    }
    return result;
}

ssize_t read (int fd, void* buffer, size_t count)
{
    pthread_once (&environmentOnce, armFromEnvironment);

    const int mode = atomic_load (&armedMode);
    if (mode == VARDEX_READ_FAULT_NONE || ! isTarget (fd))
        return realRead() (fd, buffer, count);

    if (mode == VARDEX_READ_FAULT_CUT)
    {
        if (atomic_exchange (&cutDone, 1) == 0)
        {
            pthread_mutex_lock (&configLock);
            if (cutDescriptor >= 0 && ftruncate (cutDescriptor, (off_t) faultOffset) != 0)
                abort();
            pthread_mutex_unlock (&configLock);
        }
        return count == 0 ? 0 : countRead (realRead() (fd, buffer, count));
    }

    if (mode == VARDEX_READ_FAULT_ERROR_AFTER_BYTES)
    {
        const long long given = atomic_load (&bytesGiven);
        if (given >= faultOffset && count > 0)
        {
            errno = EIO;
            return countRead (-1);
        }
        if (given + (long long) count > faultOffset)
            count = (size_t) (faultOffset - given);
        return count == 0 ? 0 : countRead (realRead() (fd, buffer, count));
    }

    const off_t at = lseek (fd, 0, SEEK_CUR);
    if (at >= 0 && (long long) at >= faultOffset && count > 0)
    {
        errno = EIO;
        return countRead (-1);
    }
    if (at >= 0 && (long long) at + (long long) count > faultOffset)
        count = (size_t) (faultOffset - (long long) at);
    return count == 0 ? 0 : countRead (realRead() (fd, buffer, count));
}
